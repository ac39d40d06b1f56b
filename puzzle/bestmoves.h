// Best moves per mode and level, with a separate "completed" flag (a level done in
// 0 moves is completed). The records live in the current player profile: the top
// installs hooks that reach it; without them a table in memory stands in (tests, tools).
#pragma once
#include "core/types.h"

// The best moves of a level (0 when never completed); true when it was completed.
bool BEST_Get(i32 mode, i32 level, i32* moves);
// Records a completion: the first one, or fewer moves than the best, is kept.
void BEST_Record(i32 mode, i32 level, i32 moves);
// Completed levels over the four modes (the first GRID_LevelsPerMode of each).
i32 BEST_CompletedCount();
void BEST_Clear();

struct BestHooks {
  bool (*get)(i32 mode, i32 level, i32* moves);
  void (*record)(i32 mode, i32 level, i32 moves);
  i32 (*completedCount)();
};
// Null (or a null member) returns to the table in memory.
void BEST_SetHooks(const BestHooks* hooks);
