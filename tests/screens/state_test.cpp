// The screen-state machine: phase order, the back history of ten, the deferred
// switch with its fade, the paused game's time scale and the save on leaving the game.
#include "core/input.h"
#include "core/timing.h"
#include "core/text16.h"
#include "puzzle/board.h"
#include "screens/profile.h"
#include "screens/state.h"
#include "screens/codes.h"
#include "ui/page.h"
#include "graphics/device.h"
#include "platform/d3d/recording.h"
#include <string>
#include "../core/core_test_util.h"
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <cstring>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<i32, i32>> g_calls;  // (state, phase)

// Reads g_Screen.state at call time, so a leave phase is logged under the state being left and an
// enter phase under the one being entered.
void Record(i32 phase, f32) { g_calls.push_back({g_Screen.state, phase}); }

class StateTest : public testing::Test {
 protected:
  // Zeroing g_Screen gives each test no state and an empty history; Record then replaces each
  // handler, the old one kept in saved for TearDown.
  void SetUp() override {
    memset(&g_Screen, 0, sizeof g_Screen);
    g_calls.clear();
    for (StateId id = 1; id <= 10; id++)
      if (id != STATE_NONE5) saved[id] = STATE_SetHandler(id, Record);  // state 5 has no screen
  }
  void TearDown() override {
    for (StateId id = 1; id <= 10; id++)
      if (id != STATE_NONE5) STATE_SetHandler(id, saved[id]);
    memset(&g_Screen, 0, sizeof g_Screen);
  }
  // Sized 11 so ids 1 to 10 index it directly; slot 0 and the skipped state's slot stay null.
  StateHandler saved[11] = {};
};

TEST_F(StateTest, SwitchLeavesTheOldStateThenEntersTheNew) {
  // From the zeroed state 0 there is nothing to leave, so the first switch logs only the enter of
  // state 1.
  STATE_Set(STATE_MAINMENU, false, false);
  STATE_Set(STATE_MAP, false, false);
  EXPECT_EQ(g_calls, (std::vector<std::pair<i32, i32>>{{1, PHASE_ENTER}, {1, PHASE_LEAVE}, {8, PHASE_ENTER}}));
  g_calls.clear();
  STATE_Set(STATE_MAP, false, true);  // the same state again, without its enter phase
  EXPECT_EQ(g_calls, (std::vector<std::pair<i32, i32>>{{8, PHASE_LEAVE}}));
  EXPECT_EQ(g_Screen.historyDepth, 3);
  EXPECT_EQ(g_Screen.fade, 1.0f);
}

TEST_F(StateTest, HistoryKeepsTheLastTenAndBackReturnsToThePrevious) {
  // With room for ten, the first entry drops out and the history holds order[1] to order[10]; Back
  // pops the top 6 and returns to the 4 beneath it.
  const StateId order[] = {1, 2, 1, 8, 6, 8, 9, 8, 6, 4, 6};  // eleven switches
  for (StateId s : order) STATE_Set(s, false, false);
  ASSERT_EQ(g_Screen.historyDepth, 10);
  for (int i = 0; i < 10; i++) EXPECT_EQ(g_Screen.history[i], order[i + 1]) << i;
  STATE_Back(false);
  EXPECT_EQ(g_Screen.state, 4);
  EXPECT_EQ(g_Screen.historyDepth, 9);
  EXPECT_EQ(g_Screen.history[8], 4);
  STATE_Back(false);
  EXPECT_EQ(g_Screen.state, 6);
}

TEST_F(StateTest, BackWithOneEntryDoesNothing) {
  STATE_Set(STATE_PROFILES, false, false);
  g_calls.clear();
  STATE_Back(false);
  EXPECT_EQ(g_Screen.state, STATE_PROFILES);
  EXPECT_EQ(g_Screen.historyDepth, 1);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(StateTest, ProfilePagesRunOnlyInTheUpdatePhase) {
  STATE_Set(STATE_PROFILES, false, false);
  for (i32 phase : {PHASE_ENTER, PHASE_UPDATE, PHASE_OVERLAY, PHASE_LEAVE}) STATE_Run(phase);
  EXPECT_EQ(g_calls, (std::vector<std::pair<i32, i32>>{{3, PHASE_UPDATE}}));
}

TEST_F(StateTest, StatesOutsideTheTableRunNothing) {
  // 0 and 11 lie outside the handler table, 5 has no screen and -1 lies below it; none of them may
  // reach a handler.
  for (i32 s : {0, 5, 11, -1}) {
    g_Screen.state = s;
    STATE_Run(PHASE_UPDATE);
  }
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(StateTest, DeferredSwitchFadesOutSwitchesAndFadesIn) {
  STATE_Set(STATE_MAINMENU, false, false);
  // A deferred switch only marks transition 2 and keeps the old state until the fade has run out.
  STATE_Set(STATE_OPTIONS, true, false);
  EXPECT_EQ(g_Screen.state, STATE_MAINMENU);
  EXPECT_EQ(g_Screen.transition, 2);
  g_Time.timeScale = 1.0f;
  g_Time.gameSeconds = 0.3f;
  g_Mouse.leftDown = g_Mouse.leftPressed = g_Mouse.rightPressed = 1;
  // At 0.3 s per frame the fade falls 0.6: 1 − 0.6 = 0.4 here; the next frame would pass 0, so it
  // switches, sets transition 1 and starts the fade-in from 0.
  FRAME_Render();
  EXPECT_NEAR(g_Screen.fade, 0.4f, 1e-6);
  EXPECT_FALSE(g_Mouse.leftDown || g_Mouse.leftPressed || g_Mouse.rightPressed);  // no clicks while leaving
  EXPECT_EQ(g_Screen.state, STATE_MAINMENU);
  FRAME_Render();
  EXPECT_EQ(g_Screen.state, STATE_OPTIONS);
  EXPECT_EQ(g_Screen.transition, 1);
  EXPECT_EQ(g_Screen.fade, 0.0f);
  // Two more frames of 0.6 rise past 1, which is held at 1.0; the frame after that ends the
  // transition.
  FRAME_Render();
  FRAME_Render();
  EXPECT_NEAR(g_Screen.fade, 1.0f, 1e-6);
  FRAME_Render();
  EXPECT_EQ(g_Screen.transition, 0);
  EXPECT_EQ(g_Screen.fade, 1.0f);
}

TEST_F(StateTest, PausedGameStopsTheGameClockOnly) {
  STATE_Set(STATE_GAME, false, false);
  // While the game is paused the frame sets the time scale to 0, and back to 1 once it runs again.
  g_Screen.paused = 1;
  FRAME_Render();
  EXPECT_EQ(g_Time.timeScale, 0.0f);
  g_Screen.paused = 0;
  FRAME_Render();
  EXPECT_EQ(g_Time.timeScale, 1.0f);
  STATE_Set(STATE_MAP, false, false);
  g_Screen.paused = 1;  // only the game screen pauses
  FRAME_Render();
  EXPECT_EQ(g_Time.timeScale, 1.0f);
}

// The pages drawn while a deferred switch fades take the fade as their alpha.
f32 g_pageAlpha = -1.0f;
void NotePageAlpha(i32 phase, f32) {
  // Only the update phase reads the page alpha, so the value kept is the one the frame's pages
  // draw with.
  if (phase == PHASE_UPDATE) g_pageAlpha = PAG_GetAlpha();
}

TEST_F(StateTest, PagesFadeWithTheSwitch) {
  STATE_SetHandler(STATE_MAINMENU, NotePageAlpha);
  STATE_Set(STATE_MAINMENU, false, false);
  STATE_Set(STATE_OPTIONS, true, false);
  // gameSeconds is shared by every test, so it is put back right after the one frame.
  const f32 seconds = g_Time.gameSeconds;
  g_Time.gameSeconds = 0.1f;
  FRAME_Render();
  g_Time.gameSeconds = seconds;
  EXPECT_EQ(g_Screen.state, STATE_MAINMENU);
  // 0.1 s takes the fade from 1 to 0.8, and the pages get exactly that value.
  EXPECT_NEAR(g_pageAlpha, 0.8f, 1e-4f);
  EXPECT_EQ(g_pageAlpha, g_Screen.fade);
}

// The developer screen (state 10) draws neither pointer nor tooltip and matches no typed
// code; every other screen does both.
TEST_F(StateTest, DeveloperScreenHasNoPointerAndNoTypedCodes) {
  struct { StateId state; bool pointer, codeMatched; } cases[] = {
      {STATE_GOALS, false, false}, {STATE_MAINMENU, true, true}, {STATE_MAP, true, true}};
  RecordingDevice dev;
  DEV_SetDeviceForTests(&dev);
  // The first typed code's letters; each is fed as the frame's last key, one letter per frame.
  const std::string word = CODES_Word(0);
  for (const auto& c : cases) {
    CODES_Reset();
    STATE_Set(c.state, false, false);
    dev.ClearLog();
    FRAME_Render();
    EXPECT_EQ(dev.Count("DrawPrimitiveUP") > 0, c.pointer) << c.state;  // the stand-in screens draw nothing
    for (char k : word) {
      g_Keys.lastKey = k;
      FRAME_Render();
    }
    g_Keys.lastKey = 0;
    EXPECT_EQ(g_MapOpenAllModes, c.codeMatched ? 1 : 0) << c.state;
  }
  DEV_SetDeviceForTests(nullptr);
  CODES_Reset();
}

// In the game the 3-D cursor stands in for the pointer; the pause page over it has the
// pointer back.
TEST_F(StateTest, TheGameShowsThePointerOnlyWhilePaused) {
  RecordingDevice dev;
  DEV_SetDeviceForTests(&dev);
  // The editor flag is shared state of the play grid; it is held at 0 for the test and put back at
  // the end.
  const u8 editor = GRID_Play.editorFlag;
  GRID_Play.editorFlag = 0;
  STATE_Set(STATE_GAME, false, false);
  for (u8 paused : {0, 1}) {
    g_Screen.paused = paused;
    dev.ClearLog();
    FRAME_Render();
    EXPECT_EQ(dev.Count("DrawPrimitiveUP") > 0, paused == 1) << "paused " << int(paused);
  }
  GRID_Play.editorFlag = editor;
  DEV_SetDeviceForTests(nullptr);
}

TEST_F(StateTest, FramePassRunsUpdateThenOverlay) {
  STATE_Set(STATE_MAP, false, false);
  g_calls.clear();
  FRAME_Render();
  // A frame with no switch pending calls the current state's update and then its overlay, with no
  // enter or leave.
  EXPECT_EQ(g_calls, (std::vector<std::pair<i32, i32>>{{8, PHASE_UPDATE}, {8, PHASE_OVERLAY}}));
}

}  // namespace

namespace {

// The goals screen refuses to open and switches on inside its own enter phase.
void RefuseOnEnter(i32 phase, f32) {
  g_calls.push_back({g_Screen.state, phase});
  if (phase == PHASE_ENTER) STATE_Set(STATE_MAINMENU, false, false);
}

TEST_F(StateTest, SwitchInsideAnEnterPhaseKeepsTheHistoryInOrder) {
  STATE_Set(STATE_MAINMENU, false, false);
  STATE_Set(STATE_OPTIONS, false, false);
  StateHandler old = STATE_SetHandler(STATE_GOALS, RefuseOnEnter);
  STATE_Set(STATE_GOALS, false, false);
  STATE_SetHandler(STATE_GOALS, old);
  EXPECT_EQ(g_Screen.state, STATE_MAINMENU);
  // Three entries ending in the main menu show the refused goals screen did not stay in the
  // history; Back then lands on options.
  ASSERT_EQ(g_Screen.historyDepth, 3);
  EXPECT_EQ(g_Screen.history[2], STATE_MAINMENU);
  STATE_Back(true);
  EXPECT_EQ(g_Screen.state, STATE_OPTIONS);
}

}  // namespace


namespace {

TEST_F(StateTest, LeavingTheGameSavesTheProfileOnceAndOtherSwitchesDoNot) {
  TempDir dir;
  PLR_ResetAll();
  std::string players = dir.path() + "/Players";
  mkdir(players.c_str(), 0755);
  // Widens each byte to one UTF-16 unit, which keeps an ASCII temporary path as it is.
  std::u16string folder(players.begin(), players.end());
  PLR_LoadFolder(folder.c_str());
  PlayerProfile* p = PLR_Add();
  STR16_Copy(p->name, PLR_NAME_SIZE, u"Ann");
  PLR_SetCurrent(p);
  const std::string file = players + "/Ann.Plr";
  STATE_Set(STATE_MAINMENU, false, false);
  STATE_Set(STATE_MAP, false, false);
  EXPECT_NE(access(file.c_str(), F_OK), 0);  // no save outside the game
  STATE_Set(STATE_GAME, false, false);
  EXPECT_NE(access(file.c_str(), F_OK), 0);  // entering saves nothing
  STATE_Set(STATE_MAP, false, false);
  // Leaving the game for the map writes the current profile as Players/Ann.Plr.
  EXPECT_EQ(access(file.c_str(), F_OK), 0);
  unlink(file.c_str());
  STATE_Set(STATE_MAINMENU, false, false);
  EXPECT_NE(access(file.c_str(), F_OK), 0);  // once per switch away from the game
  PLR_ResetAll();
}

}  // namespace
