/*
 * Keeps each level's best move count and a completed flag in memory, in a table of GRID_MODES
 * modes by 100 levels. Entry bounds every access, so an out-of-range mode or level reads as 0
 * moves and not completed, and is never recorded.
 */
#include "puzzle/bestmoves.h"

#include "puzzle/level.h"

namespace {
struct BestEntry {
  i32 moves;
  u8 completed;
};
BestEntry s_best[GRID_MODES][100];

BestEntry* Entry(i32 mode, i32 level) {
  if (mode < 0 || mode >= GRID_MODES || level < 0 || level >= 100) return nullptr;
  return &s_best[mode][level];
}
}  // namespace

bool BEST_Get(i32 mode, i32 level, i32* moves) {
  BestEntry* e = Entry(mode, level);
  *moves = e ? e->moves : 0;
  return e && e->completed;
}

void BEST_Record(i32 mode, i32 level, i32 moves) {
  BestEntry* e = Entry(mode, level);
  if (!e) return;
  // The first completion always sets moves, whatever the count; negative counts are stored as 0.
  if (!e->completed || moves < e->moves) e->moves = moves < 0 ? 0 : moves;
  e->completed = 1;
}

i32 BEST_CompletedCount() {
  i32 n = 0;
  for (i32 m = 0; m < GRID_MODES; m++)
    for (i32 l = 0; l < GRID_LevelsPerMode[m]; l++) n += s_best[m][l].completed;
  return n;
}

void BEST_Clear() {
  for (auto& row : s_best)
    for (BestEntry& e : row) e = BestEntry{0, 0};
}
