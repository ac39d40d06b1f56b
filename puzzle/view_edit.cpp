#include "puzzle/view_edit.h"

#include "puzzle/board.h"
#include "puzzle/grid.h"

EditorState EDIT_State = {3, 1234567, CT_RED, 1, 1, 0, 0, 1, 1, 0.5f, 0.5f, 0.5f, 1, 0, 0, 0, -1, 0, 0, 0, -1};

void EDIT_DrawBrush() {}

f32 EDIT_DecalBlink(i32) { return 1.0f; }

void EDIT_ClearPick() {
  EDIT_State.hoveredDecal = -1;
  EDIT_State.selectedDecal = -1;
  EDIT_State.dragging = 0;
}

void EDIT_PetrifyRows() {
  GridState& s = GRID_State;
  BoardState& b = GRID_Board;
  if (!s.petrify || s.petrifyRow < 0) return;
  s.petrifyTimer -= GRID_Input.frameSeconds;
  if (s.petrifyTimer > 0) return;
  s.petrifyTimer = 0.07f;
  if (s.petrifyRow < b.height) {
    for (i32 x = 0; x < b.width; x++) {
      CellRecord* r = GRID_CellContent(x, s.petrifyRow);
      if (r) r->type = CT_METAL;
    }
  }
  s.petrifyRow--;
}
