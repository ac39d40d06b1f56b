// The creation page of the profile screen over the real page: a taken name chooses
// that profile, blanks are dropped, an empty name does nothing, and cancel leaves the
// first profile current.
#include "core/input.h"
#include "core/text16.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "screens/profile.h"
#include "screens/profile_pages.h"
#include "ui/page.h"
#include "ui/widget.h"
#include "../core/core_test_util.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstring>
#include <string>

namespace {

class ProfilePagesTest : public testing::Test {
 protected:
  void SetUp() override {
    PLR_ResetAll();
    PLR_ResetPages();
    players = dir.path() + "/Players";
    mkdir(players.c_str(), 0755);
    for (const char* n : {"Ann", "Bob"}) {
      std::string nam = " NAM \"\"";
      for (const char* c = n; *c; c++) nam += std::to_string((int)*c) + " ";
      WriteFile(players + "/" + n + ".Plr", nam + "\"");
    }
    PLR_LoadFolder(PLAT_ToUtf16(players.c_str()).c_str());
    PLR_SetCurrent(PLR_Get(1));  // Bob
    PAG_ResetAll();
    Page("PAG_PICREATE");
    memset(&g_Keys, 0, sizeof g_Keys);
    memset(&g_Mouse, 0, sizeof g_Mouse);
  }
  void TearDown() override {
    memset(&g_Keys, 0, sizeof g_Keys);
    memset(&g_Mouse, 0, sizeof g_Mouse);
    UI_ResetFrameState();
    PLR_ClearWelcome();
    PLR_ResetPages();
    PLR_ResetAll();
    PAG_ResetAll();
  }
  // A creation page from its source, already in slot 0.
  void Page(const char* name) {
    std::string text = ReadFile(std::string(ZB_SOURCE_DIR) + "/content/pages/" + name + ".Pag");
    snprintf(PAG_Slot(0)->name, sizeof PAG_Slot(0)->name, "%s", name);
    PAG_Select(0);
    PAG_Parse(text.data(), (u32)text.size());
  }
  bool Enter(const char16_t* name) {
    STR16_Copy(PLR_Creating()->name, PLR_NAME_SIZE, name);
    g_Keys.pressed[VK_RETURN] = 1;
    bool chosen = PLR_ProfilePages();
    g_Keys.pressed[VK_RETURN] = 0;
    return chosen;
  }
  bool Has(const std::string& file) { return access((players + "/" + file).c_str(), F_OK) == 0; }

  TempDir dir;
  std::string players;
};

TEST_F(ProfilePagesTest, TakenNameChoosesThatProfileAndDropsTheNewOne) {
  PLR_RequestWelcome();
  Page("PAG_PIWELCOME");
  PLR_BeginCreation();
  const std::string ann = ReadFile(players + "/Ann.Plr"), bob = ReadFile(players + "/Bob.Plr");
  EXPECT_TRUE(Enter(u"  aNN "));
  EXPECT_EQ(PLR_Creating(), nullptr);
  EXPECT_EQ(PLR_Count(), 2);
  EXPECT_EQ(PLR_Current(), PLR_Get(0));
  EXPECT_EQ(std::u16string(PLR_Current()->name), u"Ann");
  EXPECT_FALSE(PLR_WelcomeRequested());
  EXPECT_EQ(ReadFile(players + "/Ann.Plr"), ann);  // neither file touched
  EXPECT_EQ(ReadFile(players + "/Bob.Plr"), bob);
  EXPECT_FALSE(Has("aNN.Plr"));
  Page("PAG_PICREATE");
  PLR_BeginCreation();
  EXPECT_TRUE(Enter(u" Cy "));  // blanks dropped
  EXPECT_EQ(PLR_Creating(), nullptr);
  EXPECT_EQ(std::u16string(PLR_Current()->name), u"Cy");
  EXPECT_TRUE(Has("Cy.Plr"));
  EXPECT_FALSE(Has(" Cy .Plr"));
}

// A profile file that was not loaded (beyond the seventh) is never written over: its
// name keeps the page open and says so.
TEST_F(ProfilePagesTest, NameOfAFileNotLoadedKeepsThePageOpen) {
  WriteFile(players + "/Hal.Plr", " NAM \"\"72 97 108 \"");
  PLR_BeginCreation();
  EXPECT_FALSE(Enter(u"hal"));
  EXPECT_TRUE(PLR_NameTakenShown());
  ASSERT_NE(PLR_Creating(), nullptr);
  EXPECT_EQ(PLR_Count(), 3);
  EXPECT_EQ(ReadFile(players + "/Hal.Plr"), " NAM \"\"72 97 108 \"");
}

TEST_F(ProfilePagesTest, EmptyNameDoesNothing) {
  PLR_BeginCreation();
  EXPECT_FALSE(Enter(u"   "));
  EXPECT_NE(PLR_Creating(), nullptr);
  EXPECT_FALSE(PLR_NameTakenShown());
  EXPECT_FALSE(Has(".Plr"));
}

// Cancel drops the new profile and the first profile becomes current, whichever was
// current before.
TEST_F(ProfilePagesTest, CancelMakesTheFirstProfileCurrent) {
  PLR_BeginCreation();
  STR16_Copy(PLR_Creating()->name, PLR_NAME_SIZE, u"Dan");
  const PageTextItem* cancel = PAG_FindText("cancel", 0);
  ASSERT_NE(cancel, nullptr);
  g_Mouse.x = cancel->x;
  g_Mouse.y = cancel->y;
  UI_ResetFrameState();
  for (i32 frame = 0; frame < 2 && PLR_Creating(); frame++) {  // press, then let go
    UI_BeginFrame();
    g_Mouse.leftDown = g_Mouse.leftPressed = frame == 0;
    EXPECT_FALSE(PLR_ProfilePages());
  }
  EXPECT_EQ(PLR_Creating(), nullptr);
  EXPECT_EQ(PLR_Count(), 2);
  EXPECT_EQ(PLR_Current(), PLR_Get(0));  // Ann, though Bob was current before
  EXPECT_FALSE(Has("Dan.Plr"));
}

}  // namespace
