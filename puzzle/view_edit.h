// The level editor: a widget panel over the live board (tabs LEVEL, BACKDROP, BOARD,
// CUBES, DETAILS), level keys, board operations, floor painting, decal pick and
// blink, and petrify. Reached only while the editor flag is set, which nothing in the
// game sets.
#pragma once
#include "core/types.h"

enum { EDIT_LEVEL = 0, EDIT_BACKDROP = 1, EDIT_BOARD = 2, EDIT_CUBES = 3, EDIT_DETAILS = 4 };

struct EditorState {
  i32 tab;
  i32 seed;
  i32 brushType, brushW, brushH;
  u8 paintValue, painting;
  f32 detailHalfW, detailHalfH, detailR, detailG, detailB, detailA, detailRotation;
  i32 detailFlipped, detailNumber;
  i32 selectedDecal;  // -1 none
  f32 dragOffsetX, dragOffsetY;
  u8 dragging;
  i32 hoveredDecal;  // -1 none
  // Why the last save (SAVE's or test play's) was refused, drawn under SAVE; "" after a
  // good save of the level itself or a load.
  char saveNotice[48];
};
extern EditorState EDIT_State;

void EDIT_Update();
void EDIT_LevelKeys();
void EDIT_ResizeBoard(i32 delta);
void EDIT_ShiftBoard(i32 dx, i32 dy);
void EDIT_FlipBoard(u8 flipX);
void GRID_EditToggleFloor();
// One step of the detail brush's rotation buttons: below 0 it becomes 2π, above 2π 0.
f32 EDIT_TurnRotation(f32 rotation, f32 step);
// The keys of the CUBES tab over the hovered shape (also Ctrl+C, X, V).
void EDIT_CubeKeys();

// Board-pass parts: the blinking brush footprint, a decal's alpha factor, petrify.
void EDIT_DrawBrush();
f32 EDIT_DecalBlink(i32 decal);
void EDIT_PetrifyRows();
void EDIT_ClearPick();
