// Entering the main menu: the menu music takes over from whatever played before, and
// the next level started picks its track afresh. Each of its buttons leads to its screen.
#include "audio/music.h"
#include "core/archive.h"
#include "screens/mainmenu.h"
#include "graphics/device.h"
#include "graphics/texture.h"
#include "platform/d3d/recording.h"
#include "screen_fixture.h"
#include "screens/app.h"
#include "support/test_images.h"

namespace {

using MainMenuTest = ScreenTest;

TEST_F(MainMenuTest, EnteringPlaysTheMenuMusic) {
  MakeArchive({"PAG_MAINMENU"});
  for (const char* before : {"", "MUS_LEVEL02", "MUS_STORY", "MUS_MAINMENU"}) {
    SCOPED_TRACE(before);
    MUSIC_Reset();
    if (before[0]) MUSIC_Play(before, false);
    g_Screen.levelMusicTimer = 12.0f;
    STATE_Set(STATE_MAINMENU, false, false);
    ASSERT_NE(MUSIC_State()->track, nullptr);
    EXPECT_STREQ(MUSIC_State()->track->name, "MUS_MAINMENU");
    EXPECT_EQ(g_Screen.levelMusicTimer, 0.0f);
  }
}

// Play opens the map once any level is completed; before that it tells the
// introduction, even after another player has seen the ending.
TEST_F(MainMenuTest, EachButtonLeadsWhereItSays) {
  MakeArchive({"PAG_MAINMENU", "PAG_OPTIONS", "PAG_HOWTOPLAY1", "PAG_MP3OPTIONS", "PAG_MP3BROWSE", "PAG_MAP",
               "PAG_STORY01", "PAG_STORY02", "PAG_PISELECT"});
  struct {
    const char* item;
    i32 completed;
    StateId state;
  } cases[] = {
      {"play", 0, STATE_STORY}, {"play", 1, STATE_MAP},   {"howto", 0, STATE_HOWTOPLAY},
      {"options", 0, STATE_OPTIONS}, {"mp3", 0, STATE_MP3}, {"players", 0, STATE_PROFILES},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.item) + ", completed " + std::to_string(c.completed));
    PLR_ResetAll();
    players.clear();
    PlayerProfile* p = MakeProfile(u"Zoe");
    ASSERT_NE(p, nullptr);
    for (i32 i = 0; i < c.completed; i++) PLR_RecordCompletion(p, 1, i, 7);
    g_Screen.storyNumber = 2;
    STATE_Set(STATE_MAINMENU, false, false);
    Click(0, c.item);
    EXPECT_EQ(g_Screen.state, c.state);
    if (c.state == STATE_STORY) EXPECT_EQ(g_Screen.storyNumber, 1);
    EXPECT_EQ(g_App.quit, 0);
  }
  STATE_Set(STATE_MAINMENU, false, false);
  Click(0, "quit");
  EXPECT_EQ(g_App.quit, 1);
}

// How to play, opened from the menu and left, leaves no resume behind: the next level
// entered starts afresh instead of going on with the old board.
TEST_F(MainMenuTest, HowToPlayFromTheMenuLeavesTheNextLevelToStartAfresh) {
  StartScene();
  MakeArchive({"PAG_MAINMENU", "PAG_HOWTOPLAY1"});
  STATE_Set(STATE_MAINMENU, false, false);
  Click(0, "howto");
  ASSERT_EQ(g_Screen.state, STATE_HOWTOPLAY);
  Frame();
  Click(0, "back");
  ASSERT_EQ(g_Screen.state, STATE_MAINMENU);
  GRID_Init();
  ASSERT_NE(GRID_AddCube(3, 2, 1, 1, CT_RED), nullptr);
  GRID_Play.mode = 0;
  GRID_Play.levelIndex = 0;  // the archive holds no level: an empty board
  STATE_Set(STATE_GAME, false, false);
  const CellRecord* r = GRID_CellContent(3, 2);
  EXPECT_FALSE(r && r->type == CT_RED);
}

TEST_F(MainMenuTest, TheGreetingNamesThePlayer) {
  MakeArchive({"PAG_MAINMENU"});
  ASSERT_NE(MakeProfile(u"Zoe"), nullptr);
  STATE_Set(STATE_MAINMENU, false, false);
  EXPECT_EQ(Narrow(PAG_FindText("name", 0)->text), "Welcome Zoe");
}

// Each screen draws its own backdrop (temporary slot 14); each story its own pictures
// (slot 22).
TEST_F(MainMenuTest, EachScreenShowsItsOwnBackdrop) {
  std::vector<u8> bmp = TEST_Bmp24(4, 4, 90, 90, 90);
  std::vector<LmoSource> pictures;
  for (const char* cid : {"TEX_TITLE", "TEX_MAP", "TEX_INS", "TEX_STORYBG", "TEX_STORY01", "TEX_STORY02"})
    pictures.push_back(LMOW_FromBytes(cid, bmp.data(), bmp.size()));
  MakeArchive({"PAG_MAINMENU", "PAG_OPTIONS", "PAG_MAP", "PAG_HOWTOPLAY1", "PAG_STORY01", "PAG_STORY02"}, pictures);
  RecordingDevice dev;
  DEV_SetDeviceForTests(&dev);
  // Temporary textures reach their slots through the game's own content sink.
  const AppHooks savedHooks = g_AppHooks;
  const LmoContentSink savedSink = LMO_GetContentSink();
  APP_InstallHooks();
  struct {
    StateId state;
    i32 story;
    const char* backdrop;
    const char* picture;
  } cases[] = {
      {STATE_MAINMENU, 0, "TEX_TITLE", nullptr}, {STATE_OPTIONS, 0, "TEX_TITLE", nullptr},
      {STATE_MAP, 0, "TEX_MAP", nullptr},        {STATE_HOWTOPLAY, 0, "TEX_INS", nullptr},
      {STATE_STORY, 1, "TEX_STORYBG", "TEX_STORY01"}, {STATE_STORY, 2, "TEX_STORYBG", "TEX_STORY02"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.state) + " " + std::to_string(c.story));
    g_Screen.storyNumber = c.story;
    STATE_Set(c.state, false, false);
    Frame();
    EXPECT_TRUE(TEX_SlotHolds(14, c.backdrop));
    if (c.picture) EXPECT_TRUE(TEX_SlotHolds(22, c.picture));
    STATE_Set(STATE_MAINMENU, false, true);  // leaves the story, which frees its pictures
  }
  TEX_Release(14);
  g_AppHooks = savedHooks;
  LMO_SetContentSink(savedSink);
  DEV_SetDeviceForTests(nullptr);
}

}  // namespace
