// Undo and the move count: snapshots of the resting board on a stack of 100.
#pragma once
#include "core/types.h"
#include "puzzle/board.h"

enum { UNDO_DEPTH = 100 };

struct UndoEntry {
  u8* floorCopy;
  CellRecord* recordCopy;
  i32 recordCount;
};

struct UndoState {
  UndoEntry entries[UNDO_DEPTH];
  i32 depth;
  u8 settleArmed;
  f32 settleTimer;
};

extern UndoState UNDO_State;

void UNDO_Update();
void UNDO_Undo();
void UNDO_Clear();
void UNDO_FreeEntry(i32 index);
// Moves taken: the depth minus one (-1 before the first snapshot).
inline i32 UNDO_MovesTaken() { return UNDO_State.depth - 1; }
// True when UNDO_Undo would act now: two snapshots and the board settled.
bool UNDO_CanUndo();
