// The game screen and how to play: leaving how to play resumes the running level;
// entering the game screen afresh starts the level anew with the next level tune; the page
// buttons turn the pages.
#include "audio/music.h"
#include "core/app.h"
#include "core/archive.h"
#include "core/archive_format.h"
#include "core/archive_write.h"
#include "core/input.h"
#include "core/timing.h"
#include "puzzle/board.h"
#include "puzzle/undo.h"
#include "puzzle/view_howto.h"
#include "screens/game.h"
#include "screens/state.h"
#include "ui/page.h"
#include "ui/widget.h"
#include "screen_fixture.h"
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ShippedPage(const char* name) {
  std::ifstream in(std::string(ZB_SOURCE_DIR) + "/content/pages/" + name + ".Pag", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class GameScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zb_game_XXXXXX";
    folder_ = mkdtemp(pattern);
    previous_ = std::filesystem::current_path().string();
    std::vector<LmoSource> sources = {LMOW_FromText(LMO_GAMEID_CID, "#GAMEID ZEMB\n")};
    for (const char* page : {"PAG_HOWTOPLAY1", "PAG_HOWTOPLAY2"})
      sources.push_back(LMOW_FromText(page, ShippedPage(page)));
    std::string error;
    ASSERT_TRUE(LMOW_Write((folder_ + "/Pages.lmo").c_str(), sources, &error)) << error;
    ASSERT_EQ(chdir(folder_.c_str()), 0);
    ASSERT_TRUE(LMO_FindArchives("ZEMB"));
    PAG_ResetAll();
    memset(&g_Screen, 0, sizeof g_Screen);
    memset(&g_Mouse, 0, sizeof g_Mouse);
    memset(&g_Keys, 0, sizeof g_Keys);
    g_Time.frameSeconds = g_Time.gameSeconds = 1.0f / 60.0f;
    g_App.quit = 0;
    MUSIC_Reset();
  }
  void TearDown() override {
    MUSIC_Reset();
    LMO_ResetCurrent();
    EXPECT_EQ(chdir(previous_.c_str()), 0);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    memset(&g_Screen, 0, sizeof g_Screen);
    g_App.quit = 0;
  }
  // A level under way: one red gem at (3, 2).
  void LevelUnderWay() {
    STATE_Set(STATE_MAP, false, true);
    STATE_Set(STATE_GAME, false, true);
    GRID_Init();  // an empty 10 x 7 board
    ASSERT_NE(GRID_AddCube(3, 2, 1, 1, CT_RED), nullptr);
  }
  static bool GemStillThere() {
    const CellRecord* r = GRID_CellContent(3, 2);
    return r && r->type == CT_RED;
  }
  std::string folder_, previous_;
};

TEST_F(GameScreenTest, LeavingHowToPlayResumesTheLevel) {
  LevelUnderWay();
  STATE_Set(STATE_HOWTOPLAY, false, false);  // the HUD's help button
  EXPECT_EQ(g_GameScreen.howToPage, 0);
  STATE_Run(PHASE_UPDATE);
  EXPECT_EQ(g_Screen.state, STATE_HOWTOPLAY);
  g_Keys.lastKey = 0x1B;  // Escape
  UI_BeginFrame();
  STATE_Run(PHASE_UPDATE);
  EXPECT_EQ(g_Screen.state, STATE_GAME);
  EXPECT_EQ(g_Screen.resume, 0);
  EXPECT_EQ(g_Keys.lastKey, 0);
  EXPECT_TRUE(GemStillThere());
  EXPECT_EQ(g_Screen.history[g_Screen.historyDepth - 2], STATE_MAP);
}

TEST_F(GameScreenTest, TheSecondHowToPageRestartsTheFirstPagesDemonstration) {
  const HowtoClocks kept = HOWTO_Clocks;
  LevelUnderWay();
  STATE_Set(STATE_HOWTOPLAY, false, false);
  g_Time.gameSeconds = 0.5f;
  STATE_Run(PHASE_UPDATE);
  EXPECT_EQ(HOWTO_Clocks.demoTime1, -1.0f) << "the first page plays its demonstration";
  g_GameScreen.howToPage = 1;
  STATE_Run(PHASE_UPDATE);
  EXPECT_EQ(HOWTO_Clocks.demoTime1, -1.5f);
  EXPECT_EQ(HOWTO_Clocks.demoTime2, -0.5f);
  g_GameScreen.howToPage = 0;
  STATE_Run(PHASE_UPDATE);
  EXPECT_EQ(HOWTO_Clocks.demoTime1, -1.0f) << "back on the first page it starts afresh";
  HOWTO_Clocks = kept;
  g_Time.gameSeconds = 1.0f / 60.0f;
}

TEST_F(GameScreenTest, EnteringAfreshStartsTheLevelAndTheNextTrack) {
  LevelUnderWay();
  g_Screen.levelTrack = 2;
  GRID_Play.mode = 0;
  GRID_Play.levelIndex = 0;  // the archive holds no level: an empty board
  STATE_Set(STATE_GAME, false, false);
  EXPECT_FALSE(GemStillThere());
  EXPECT_EQ(g_Screen.levelTrack, 0);
  EXPECT_EQ(g_Screen.levelMusicTimer, 30.0f);
  // Within the 30 s the next start keeps the track.
  STATE_Set(STATE_GAME, false, false);
  EXPECT_EQ(g_Screen.levelTrack, 0);
}

// Each level started afresh, once the last tune has had its time, asks for the next of
// the three level tunes, from wherever the sequence stands.
TEST_F(GameScreenTest, EachFreshLevelPlaysTheNextTune) {
  LevelUnderWay();
  GRID_Play.mode = 0;
  GRID_Play.levelIndex = 0;
  g_Screen.levelTrack = 0;  // as after start-up
  const char* tunes[] = {"MUS_LEVEL01", "MUS_LEVEL02", "MUS_LEVEL03", "MUS_LEVEL01"};
  for (i32 i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    g_Screen.levelMusicTimer = 0.0f;
    STATE_Set(STATE_GAME, false, false);
    ASSERT_NE(MUSIC_State()->track, nullptr);
    EXPECT_STREQ(MUSIC_State()->track->name, tunes[i]);
    EXPECT_EQ(g_Screen.levelTrack, (i + 1) % 3);
  }
}

TEST(GameScreen, LevelTracksCycle) {
  EXPECT_STREQ(GAME_LevelTrack(0), "MUS_LEVEL01");
  EXPECT_STREQ(GAME_LevelTrack(2), "MUS_LEVEL03");
  EXPECT_STREQ(GAME_LevelTrack(3), "MUS_LEVEL01");
}

// The game and how-to-play screens driven frame by frame through their pages.
using GameFlowTest = ScreenTest;

TEST_F(GameFlowTest, NextAndPreviousTurnThePages) {
  MakeArchive({"PAG_MAINMENU", "PAG_HOWTOPLAY1", "PAG_HOWTOPLAY2"});
  STATE_Set(STATE_MAINMENU, false, true);
  STATE_Set(STATE_HOWTOPLAY, false, false);
  Frame();
  EXPECT_STREQ(PAG_Slot(0)->name, "PAG_HOWTOPLAY1");
  Click(0, "next");
  Frame();
  EXPECT_STREQ(PAG_Slot(0)->name, "PAG_HOWTOPLAY2");
  Click(0, "prev");
  Frame();
  EXPECT_STREQ(PAG_Slot(0)->name, "PAG_HOWTOPLAY1");
  EXPECT_EQ(g_Screen.state, STATE_HOWTOPLAY);
}

// Left from its second page, how to play opens again on the first.
TEST_F(GameFlowTest, HowToPlayOpensOnTheFirstPage) {
  MakeArchive({"PAG_MAINMENU", "PAG_HOWTOPLAY1", "PAG_HOWTOPLAY2"});
  STATE_Set(STATE_MAINMENU, false, true);
  STATE_Set(STATE_HOWTOPLAY, false, false);
  Frame();
  Click(0, "next");
  Frame();
  ASSERT_STREQ(PAG_Slot(0)->name, "PAG_HOWTOPLAY2");
  Click(0, "back");
  ASSERT_EQ(g_Screen.state, STATE_MAINMENU);
  STATE_Set(STATE_HOWTOPLAY, false, false);
  Frame();
  EXPECT_STREQ(PAG_Slot(0)->name, "PAG_HOWTOPLAY1");
}

// A level started more than 30 s of play after the last change of track plays the next
// track.
TEST_F(GameFlowTest, ThirtySecondsOnTheNextLevelPlaysTheNextTrack) {
  StartScene();
  MakeArchive({"PAG_MAP"});
  STATE_Set(STATE_MAP, false, false);
  g_Screen.levelTrack = 0;
  STATE_Set(STATE_GAME, false, false);
  ASSERT_STREQ(MUSIC_State()->track->name, "MUS_LEVEL01");
  g_Time.frameSeconds = 31.0f;
  Frame();
  g_Time.frameSeconds = 1.0f / 60.0f;
  STATE_Set(STATE_MAP, false, true);  // entered without its reset of the wait
  STATE_Set(STATE_GAME, false, false);
  EXPECT_STREQ(MUSIC_State()->track->name, "MUS_LEVEL02");
}

// The HUD's buttons and counters reach the game screen through the puzzle's hooks: pause
// pauses (and the HUD learns it), help opens how to play, and the best shown is the
// player's.
TEST_F(GameFlowTest, TheHudReachesTheGameScreen) {
  StartScene();
  MakeArchive({"PAG_MAP", "PAG_HOWTOPLAY1"});
  PlayerProfile* p = MakeProfile(u"Zoe");
  ASSERT_NE(p, nullptr);
  PLR_RecordCompletion(p, 2, 7, 23);
  STATE_Set(STATE_MAP, false, true);
  STATE_Set(STATE_GAME, false, false);
  const GridScreenHooks& hooks = GRID_ScreenHooks();
  ASSERT_TRUE(hooks.bestMoves && hooks.pause && hooks.showHowToPlay);
  EXPECT_EQ(hooks.bestMoves(2, 7), 23);
  EXPECT_EQ(hooks.bestMoves(2, 8), 0);
  EXPECT_FALSE(hooks.paused());
  hooks.pause();
  EXPECT_EQ(g_Screen.paused, 1);
  EXPECT_TRUE(hooks.paused());
  g_Screen.paused = 0;
  hooks.showHowToPlay();
  EXPECT_EQ(g_Screen.state, STATE_HOWTOPLAY);
}

// A completed level that the player leaves is recorded with its moves, the fewest kept,
// and the map follows.
TEST_F(GameFlowTest, ALeftLevelKeepsItsFewestMoves) {
  StartScene();
  MakeArchive({"PAG_MAP"});
  PlayerProfile* p = MakeProfile(u"Zoe");
  ASSERT_NE(p, nullptr);
  for (i32 moves : {17, 20, 12}) {
    STATE_Set(STATE_GAME, false, true);
    GRID_ScreenHooks().levelLeft(1, 4, moves);
    EXPECT_EQ(g_Screen.state, STATE_MAP);
  }
  EXPECT_TRUE(PLR_IsCompleted(p, 1, 4));
  EXPECT_EQ(p->best[1][4], 12);
}

// A game that ends on a completed level not yet left (a close on its completion page or
// in the fade after the click) records it as leaving would: the fewest moves, and the map
// moved on to the next level not completed. A level already left, one in test play and
// one not completed are not recorded.
TEST_F(GameFlowTest, AGameEndingOnACompletedLevelKeepsIt) {
  const UndoState savedUndo = UNDO_State;
  const struct {
    const char* name;
    StateId state;
    u8 complete, leave, testPlay;
    bool recorded;
  } cases[] = {
      {"on the completion page", STATE_GAME, 1, 0, 0, true},
      {"in the fade after the click", STATE_GAME, 1, 1, 0, true},
      {"already left for the map", STATE_MAP, 1, 0, 0, false},
      {"in test play", STATE_GAME, 1, 0, 1, false},
      {"not completed", STATE_GAME, 0, 0, 0, false},
  };
  PlayerProfile* p = MakeProfile(u"Zoe");
  ASSERT_NE(p, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    memset(p->best, 0, sizeof p->best);
    memset(p->completed, 0, sizeof p->completed);
    PLR_RecordCompletion(p, 1, 5, 30);  // Easy 6 done before: the map skips it
    p->level[1] = 4;
    g_Screen.state = c.state;
    GRID_Play.mode = 1;
    GRID_Play.levelIndex = 4;
    GRID_Play.complete = c.complete;
    GRID_Play.leave = c.leave;
    GRID_Play.testPlay = c.testPlay;
    GRID_Play.editorFlag = 0;
    UNDO_State.depth = 13;  // 12 moves
    UNDO_State.settleArmed = 0;
    GAME_KeepCompletedLevel();
    EXPECT_EQ(PLR_IsCompleted(p, 1, 4), c.recorded);
    EXPECT_EQ(p->best[1][4], c.recorded ? 12 : 0);
    EXPECT_EQ(p->level[1], c.recorded ? 6 : 4);
    // Recorded once: a second call (or the click's own leave) finds nothing pending.
    GAME_KeepCompletedLevel();
    EXPECT_EQ(p->level[1], c.recorded ? 6 : 4);
  }
  UNDO_State = savedUndo;
}

// Ended a moment after the completion, before the board has settled: the last move is
// counted as the page would count it.
TEST_F(GameFlowTest, AGameEndingRightAfterTheCompletionCountsTheLastMove) {
  PlayerProfile* p = MakeProfile(u"Zoe");
  ASSERT_NE(p, nullptr);
  GRID_Init();
  ASSERT_NE(GRID_AddCube(3, 2, 1, 1, CT_RED), nullptr);
  UNDO_Clear();
  UNDO_State.settleTimer = 0.0f;
  UNDO_Update();  // the start position
  ASSERT_EQ(UNDO_MovesTaken(), 0);
  ASSERT_NE(GRID_AddCube(5, 2, 1, 1, CT_RED), nullptr);  // a move, at rest but not yet counted
  UNDO_State.settleArmed = 1;
  UNDO_State.settleTimer = 0.2f;
  g_Screen.state = STATE_GAME;
  GRID_Play.mode = 0;
  GRID_Play.levelIndex = 3;
  GRID_Play.complete = 1;
  GRID_Play.leave = GRID_Play.testPlay = GRID_Play.editorFlag = 0;
  GAME_KeepCompletedLevel();
  EXPECT_TRUE(PLR_IsCompleted(p, 0, 3));
  EXPECT_EQ(p->best[0][3], 1);
  UNDO_Clear();
  GRID_Init();
}

}  // namespace
