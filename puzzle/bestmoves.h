// Best moves per mode and level, with a separate "completed" flag (a level done in
// 0 moves is completed). Placeholder until the profile module lands: it keeps the
// records in memory only; the profile work replaces these three functions.
#pragma once
#include "core/types.h"

// The best moves of a level (0 when never completed); true when it was completed.
bool BEST_Get(i32 mode, i32 level, i32* moves);
// Records a completion: the first one, or fewer moves than the best, is kept.
void BEST_Record(i32 mode, i32 level, i32 moves);
// Completed levels over the four modes (the first GRID_LevelsPerMode of each).
i32 BEST_CompletedCount();
void BEST_Clear();
