// The level map: the four modes side by side with the picture of the level each
// stands at, unlocking by completed levels, stepping through levels, starting the
// chosen one, and the advance animation after a completed level.
#pragma once
#include "core/types.h"

constexpr i32 MAP_MODES = 4;
constexpr i32 MAP_LEVELS = 100;

// A profile's progress as the map reads it.
struct MapProgress {
  i32* level;                        // [MAP_MODES]
  const i32 (*best)[MAP_LEVELS];     // fewest moves, per mode and level
  const u8 (*completed)[MAP_LEVELS]; // completed flags (a 0-move completion counts)
};

// Completed levels over all 4 x 100 entries.
i32 MAP_CountCompleted(const u8 completed[MAP_MODES][MAP_LEVELS]);
// Tutorial and Easy are always open; Normal after more than 10 completed levels,
// Tricky after more than 30; the toggle code opens all.
bool MAP_ModeOpen(i32 mode, i32 completedCount, bool allOpen);
// The index the advance animation moves a mode to: the next uncompleted level, else
// the next one completed above its goal, else where it began.
i32 MAP_NextLevel(i32 start, i32 count, const i32* best, const u8* completed, const i32* goals);
// "Tutorial Level %d OF %d" and its siblings.
void MAP_TitleText(i32 mode, i32 index, char* out, i32 capacity);
// The status line under a mode's picture.
void MAP_StatusText(bool locked, bool completed, i32 best, char* out, i32 capacity);
// The quarter of the status icon texture: u0, v0, u1, v1.
void MAP_IconRect(bool locked, bool completed, i32 best, i32 goal, f32 uv[4]);
// Steps a level index by -1 or +1 with wrap-around over the mode's levels.
i32 MAP_StepLevel(i32 index, i32 delta, i32 count);

// The advance animation's clock: one frame of `gameSeconds`.
struct MapAdvance {
  u8 done;      // the level index has moved in this animation
  u8 inWindow;  // the clock lies in a sound window
};
enum : i32 { MAP_TICK_SOUND = 1, MAP_TICK_ADVANCE = 2, MAP_TICK_FLASH = 4 };
// Moves *timer on (0 = no animation) and says what this frame must do.
i32 MAP_AdvanceTick(f32* timer, MapAdvance* state, f32 gameSeconds);

// The full-screen backdrop quad of a temporary texture in slot 14; nothing is drawn
// when the slot does not hold that texture.
void MAP_DrawBackdrop(const char* cid);

void MAP_Page(i32 phase, f32 fade);
// Moves the current profile's mode on to the level the map goes to after a completion.
void MAP_AdvanceMode(i32 mode);
// A game that ends on the map while it moves a mode on after a completed level: the
// mode moves on now, so the next start shows the level the map was going to.
void MAP_FinishAdvance();
