// The level map page, clicked where its page puts the arrows and the pictures: each
// arrow steps its own mode's level the way it points, only an open mode's picture
// starts a level, back leads to the menu, and the advance animation takes no clicks;
// each mode shows the picture and status of the level the player stands at.
#include "core/archive.h"
#include "graphics/device.h"
#include "graphics/texture.h"
#include "platform/d3d/recording.h"
#include "screens/map.h"
#include "screen_fixture.h"
#include "screens/app.h"
#include "support/test_images.h"

namespace {

class MapPageTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    StartScene();
    MakeArchive({"PAG_MAP", "PAG_MAINMENU"}, {LMOW_FromText("LEV_T01", SourceText("levels/T01.lev")),
                                              LMOW_FromText("LEV_N01", SourceText("levels/N01.lev"))});
    profile = MakeProfile(u"Ann");
    ASSERT_NE(profile, nullptr);
    CODES_Reset();
  }
  void TearDown() override {
    CODES_Reset();
    ScreenTest::TearDown();
  }
  std::string Text(const char* item) {
    const PageTextItem* t = PAG_FindText(item, 1);
    return t ? Narrow(t->text) : "(none)";
  }
  PlayerProfile* profile = nullptr;
};

// Ids 2, 4, 6, 8 are the previous-level arrows of modes 0 to 3, ids 3, 5, 7, 9 the next;
// they wrap at both ends and work on locked modes too.
TEST_F(MapPageTest, ArrowsStepTheirModeTheWayTheyPoint) {
  struct {
    i32 button, mode, from, to;
    const char* title;
  } cases[] = {
      {2, 0, 0, 9, "Tutorial Level 10 OF 10"}, {3, 0, 9, 0, "Tutorial Level 1 OF 10"},
      {4, 1, 5, 4, "Easy Level 5 OF 40"},      {5, 1, 39, 0, "Easy Level 1 OF 40"},
      {8, 3, 0, 59, "Tricky Level 60 OF 60"},  {9, 3, 7, 8, "Tricky Level 9 OF 60"},
  };
  STATE_Set(STATE_MAP, false, false);
  Frame();
  for (const auto& c : cases) {
    profile->level[c.mode] = c.from;
    ClickButton(1, c.button);
    EXPECT_EQ(profile->level[c.mode], c.to) << "button " << c.button;
    char title[8];
    snprintf(title, sizeof title, "tit%d", c.mode);
    EXPECT_EQ(Text(title), c.title) << "button " << c.button;
    EXPECT_EQ(g_Screen.state, STATE_MAP);
  }
}

// Nothing is completed: Tutorial is open, Normal locked until the toggle code opens it.
TEST_F(MapPageTest, OnlyAnOpenModesPictureStartsALevel) {
  struct {
    const char* picture;
    u8 allOpen;
    StateId state;
    const char* status;
  } cases[] = {
      {"pic2", 0, STATE_MAP, "Complete Levels To Unlock"},
      {"pic0", 0, STATE_GAME, "Click The Image To Play"},
      {"pic2", 1, STATE_GAME, "Click The Image To Play"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + (c.allOpen ? " all open" : ""));
    g_MapOpenAllModes = c.allOpen;
    STATE_Set(STATE_MAP, false, false);
    Frame();
    const char status[] = {'t', 'e', 'x', 't', c.picture[3], 0};
    EXPECT_EQ(Text(status), c.status);
    Click(1, c.picture);
    EXPECT_EQ(g_Screen.state, c.state);
    if (c.state == STATE_GAME) {
      EXPECT_EQ(GRID_Play.mode, c.picture[3] - '0');
    }
  }
}

TEST_F(MapPageTest, BackLeadsToTheMainMenu) {
  STATE_Set(STATE_MAP, false, false);
  Frame();
  ClickButton(1, 1);
  EXPECT_EQ(g_Screen.state, STATE_MAINMENU);
}

// While the map moves on after a completed level of Easy, resting on another mode's
// picture does not choose it, and clicks reach neither the arrows nor the pictures.
TEST_F(MapPageTest, TheAdvanceAnimationTakesNoClicks) {
  STATE_Set(STATE_MAP, false, false);
  Frame();
  GRID_Play.mode = 1;
  GRID_Play.levelIndex = profile->level[1] = 4;
  GRID_Play.mapAdvanceTimer = 0.01f;
  Click(1, "pic0");
  EXPECT_EQ(GRID_Play.mode, 1);
  ClickButton(1, 5);  // Easy's next level
  EXPECT_EQ(profile->level[1], 4);
  EXPECT_EQ(g_Screen.state, STATE_MAP);
  EXPECT_GT(GRID_Play.mapAdvanceTimer, 0.0f);  // still moving on
}

// A level completed without a move is completed; each mode shows the picture of its
// own current level (level 5 of Easy is "TEX_E05").
TEST_F(MapPageTest, EachModeShowsItsLevelsPictureAndStatus) {
  std::vector<u8> bmp = TEST_Bmp24(4, 4, 200, 100, 50);
  MakeArchive({"PAG_MAP", "PAG_MAINMENU"}, {LMOW_FromText("LEV_T01", SourceText("levels/T01.lev")),
                                            LMOW_FromText("LEV_E05", SourceText("levels/E05.lev")),
                                            LMOW_FromBytes("TEX_T01", bmp.data(), bmp.size()),
                                            LMOW_FromBytes("TEX_E05", bmp.data(), bmp.size())});
  RecordingDevice dev;
  DEV_SetDeviceForTests(&dev);
  // Temporary textures reach their slots through the game's own content sink.
  const AppHooks savedHooks = g_AppHooks;
  const LmoContentSink savedSink = LMO_GetContentSink();
  APP_InstallHooks();
  PLR_RecordCompletion(profile, 0, 0, 0);
  PLR_RecordCompletion(profile, 1, 4, 1);
  profile->level[1] = 4;
  STATE_Set(STATE_MAP, false, false);
  Frame();
  EXPECT_EQ(Text("text0"), "Completed In 0 Moves!");
  EXPECT_EQ(Text("text1"), "Completed In 1 Move!");
  EXPECT_TRUE(TEX_SlotHolds(19, "TEX_T01"));
  EXPECT_TRUE(TEX_SlotHolds(20, "TEX_E05"));
  TEX_Release(19);
  TEX_Release(20);
  g_AppHooks = savedHooks;
  LMO_SetContentSink(savedSink);
  DEV_SetDeviceForTests(nullptr);
}

// A click on a mode's picture starts the level that mode stands at, with its music.
TEST_F(MapPageTest, APictureStartsTheLevelItShows) {
  MakeArchive({"PAG_MAP", "PAG_MAINMENU"}, {LMOW_FromText("LEV_E05", SourceText("levels/E05.lev"))});
  profile->level[1] = 4;
  GRID_Play.mode = 0;
  GRID_Play.levelIndex = 0;
  STATE_Set(STATE_MAP, false, false);
  Frame();
  Click(1, "pic1");
  EXPECT_EQ(g_Screen.state, STATE_GAME);
  EXPECT_EQ(GRID_Play.mode, 1);
  EXPECT_EQ(GRID_Play.levelIndex, 4);
  ASSERT_NE(MUSIC_State()->track, nullptr);  // the game screen was entered: a level track
  EXPECT_EQ(std::string(MUSIC_State()->track->name).rfind("MUS_LEVEL", 0), 0u);
}

// After each completed level of Easy the map moves Easy on to the next level not yet
// completed, every time the map is entered so.
TEST_F(MapPageTest, TheAdvanceMovesOnToTheNextOpenLevel) {
  for (i32 l = 0; l < 4; l++) PLR_RecordCompletion(profile, 1, l, GRID_ExpertGoals[1][l]);
  profile->level[1] = 0;
  for (i32 next : {4, 5}) {
    GRID_Play.mode = 1;
    GRID_Play.mapAdvanceTimer = 0.01f;
    STATE_Set(STATE_MAP, false, false);
    for (int i = 0; i < 200 && GRID_Play.mapAdvanceTimer != 0.0f; i++) Frame();
    EXPECT_EQ(profile->level[1], next);
    PLR_RecordCompletion(profile, 1, next, GRID_ExpertGoals[1][next]);
  }
}

// A game that ends while the map moves a mode on keeps the move, once: ended before the
// move it moves on then; ended after it, or not on the map, nothing more happens.
TEST_F(MapPageTest, AGameEndingDuringTheAdvanceKeepsIt) {
  for (i32 l = 0; l < 4; l++) PLR_RecordCompletion(profile, 1, l, GRID_ExpertGoals[1][l]);
  const struct {
    const char* name;
    int frames;  // drawn before the end
    bool onMap;
    i32 want;
  } cases[] = {
      {"at the start of the advance", 1, true, 4},
      {"after the map moved on", 200, true, 4},
      {"on another screen", 0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    profile->level[1] = 0;
    GRID_Play.mode = 1;
    GRID_Play.mapAdvanceTimer = 0.01f;
    STATE_Set(c.onMap ? STATE_MAP : STATE_MAINMENU, false, false);
    for (int i = 0; i < c.frames && GRID_Play.mapAdvanceTimer != 0.0f; i++) Frame();
    MAP_FinishAdvance();
    MAP_FinishAdvance();
    EXPECT_EQ(profile->level[1], c.want);
    if (c.onMap) EXPECT_EQ(GRID_Play.mapAdvanceTimer, 0.0f);
  }
  GRID_Play.mapAdvanceTimer = 0.0f;
}

// Entering the map plays the menu music, and the next level started picks its track
// afresh.
TEST_F(MapPageTest, EnteringPlaysTheMenuMusic) {
  MUSIC_Reset();
  MUSIC_Play("MUS_LEVEL02", false);
  g_Screen.levelMusicTimer = 12.0f;
  STATE_Set(STATE_MAP, false, false);
  ASSERT_NE(MUSIC_State()->track, nullptr);
  EXPECT_STREQ(MUSIC_State()->track->name, "MUS_MAINMENU");
  EXPECT_EQ(g_Screen.levelMusicTimer, 0.0f);
}

}  // namespace
