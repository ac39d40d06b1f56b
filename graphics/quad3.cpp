// The shared world quad.
#include "graphics/quad3.h"

#include <cmath>

#include "graphics/batch.h"
#include "graphics/device.h"
#include "graphics/render.h"
#include "platform/d3d/d3d8.h"

namespace {

// Shared world-space corners. Every QUAD3_ call edits them in place, and QUAD3_Draw or the holder
// of QUAD3_Vertices reads them.
WorldVertex s_v[4];

void SetPos(int i, f32 x, f32 y, f32 z) { s_v[i].x = x, s_v[i].y = y, s_v[i].z = z; }
void SetPos(int i, Vec3 p) { SetPos(i, p.x, p.y, p.z); }
// Returns o + a*ka + b*kb, the point reached from o by ka steps along a and kb steps along b.
Vec3 Combine(Vec3 o, Vec3 a, f32 ka, Vec3 b, f32 kb) {
  return {o.x + a.x * ka + b.x * kb, o.y + a.y * ka + b.y * kb, o.z + a.z * ka + b.z * kb};
}
void SetN(int i, const Vec3* n) { s_v[i].nx = n->x, s_v[i].ny = n->y, s_v[i].nz = n->z; }

}  // namespace

WorldVertex* QUAD3_Vertices() { return s_v; }

// A flat quad in the plane z, with corner 0 at (x0,y0) and corner 3 at (x1,y1).
void QUAD3_SetRect(f32 x0, f32 y0, f32 x1, f32 y1, f32 z) {
  SetPos(0, x0, y0, z);
  SetPos(1, x1, y0, z);
  SetPos(2, x0, y1, z);
  SetPos(3, x1, y1, z);
}

void QUAD3_SetCorners(const Vec3* a, const Vec3* b, const Vec3* c, const Vec3* d) {
  SetPos(0, *a);
  SetPos(1, *b);
  SetPos(2, *c);
  SetPos(3, *d);
}

// A sizeB of -1 copies sizeA. Sizes are half-extents along right and up; for example, sizeA 2 with
// a unit right vector makes the quad 4 wide, and corner 0 sits at centre - right*sizeA - up*sizeB.
void QUAD3_Billboard(Vec3 centre, Vec3 right, Vec3 up, f32 sizeA, f32 sizeB) {
  if (sizeB == -1.0f) sizeB = sizeA;
  SetPos(0, Combine(centre, right, -sizeA, up, -sizeB));
  SetPos(1, Combine(centre, right, sizeA, up, -sizeB));
  SetPos(2, Combine(centre, right, -sizeA, up, sizeB));
  SetPos(3, Combine(centre, right, sizeA, up, sizeB));
}

// Corners are origin + axisA*a + axisB*b for a in {a0,a1} and b in {b0,b1}. Unlike
// QUAD3_Billboard, the extents need not be symmetric about the origin.
void QUAD3_FromAxes(Vec3 origin, Vec3 axisA, Vec3 axisB, f32 a0, f32 b0, f32 a1, f32 b1) {
  SetPos(0, Combine(origin, axisA, a0, axisB, b0));
  SetPos(1, Combine(origin, axisA, a1, axisB, b0));
  SetPos(2, Combine(origin, axisA, a0, axisB, b1));
  SetPos(3, Combine(origin, axisA, a1, axisB, b1));
}

void QUAD3_SetNormal(const Vec3* n) {
  for (int i = 0; i < 4; ++i) SetN(i, n);
}

void QUAD3_SetNormals(const Vec3* n0, const Vec3* n1, const Vec3* n2, const Vec3* n3) {
  SetN(0, n0), SetN(1, n1), SetN(2, n2), SetN(3, n3);
}

void QUAD3_SetColour1(const u32* argb) {
  for (WorldVertex& v : s_v) v.diffuse = *argb;
}

void QUAD3_SetColour4(const u32* c0, const u32* c1, const u32* c2, const u32* c3) {
  s_v[0].diffuse = *c0, s_v[1].diffuse = *c1, s_v[2].diffuse = *c2, s_v[3].diffuse = *c3;
}

// Uses the same packing as the screen quad: 0..1 channels are truncated to bytes in ARGB order.
void QUAD3_SetColour(f32 r, f32 g, f32 b, f32 a) {
  u32 c = (u32)(u8)(i32)(a * 255.0f) << 24 | (u32)(u8)(i32)(r * 255.0f) << 16 |
          (u32)(u8)(i32)(g * 255.0f) << 8 | (u32)(u8)(i32)(b * 255.0f);
  QUAD3_SetColour1(&c);
}

void QUAD3_SetUV(f32 u0, f32 v0, f32 u1, f32 v1) {
  s_v[0].u = u0, s_v[0].v = v0;
  s_v[1].u = u1, s_v[1].v = v0;
  s_v[2].u = u0, s_v[2].v = v1;
  s_v[3].u = u1, s_v[3].v = v1;
}

// Gives the same quarter turn of the texture as QUAD_SetUVRotated.
void QUAD3_SetUVRotated(f32 u0, f32 v0, f32 u1, f32 v1) {
  s_v[0].u = u0, s_v[0].v = v1;
  s_v[1].u = u0, s_v[1].v = v0;
  s_v[2].u = u1, s_v[2].v = v1;
  s_v[3].u = u1, s_v[3].v = v0;
}

// Scales x and y about the corner average and leaves z alone. An sy at or below -1 makes the scale
// uniform, so QUAD3_Scale(2,-1) doubles both axes.
void QUAD3_Scale(f32 sx, f32 sy) {
  f32 cx = (s_v[0].x + s_v[1].x + s_v[2].x + s_v[3].x) * 0.25f;
  f32 cy = (s_v[0].y + s_v[1].y + s_v[2].y + s_v[3].y) * 0.25f;
  f32 ky = sy <= -1.0f ? sx : sy;
  for (WorldVertex& v : s_v) {
    v.x = (v.x - cx) * sx + cx;
    v.y = (v.y - cy) * ky + cy;
  }
}

// Rotates in the XY plane about the world point (px,py); z is unchanged.
void QUAD3_RotateXY(f32 angle, f32 px, f32 py) {
  f32 c = std::cos(angle), s = std::sin(angle);
  for (WorldVertex& v : s_v) {
    f32 dx = v.x - px, dy = v.y - py;
    v.x = c * dx - s * dy + px;
    v.y = s * dx + c * dy + py;
  }
}

void QUAD3_Move(const Vec3* m) {
  for (WorldVertex& v : s_v) v.x += m->x, v.y += m->y, v.z += m->z;
}

// Draws the same two-triangle strip as the screen quad, but with the world vertex format.
void QUAD3_Draw() {
  RND_SetFVF(FVF_WORLD);
  if (D3dDevice* d = DEV_Device()) d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, s_v, sizeof(WorldVertex));
}
