// The level editor's view: the panel, board operations, floor painting, decal pick
// and blink, and petrify. Reached only while the editor flag is set.
#pragma once
#include "core/types.h"

struct EditorState {
  i32 tab;  // 0 LEVEL, 1 BACKDROP, 2 BOARD, 3 CUBES, 4 DETAILS
  i32 seed;
  i32 brushType, brushW, brushH;
  u8 paintValue, painting;
  f32 detailHalfW, detailHalfH, detailR, detailG, detailB, detailA, detailRotation;
  i32 detailFlipped, detailNumber;
  i32 selectedDecal;  // -1 none
  f32 dragOffsetX, dragOffsetY;
  u8 dragging;
  i32 hoveredDecal;  // -1 none
};
extern EditorState EDIT_State;

// Board-pass parts: the blinking brush footprint, a decal's alpha factor, petrify.
void EDIT_DrawBrush();
f32 EDIT_DecalBlink(i32 decal);
void EDIT_PetrifyRows();
void EDIT_ClearPick();
