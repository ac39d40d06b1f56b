// The MP3 folder browser over a temporary folder tree: drives, steps down and back,
// the refused step that would not fit, and "use this folder"; the options page's buttons.
#include "audio/mp3.h"
#include "core/app.h"
#include "core/text16.h"
#include "platform/files.h"
#include "screens/mp3screen.h"
#include "ui/dirlist.h"
#include "../core/core_test_util.h"
#include "screen_fixture.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdlib>
#include <string>

namespace {

std::string U8(const char16_t* s) { return PLAT_ToUtf8(s); }

class Mp3ScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    oldHome = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", home.path().c_str(), 1);
    mkdir((home / "Music").c_str(), 0755);
    mkdir((home / "Music/Old").c_str(), 0755);
    WriteFile(home / "Music/a.mp3", "x");
    saved = *MP3_State();
    STR16_Copy(MP3_State()->folder, MP3_FOLDER_SIZE, u"Not Defined");
  }
  void TearDown() override {
    MP3_Stop();
    setenv("HOME", oldHome.c_str(), 1);
    MP3_Stop();  // a track a test started is closed before the state is put back
    MP3_State()->playing = 0;
    *MP3_State() = saved;
  }
  // The list entry with this icon, by position among those entries.
  const DirEntry* Entry(const char* icon, const char* name = nullptr) {
    for (i32 i = 0; i < g_DirList.count; i++)
      if (std::string(g_DirList.entries[i].icon) == icon && (!name || U8(g_DirList.entries[i].name) == name))
        return &g_DirList.entries[i];
    return nullptr;
  }
  TempDir home;
  std::string oldHome;
  Mp3PlayerState saved;
};

TEST_F(Mp3ScreenTest, FolderNeverChosenStartsAtTheDrivesAndUseDoesNothing) {
  MP3SCREEN_StartBrowsing();
  EXPECT_TRUE(MP3SCREEN_Browsing());
  EXPECT_EQ(U8(MP3SCREEN_BrowsePath()), "");
  ASSERT_NE(Entry("icon_drive"), nullptr);
  EXPECT_FALSE(MP3SCREEN_UseFolder());
  EXPECT_TRUE(MP3SCREEN_Browsing());
  EXPECT_EQ(U8(MP3_State()->folder), "Not Defined");
}

TEST_F(Mp3ScreenTest, StepsDownAndBackUseSlashes) {
  MP3SCREEN_StartBrowsing();
  const DirEntry* drive = Entry("icon_drive");
  ASSERT_NE(drive, nullptr);
  MP3SCREEN_Choose(drive->name, "icon_drive");
  EXPECT_EQ(U8(MP3SCREEN_BrowsePath()), home.path());
  MP3SCREEN_Choose(u"Music", "icon_dir");
  EXPECT_EQ(U8(MP3SCREEN_BrowsePath()), home / "Music");
  ASSERT_NE(Entry("icon_mp3", "a.mp3"), nullptr);
  ASSERT_NE(Entry("icon_dir", "Old"), nullptr);
  MP3SCREEN_Choose(u"a.mp3", "icon_mp3");  // a file: nothing
  EXPECT_EQ(U8(MP3SCREEN_BrowsePath()), home / "Music");
  MP3SCREEN_Choose(u"Back", "icon_back");
  EXPECT_EQ(U8(MP3SCREEN_BrowsePath()), home.path());
  for (int i = 0; i < 10 && MP3SCREEN_BrowsePath()[0]; i++) MP3SCREEN_Choose(u"Back", "icon_back");
  EXPECT_EQ(U8(MP3SCREEN_BrowsePath()), "");  // the drive list again
  ASSERT_NE(Entry("icon_drive"), nullptr);
  // From the root, a step down takes no second slash, and back goes to the drives.
  STR16_Copy(MP3_State()->folder, MP3_FOLDER_SIZE, u"/");
  MP3SCREEN_StartBrowsing();
  MP3SCREEN_Choose(u"tmp", "icon_dir");
  EXPECT_EQ(U8(MP3SCREEN_BrowsePath()), "/tmp");
  MP3SCREEN_Choose(u"Back", "icon_back");
  EXPECT_EQ(U8(MP3SCREEN_BrowsePath()), "");
}

TEST_F(Mp3ScreenTest, StepThatWouldNotFitIsRefused) {
  MP3SCREEN_StartBrowsing();
  MP3SCREEN_Choose(Entry("icon_drive")->name, "icon_drive");
  std::u16string longName(600, u'n');
  MP3SCREEN_Choose(longName.c_str(), "icon_dir");
  EXPECT_EQ(U8(MP3SCREEN_BrowsePath()), home.path());
}

TEST_F(Mp3ScreenTest, UsingAFolderSwitchesThePlayerOn) {
  MP3SCREEN_StartBrowsing();
  MP3SCREEN_Choose(Entry("icon_drive")->name, "icon_drive");
  MP3SCREEN_Choose(u"Music", "icon_dir");
  EXPECT_TRUE(MP3SCREEN_UseFolder());
  EXPECT_FALSE(MP3SCREEN_Browsing());
  EXPECT_EQ(U8(MP3_State()->folder), home / "Music");
  EXPECT_EQ(MP3_State()->playing, 1);
  // Browsing again opens on that folder.
  MP3SCREEN_StartBrowsing();
  EXPECT_EQ(U8(MP3SCREEN_BrowsePath()), home / "Music");
}

// A track of the old folder is playing; using another folder stops it and plays from
// the new one at once.
TEST_F(Mp3ScreenTest, UsingAnotherFolderPlaysFromItAtOnce) {
  mkdir((home / "Other").c_str(), 0755);
  WriteFile(home / "Other/b.mp3", "x");
  Mp3PlayerState* mp3 = MP3_State();
  STR16_Copy(mp3->folder, MP3_FOLDER_SIZE, PLAT_ToUtf16((home / "Music").c_str()).c_str());
  mp3->random = 0;
  mp3->playing = mp3->started = 1;
  MP3_Restart();
  ASSERT_EQ(U8(MP3_CurrentPath()), home / "Music/a.mp3");
  MP3SCREEN_StartBrowsing();
  MP3SCREEN_Choose(u"Back", "icon_back");
  MP3SCREEN_Choose(u"Other", "icon_dir");
  EXPECT_TRUE(MP3SCREEN_UseFolder());
  EXPECT_EQ(U8(MP3_CurrentPath()), home / "Other/b.mp3");
}

// A folder of two tracks playing in order, for the player's own profile.
class Mp3PageTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    savedHooks = g_AppHooks;
    g_AppHooks.profileName = PLR_CurrentName;
    g_AppHooks.profileFolder = PLR_FolderPath;
    MakeArchive({"PAG_MAINMENU", "PAG_MP3OPTIONS", "PAG_MP3BROWSE"});
    ASSERT_NE(MakeProfile(u"Zoe"), nullptr);
    mkdir((folder / "Music").c_str(), 0755);
    WriteFile(folder / "Music/a.mp3", "x");
    WriteFile(folder / "Music/b.mp3", "x");
    Mp3PlayerState* mp3 = MP3_State();
    STR16_Copy(mp3->folder, MP3_FOLDER_SIZE, PLAT_ToUtf16((folder / "Music").c_str()).c_str());
    mp3->random = 0;
    mp3->playing = mp3->started = 1;
    MP3_Restart();
    STATE_Set(STATE_MAINMENU, false, true);
    STATE_Set(STATE_MP3, false, false);
    Frame();
  }
  void TearDown() override {
    g_AppHooks = savedHooks;
    ScreenTest::TearDown();
  }
  std::string Settings() { return ReadFile(players + "/Zoe.Mp3"); }
  AppHooks savedHooks;
};

// Stop switches the player off for good: the track ends, the game music comes back and
// the profile's settings say so; the screen stays.
TEST_F(Mp3PageTest, StopSwitchesThePlayerOffAndKeepsItOff) {
  ASSERT_EQ(U8(MP3_CurrentPath()), folder / "Music/a.mp3");
  Click(3, "stop");
  EXPECT_EQ(MP3_State()->playing, 0);
  EXPECT_EQ(U8(MP3_CurrentPath()), "");
  EXPECT_EQ(Settings().find("PLAYING"), std::string::npos) << Settings();
  EXPECT_NE(Settings().find("DIR"), std::string::npos) << Settings();
  EXPECT_EQ(g_Screen.state, STATE_MP3);
}

TEST_F(Mp3PageTest, NextPlaysTheFollowingTrack) {
  Click(3, "next");
  EXPECT_EQ(U8(MP3_CurrentPath()), folder / "Music/b.mp3");
  EXPECT_EQ(MP3_State()->playing, 1);
}

// The random box acts at once and the profile's settings keep it.
TEST_F(Mp3PageTest, RandomOrderIsKeptInTheSettings) {
  for (u8 random : {1, 0}) {
    Click(3, "random");
    EXPECT_EQ(MP3_State()->random, random);
    EXPECT_EQ(Settings().find("RANDOM") != std::string::npos, random == 1) << Settings();
  }
  // Switched on elsewhere (the profile's settings read again), the box shows it on.
  MP3_State()->random = 1;
  Frame();
  Click(3, "random");
  EXPECT_EQ(MP3_State()->random, 0);
}

// Cancel leaves the browser for the options page and keeps the folder.
TEST_F(Mp3PageTest, CancelLeavesTheBrowser) {
  Click(3, "browse");
  ASSERT_TRUE(MP3SCREEN_Browsing());
  Frame();
  Click(2, "cancel");
  EXPECT_FALSE(MP3SCREEN_Browsing());
  EXPECT_EQ(U8(MP3_State()->folder), folder / "Music");
  EXPECT_EQ(g_Screen.state, STATE_MP3);
  Frame();
  EXPECT_NE(PAG_FindText("stop", 3), nullptr);
}

// A double click on a folder of the list steps into it; "use" plays from there.
TEST_F(Mp3PageTest, DoubleClickOpensAFolderAndUseChoosesIt) {
  mkdir((folder / "Music/Old").c_str(), 0755);
  WriteFile(folder / "Music/Old/c.mp3", "x");
  Click(3, "browse");
  Frame();
  ASSERT_EQ(U8(MP3SCREEN_BrowsePath()), folder / "Music");
  EXPECT_EQ(Narrow(PAG_FindText("dir", 2)->text), folder / "Music");  // the page shows where it is
  const PageTextItem* row = PAG_FindText("entry1", 2);  // after the way back
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(Narrow(row->text), "Old");
  g_Mouse.x = row->x;
  g_Mouse.y = row->y;
  g_Mouse.leftDown = g_Mouse.leftPressed = g_Mouse.doubleClick = 1;  // the second press
  Frame();
  g_Mouse.leftDown = g_Mouse.leftPressed = g_Mouse.doubleClick = 0;
  Frame();
  EXPECT_EQ(U8(MP3SCREEN_BrowsePath()), folder / "Music/Old");
  Frame();
  EXPECT_EQ(Narrow(PAG_FindText("dir", 2)->text), folder / "Music/Old");
  Click(2, "use");
  EXPECT_FALSE(MP3SCREEN_Browsing());
  EXPECT_EQ(U8(MP3_State()->folder), folder / "Music/Old");
  EXPECT_EQ(U8(MP3_CurrentPath()), folder / "Music/Old/c.mp3");
}

}  // namespace
