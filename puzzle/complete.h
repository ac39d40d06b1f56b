// Completion: the one-colour-per-frame test, the completion burst, the dimming and
// the completion page.
#pragma once
#include "core/types.h"
#include "puzzle/board.h"

enum { GRID_CHECK_CAPACITY = 100 };

struct CompleteState {
  i32 checkList[GRID_CHECK_CAPACITY];
  i32 checkCount;
  i32 nextColour;
};

extern CompleteState GRID_Complete;

void GRID_CollectGroupForCheck(CellRecord* record, CellRecord* from);
void GRID_CheckComplete();
void GRID_CompleteEffects();
void GRID_UpdateComplete();
// The dimming at the start of each frame while the level is complete.
void GRID_UpdateDimming();
// True when every gem colour is absent or present as two or more shapes touching as
// one group, with nothing sliding (all five colours at once; the level tool's test).
bool GRID_IsBoardComplete();
