// The screen-state machine: numbered states with enter, update, overlay and leave
// phases, a back history of ten, the screen fade, game start-up and the frame pass.
#pragma once
#include "core/types.h"

typedef i32 StateId;

enum : StateId {
  STATE_MAINMENU = 1,
  STATE_OPTIONS = 2,
  STATE_PROFILES = 3,
  STATE_HOWTOPLAY = 4,
  STATE_NONE5 = 5,
  STATE_GAME = 6,
  STATE_MP3 = 7,
  STATE_MAP = 8,
  STATE_STORY = 9,
  STATE_GOALS = 10,
};

enum : i32 {
  PHASE_ENTER = 0,
  PHASE_UPDATE = 1,
  PHASE_OVERLAY = 2,
  PHASE_LEAVE = 3,
};

constexpr i32 STATE_HISTORY_SIZE = 10;

struct ScreenState {
  i32 history[STATE_HISTORY_SIZE];  // states entered, oldest first
  char tipsName[32];
  u8 paused;
  i32 state;
  i32 pendingState;
  i32 transition;     // 0 none, 1 fading in, 2 fading out
  f32 fade;           // 1 shown, 0 hidden
  u8 resume;
  f32 levelMusicTimer;
  i32 levelTrack;
  i32 historyDepth;
  i32 storyNumber;
};

extern ScreenState g_Screen;

void STATE_Set(StateId next, bool deferred, bool skipEnter);
void STATE_Back(bool skipEnter);
void STATE_Run(i32 phase);
// Names the fixed texture slots the board and HUD draw from, before the preload fills them.
void GAME_NameFixedTextures();
bool GAME_Load();
void FRAME_Render();

// Screen handlers take the phase and the screen fade.
typedef void (*StateHandler)(i32 phase, f32 fade);
// Tests: replaces the handler of a state and returns the old one. For state 3 the
// given handler runs in phase 1 in place of the profile pages (it never chooses).
StateHandler STATE_SetHandler(StateId id, StateHandler handler);
