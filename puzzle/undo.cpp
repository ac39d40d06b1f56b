/*
 * Keeps up to UNDO_DEPTH snapshots of the board's floor bytes and records, with the newest in
 * entry 0. UNDO_Update runs each frame. Once nothing slides and a settle time has passed, it
 * pushes the board unless the board matches the top. UNDO_Undo drops the top entry and writes the
 * one below it back into GRID_Board, so entry 0 always mirrors the resting board.
 */
#include "puzzle/undo.h"

#include <cstring>

#include "core/memory.h"

#include "puzzle/events.h"
#include "puzzle/grid.h"

UndoState UNDO_State;

static const f32 kSettleSeconds = 0.2f;

// Nulling the pointers lets a later Clear or Push free this entry again without freeing the same
// buffer twice.
void UNDO_FreeEntry(i32 index) {
  UndoEntry& e = UNDO_State.entries[index];
  if (e.recordCopy) MEM_Free(e.recordCopy, "UNDO");
  if (e.floorCopy) MEM_Free(e.floorCopy, "UNDO");
  e.recordCopy = nullptr;
  e.floorCopy = nullptr;
  e.recordCount = 0;
}

void UNDO_Reset() {
  std::memset(&UNDO_State, 0, sizeof UNDO_State);
}

// Arming with a full timer makes the level's first settled board the bottom snapshot.
void UNDO_Clear() {
  UndoState& u = UNDO_State;
  for (i32 i = 0; i < u.depth; i++) UNDO_FreeEntry(i);
  u.depth = 0;
  u.settleArmed = 1;
  u.settleTimer = kSettleSeconds;
}

// Only the floor bytes and each live record's type, position and size are compared, skipping free
// slots on both sides, so slide offsets and holes never make a difference. A top without a floor
// copy never matches.
static bool EqualsTop(i32 cells) {
  const UndoEntry& e = UNDO_State.entries[0];
  const BoardState& b = GRID_Board;
  if (!e.floorCopy || std::memcmp(e.floorCopy, b.floor, cells) != 0) return false;
  i32 i = 0, j = 0;
  for (;;) {
    while (i < b.poolEnd && b.records[i].type == 0) i++;
    while (j < e.recordCount && e.recordCopy[j].type == 0) j++;
    bool endA = i >= b.poolEnd, endB = j >= e.recordCount;
    if (endA || endB) return endA && endB;
    const CellRecord &p = b.records[i], &q = e.recordCopy[j];
    if (p.type != q.type || p.x != q.x || p.y != q.y || p.w != q.w || p.h != q.h) return false;
    i++;
    j++;
  }
}

static void Push(i32 cells, i32 n) {
  UndoState& u = UNDO_State;
  // When the stack is full, the oldest entry is freed before the shift overwrites its pointers.
  if (u.depth == UNDO_DEPTH) UNDO_FreeEntry(UNDO_DEPTH - 1);
  for (i32 i = UNDO_DEPTH - 1; i >= 1; i--) u.entries[i] = u.entries[i - 1];
  if (u.depth < UNDO_DEPTH) u.depth++;
  UndoEntry& e = u.entries[0];
  e.floorCopy = (u8*)MEM_Alloc(cells > 0 ? cells : 1, "UNDO");
  if (e.floorCopy && cells > 0) std::memcpy(e.floorCopy, GRID_Board.floor, cells);
  e.recordCopy = nullptr;
  e.recordCount = 0;
  if (n > 0) {
    e.recordCopy = (CellRecord*)MEM_Alloc(sizeof(CellRecord) * n, "UNDO");
    if (e.recordCopy) {
      std::memcpy(e.recordCopy, GRID_Board.records, sizeof(CellRecord) * n);
      e.recordCount = n;
    }
  }
}

void UNDO_Update() {
  UndoState& u = UNDO_State;
  const BoardState& b = GRID_Board;
  i32 n = 0;
  bool sliding = false;
  // n ends one past the last live record, so the copy keeps the free slots between live ones and
  // Undo restores the same indices.
  for (i32 i = 0; i < b.poolEnd; i++) {
    const CellRecord& r = b.records[i];
    if (r.type == 0) continue;
    n = i + 1;
    sliding = sliding || r.slideX != 0 || r.slideY != 0;
  }
  if (sliding) {
    u.settleArmed = 1;
    u.settleTimer = kSettleSeconds;
    return;
  }
  if (!u.settleArmed) return;
  // The countdown pauses while input is held, unless the level is complete. At 60 fps the 0.2 s
  // takes about 12 frames, and the push comes on the call after it reaches zero.
  if (u.settleTimer != 0) {
    if (!GRID_Input.held || GRID_Play.complete) {
      u.settleTimer -= GRID_Input.frameSeconds;
      if (u.settleTimer <= 0) u.settleTimer = 0;
    }
    return;
  }
  u.settleArmed = 0;
  i32 cells = b.width * b.height;
  if (u.depth > 0 && EqualsTop(cells)) return;
  Push(cells, n);
}

bool UNDO_CanUndo() {
  const UndoState& u = UNDO_State;
  // False while a settle is pending, so an undo never lands mid-slide or before the current board
  // is on the stack.
  return !u.settleArmed && u.settleTimer == 0 && u.depth >= 2;
}

void UNDO_Undo() {
  UndoState& u = UNDO_State;
  if (!UNDO_CanUndo()) return;
  PEV_Sound("SND_UNDO");
  UNDO_FreeEntry(0);
  for (i32 i = 0; i < UNDO_DEPTH - 1; i++) u.entries[i] = u.entries[i + 1];
  // The last entry moved up; it must not keep sharing its buffers with entry 98.
  u.entries[UNDO_DEPTH - 1] = UndoEntry{nullptr, nullptr, 0};
  u.depth--;
  BoardState& b = GRID_Board;
  const UndoEntry& e = u.entries[0];
  i32 cells = b.width * b.height;
  if (e.floorCopy && cells > 0) std::memcpy(b.floor, e.floorCopy, cells);
  std::memset(b.records, 0, sizeof b.records);
  if (e.recordCopy && e.recordCount > 0) std::memcpy(b.records, e.recordCopy, sizeof(CellRecord) * e.recordCount);
  b.poolEnd = e.recordCount;
  PEV_FloorChanged();
  // The restored board is tested at once (hover, completion): drop the grab and
  // rebuild the cell map now rather than in the next frame.
  GRID_DropGrab();
  GRID_RebuildCellMap();
}
