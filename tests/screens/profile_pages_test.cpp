// The creation page of the profile screen over the real page: a taken name keeps the
// page open, blanks are dropped, an empty name does nothing, and cancel gives back the
// profile that was current before.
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
    // The creation page from its source, already in its slot.
    PAG_ResetAll();
    std::string text = ReadFile(std::string(ZB_SOURCE_DIR) + "/content/pages/PAG_PICREATE.Pag");
    snprintf(PAG_Slot(0)->name, sizeof PAG_Slot(0)->name, "PAG_PICREATE");
    PAG_Select(0);
    PAG_Parse(text.data(), (u32)text.size());
    memset(&g_Keys, 0, sizeof g_Keys);
    memset(&g_Mouse, 0, sizeof g_Mouse);
  }
  void TearDown() override {
    memset(&g_Keys, 0, sizeof g_Keys);
    PLR_ResetPages();
    PLR_ResetAll();
    PAG_ResetAll();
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

TEST_F(ProfilePagesTest, TakenNameKeepsThePageOpenAndNothingIsOverwritten) {
  PLR_BeginCreation();
  std::string ann = ReadFile(players + "/Ann.Plr");
  EXPECT_FALSE(Enter(u"  aNN "));
  EXPECT_TRUE(PLR_NameTakenShown());
  ASSERT_NE(PLR_Creating(), nullptr);
  EXPECT_EQ(PLR_Count(), 3);
  EXPECT_EQ(ReadFile(players + "/Ann.Plr"), ann);
  EXPECT_TRUE(Enter(u" Cy "));  // blanks dropped
  EXPECT_EQ(PLR_Creating(), nullptr);
  EXPECT_EQ(std::u16string(PLR_Current()->name), u"Cy");
  EXPECT_TRUE(Has("Cy.Plr"));
  EXPECT_FALSE(Has(" Cy .Plr"));
}

TEST_F(ProfilePagesTest, EmptyNameDoesNothing) {
  PLR_BeginCreation();
  EXPECT_FALSE(Enter(u"   "));
  EXPECT_NE(PLR_Creating(), nullptr);
  EXPECT_FALSE(PLR_NameTakenShown());
  EXPECT_FALSE(Has(".Plr"));
}

TEST_F(ProfilePagesTest, CancelGivesBackTheProfileCurrentBefore) {
  PLR_BeginCreation();
  STR16_Copy(PLR_Creating()->name, PLR_NAME_SIZE, u"Dan");
  PLR_EndCreation(false);
  EXPECT_EQ(PLR_Count(), 2);
  EXPECT_EQ(std::u16string(PLR_Current()->name), u"Bob");  // not the first one
  EXPECT_FALSE(Has("Dan.Plr"));
}

}  // namespace
