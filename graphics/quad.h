// The one shared screen quad: four ScreenVertex in strip order (0 top-left, 1 top-right,
// 2 bottom-left, 3 bottom-right), shaped in screen units (0..1 of the back buffer) and
// held in pixels. Callers shape it, bind a texture and a blend through the render
// cache (RND_SetTexture, RND_SetBlend) and draw it with QUAD_Draw.
#pragma once
#include "core/types.h"

struct ScreenVertex;

void QUAD_Reset();
void QUAD_SetRect(f32 x0, f32 y0, f32 x1, f32 y1);
void QUAD_SetCentre(f32 cx, f32 cy, f32 s);
void QUAD_SetDepth(f32 z);
void QUAD_SetColour(f32 r, f32 g, f32 b, f32 a);
void QUAD_SetUV(f32 u0, f32 v0, f32 u1, f32 v1);
void QUAD_SetUV4(f32 u0, f32 v0, f32 u1, f32 v1, f32 u2, f32 v2, f32 u3, f32 v3);
void QUAD_SetUVRotated(f32 u0, f32 v0, f32 u1, f32 v1);
void QUAD_Scale(f32 s, f32 px, f32 py);
void QUAD_Scale2(f32 sx, f32 sy, f32 px, f32 py);
void QUAD_Move(f32 dx, f32 dy);
void QUAD_Rotate(f32 angle);
void QUAD_RotateAbout(f32 angle, f32 px, f32 py);
void QUAD_InverseRotateMouse(f32 angle, f32 px, f32 py, f32* x, f32* y);
bool QUAD_IsMouseOver();
bool QUAD_Clip(f32 left, f32 top, f32 right, f32 bottom);
void QUAD_Draw();

// The four vertices (tests, and callers that hand the quad to a screen batch).
ScreenVertex* QUAD_Vertices();
