// The one shared world quad: four WorldVertex in strip order (0 and 1 along the first
// edge, 2 and 3 along the opposite one; triangles 0-1-2 and 2-1-3). Drawn at once
// with QUAD3_Draw or handed to a NormalBatchMaterial with AddQuadArray(QUAD3_Vertices()).
#pragma once
#include "core/maths.h"
#include "core/types.h"

struct WorldVertex;

void QUAD3_SetRect(f32 x0, f32 y0, f32 x1, f32 y1, f32 z);
void QUAD3_SetCorners(const Vec3* a, const Vec3* b, const Vec3* c, const Vec3* d);
void QUAD3_Billboard(Vec3 centre, Vec3 right, Vec3 up, f32 sizeA, f32 sizeB);
void QUAD3_FromAxes(Vec3 origin, Vec3 axisA, Vec3 axisB, f32 a0, f32 b0, f32 a1, f32 b1);
void QUAD3_SetNormal(const Vec3* n);
void QUAD3_SetNormals(const Vec3* n0, const Vec3* n1, const Vec3* n2, const Vec3* n3);
void QUAD3_SetColour1(const u32* argb);
void QUAD3_SetColour4(const u32* c0, const u32* c1, const u32* c2, const u32* c3);
void QUAD3_SetColour(f32 r, f32 g, f32 b, f32 a);
void QUAD3_SetUV(f32 u0, f32 v0, f32 u1, f32 v1);
void QUAD3_SetUVRotated(f32 u0, f32 v0, f32 u1, f32 v1);
void QUAD3_Scale(f32 sx, f32 sy);
void QUAD3_RotateXY(f32 angle, f32 px, f32 py);
void QUAD3_Move(const Vec3* v);
void QUAD3_Draw();

WorldVertex* QUAD3_Vertices();
