// The expert-goal generator screen.
#include "screens/goals.h"
#include "core/app.h"
#include "screens/app.h"
#include "core/config.h"
#include "core/files.h"
#include "core/log.h"
#include "puzzle/board.h"
#include "puzzle/grid.h"
#include "puzzle/level.h"
#include "puzzle/view_board.h"
#include "puzzle/view_hud.h"
#include "screens/state.h"
#include <cstdarg>
#include <cstdio>

namespace {

// Overlay frames a level is shown before its goal is read; with the countdown below, the goal is
// taken on the fifth overlay frame after each reset.
constexpr i32 kFramesPerLevel = 4;

GoalsText s_text;
i32 s_frames;

// Once the text holds GOALS_TEXT_SIZE - 1 characters, every later call does nothing. A cut-off
// write clamps the length there: with 4090 used and 6 bytes free, an 8-character result sets the
// length to 4095.
void Append(GoalsText* t, const char* format, ...) {
  if (t->length >= GOALS_TEXT_SIZE - 1) return;
  va_list args;
  va_start(args, format);
  i32 n = std::vsnprintf(t->text + t->length, GOALS_TEXT_SIZE - t->length, format, args);
  va_end(args);
  if (n > 0) t->length = n < GOALS_TEXT_SIZE - t->length ? t->length + n : GOALS_TEXT_SIZE - 1;
}

// The table is written as length bytes, without its terminator, and the screen returns to the main
// menu whether or not the write worked.
void Finish() {
  // The install folder may be read-only: the table goes to the data folder, whole or not at all.
  if (!FILE_WriteAll(APP_DataDir(), u"Goals", s_text.text, (u32)s_text.length))
    LOG_Print("Goals : could not write the goal table");
  STATE_Set(STATE_MAINMENU, false, false);
}

}  // namespace

void GOALS_Begin(GoalsText* t) {
  t->length = 0;
  t->text[0] = 0;
  Append(t, "int GRID_ExpertGoals[4][100] = {\n");
}

// A mode outside GRID_MODES adds nothing. For a mode of three levels with goals 5, 7 and 9, the
// three calls give "  { 5,7,9,-1 },".
void GOALS_Add(GoalsText* t, i32 mode, i32 index, i32 goal) {
  if (mode < 0 || mode >= GRID_MODES) return;
  if (index == 0) Append(t, "  { ");
  Append(t, "%d,", goal);
  if (index + 1 == GRID_LevelsPerMode[mode]) {
    Append(t, "-1 },\n");
    if (mode == GRID_MODES - 1) Append(t, "};");
  }
}

void STATE_GoalsGenerator(i32 phase, f32) {
  PlayState& play = GRID_Play;
  if (phase == PHASE_ENTER) {
    if (g_Display.windowed) {
      STATE_Set(STATE_MAINMENU, false, false);
      return;
    }
    GOALS_Begin(&s_text);
    play.editorFlag = 0;
    play.mode = 0;
    play.levelIndex = 0;
    HUD_Reset();
    s_frames = kFramesPerLevel;
    APP_GameStart();
    return;
  }
  if (phase == PHASE_UPDATE) {
    GRID_StartLevel(0);
    APP_GameUpdate();
    APP_GameRender();
    GRID_DrawFloor();
    GRID_Update();
    HUD_UpdateGlow();
    PLAY_Frame();
    return;
  }
  if (phase != PHASE_OVERLAY) return;
  GRID_DrawAtmosphere();
  if (--s_frames >= 0) return;
  // No picture of the level is taken here; each level adds only its goal line.
  GOALS_Add(&s_text, play.mode, play.levelIndex, play.expertGoal);
  s_frames = kFramesPerLevel;
  // The level moves on within its mode, and past its last level the mode moves on; only after the
  // last mode is the table written, once.
  if (++play.levelIndex < GRID_LevelsPerMode[play.mode]) return;
  play.levelIndex = 0;
  if (++play.mode < GRID_MODES) return;
  play.mode = 0;
  Finish();
}
