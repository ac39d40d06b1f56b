// Board drawing: the backdrop, floor tiles, shadows, walls and border, decals, gem
// bodies, frame pieces, rune tiles and move-limit badges, the board camera and the
// theme's atmosphere. Drawing only reads the board.
#pragma once
#include "core/types.h"
#include "puzzle/board.h"

struct BoardViewState {
  f32 badgePhaseA, badgePhaseB;
  f32 atmosA, atmosB;
  u32 randState;  // the view's own random stream: drawing never moves the rules' one
};
extern BoardViewState GRID_ViewState;

// A draw from the view's own generator: base .. base + range.
f32 VIEW_RandFloat(f32 base, f32 range);

void GRID_SetBoardCamera();
void GRID_DrawFloor();
void GRID_DrawAtmosphere();
void GRID_DrawDecal(f32 x, f32 y, f32 halfW, f32 halfH, i32 slot, f32 r, f32 g, f32 b, f32 a, f32 rotation,
                    i32 flipped);
void GRID_DrawRune(const CellRecord* rune, u8 shadowOnly);
void GRID_ClearEffects();
// Board passes 1 to 8 of a frame, after the hover test and before the slides advance.
void GRID_DrawBoard();
// Switches the drawing of GRID_Update on or off (off: rules only).
void GRID_SetDrawing(bool on);
