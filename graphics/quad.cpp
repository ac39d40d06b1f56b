// The shared screen quad.
#include "graphics/quad.h"

#include <cmath>

#include "core/config.h"
#include "core/input.h"
#include "graphics/batch.h"
#include "graphics/device.h"
#include "graphics/render.h"
#include "platform/d3d/d3d8.h"

namespace {

// The four corners in strip order, held in pixels. Every QUAD_ call edits this one array in place,
// so a caller must set everything it needs before each QUAD_Draw.
ScreenVertex s_v[4];

// Screen units are fractions of the back buffer, and W and H turn them into pixels; for example, x
// 0.5 on an 800-wide display becomes 400.
f64 W() { return (f64)g_Display.width; }
f64 H() { return (f64)g_Display.height; }

// Rotates each corner about the pixel point (qx, qy) with the plain 2D rotation; the angle is in
// radians because it goes straight to std::cos and std::sin.
void TurnAbout(f32 angle, f32 qx, f32 qy) {
  f32 c = std::cos(angle), s = std::sin(angle);
  for (ScreenVertex& v : s_v) {
    f32 dx = v.x - qx, dy = v.y - qy;
    v.x = c * dx - s * dy + qx;
    v.y = s * dx + c * dy + qy;
  }
}

// Each channel is scaled to 0..255, truncated and packed in ARGB order; for example, r 1, g 0.5, b
// 0, a 1 gives 0xFF7F0000. Keep inputs in 0..1, because the u8 cast keeps only the low byte.
u32 PackColour(f32 r, f32 g, f32 b, f32 a) {
  return (u32)(u8)(i32)(a * 255.0f) << 24 | (u32)(u8)(i32)(r * 255.0f) << 16 |
         (u32)(u8)(i32)(g * 255.0f) << 8 | (u32)(u8)(i32)(b * 255.0f);
}

}  // namespace

ScreenVertex* QUAD_Vertices() { return s_v; }

// Sets only rhw; positions, depth, colour and UVs keep whatever the last caller left.
void QUAD_Reset() {
  for (ScreenVertex& v : s_v) v.rhw = 0.5f;
}

// Corner 0 lands at (x0,y0) and corner 3 at (x1,y1), in pixels. QUAD_IsMouseOver and QUAD_Clip
// read corners 0, 1 and 2 as an axis-aligned box with x0 < x1 and y0 < y1.
void QUAD_SetRect(f32 x0, f32 y0, f32 x1, f32 y1) {
  f32 l = (f32)(x0 * W()), r = (f32)(x1 * W()), t = (f32)(y0 * H()), b = (f32)(y1 * H());
  s_v[0].x = l, s_v[0].y = t;
  s_v[1].x = r, s_v[1].y = t;
  s_v[2].x = l, s_v[2].y = b;
  s_v[3].x = r, s_v[3].y = b;
}

// s is a half-size in screen units on both axes, so on a non-square display the quad is not square
// in pixels.
void QUAD_SetCentre(f32 cx, f32 cy, f32 s) { QUAD_SetRect(cx - s, cy - s, cx + s, cy + s); }

void QUAD_SetDepth(f32 z) {
  for (ScreenVertex& v : s_v) v.z = z;
}

void QUAD_SetColour(f32 r, f32 g, f32 b, f32 a) {
  u32 c = PackColour(r, g, b, a);
  for (ScreenVertex& v : s_v) v.diffuse = c;
}

void QUAD_SetUV(f32 u0, f32 v0, f32 u1, f32 v1) {
  QUAD_SetUV4(u0, v0, u1, v0, u0, v1, u1, v1);
}

void QUAD_SetUV4(f32 u0, f32 v0, f32 u1, f32 v1, f32 u2, f32 v2, f32 u3, f32 v3) {
  s_v[0].u = u0, s_v[0].v = v0;
  s_v[1].u = u1, s_v[1].v = v1;
  s_v[2].u = u2, s_v[2].v = v2;
  s_v[3].u = u3, s_v[3].v = v3;
}

// Turns the texture a quarter: corner 0 samples (u0,v1) and corner 1 samples (u0,v0).
void QUAD_SetUVRotated(f32 u0, f32 v0, f32 u1, f32 v1) {
  QUAD_SetUV4(u0, v1, u0, v0, u1, v1, u1, v0);
}

void QUAD_Scale(f32 s, f32 px, f32 py) { QUAD_Scale2(s, s, px, py); }

// Passing px = py = -1 scales about the average of the four corners; any other pivot is in screen
// units. Example: corners at x 100 and 300 with sx 2 average 200 and end at 0 and 400.
void QUAD_Scale2(f32 sx, f32 sy, f32 px, f32 py) {
  f32 qx, qy;
  if (px == -1.0f && py == -1.0f) {
    qx = (s_v[0].x + s_v[1].x + s_v[2].x + s_v[3].x) * 0.25f;
    qy = (s_v[0].y + s_v[1].y + s_v[2].y + s_v[3].y) * 0.25f;
  } else {
    qx = (f32)(px * W());
    qy = (f32)(py * H());
  }
  for (ScreenVertex& v : s_v) {
    v.x = qx + (v.x - qx) * sx;
    v.y = qy + (v.y - qy) * sy;
  }
}

void QUAD_Move(f32 dx, f32 dy) {
  f32 mx = (f32)(dx * W()), my = (f32)(dy * H());
  for (ScreenVertex& v : s_v) v.x += mx, v.y += my;
}

// The pivot is the corner average in pixels, so it follows any earlier move or scale.
void QUAD_Rotate(f32 angle) {
  f32 qx = (s_v[0].x + s_v[1].x + s_v[2].x + s_v[3].x) * 0.25f;
  f32 qy = (s_v[0].y + s_v[1].y + s_v[2].y + s_v[3].y) * 0.25f;
  TurnAbout(angle, qx, qy);
}

void QUAD_RotateAbout(f32 angle, f32 px, f32 py) { TurnAbout(angle, (f32)(px * W()), (f32)(py * H())); }

// Rotates the mouse by -angle about (px,py), which undoes that rotation. The pivot and result
// share g_Mouse's units, which are used unscaled here.
void QUAD_InverseRotateMouse(f32 angle, f32 px, f32 py, f32* x, f32* y) {
  f32 a = -angle, c = std::cos(a), s = std::sin(a);
  f32 dx = g_Mouse.x - px, dy = g_Mouse.y - py;
  *x = c * dx - s * dy + px;
  *y = s * dx + c * dy + py;
}

// The mouse is taken in screen units and scaled to pixels. The strict tests against corners 0, 1
// and 2 assume the quad is unrotated.
bool QUAD_IsMouseOver() {
  f32 mx = (f32)(g_Mouse.x * W()), my = (f32)(g_Mouse.y * H());
  return mx > s_v[0].x && mx < s_v[1].x && my > s_v[0].y && my < s_v[2].y;
}

// Returns true when the quad lies wholly outside the pixel rectangle, meaning nothing should be
// drawn. Otherwise it trims each overhanging edge and moves its UVs by the same fraction. Example:
// x 100..300 with u 0..1 and left 150 gives f 0.25, so corners 0 and 2 move to x 150 with u 0.25.
bool QUAD_Clip(f32 left, f32 top, f32 right, f32 bottom) {
  ScreenVertex* v = s_v;
  if (v[0].x > right || v[1].x < left || v[0].y > bottom || v[2].y < top) return true;
  if (v[0].x < left) {
    f32 f = (left - v[0].x) / (v[1].x - v[0].x);
    f32 u = v[0].u + f * (v[1].u - v[0].u);
    v[0].x = v[2].x = left;
    v[0].u = v[2].u = u;
  }
  if (v[0].y < top) {
    f32 f = (top - v[0].y) / (v[2].y - v[0].y);
    f32 t = v[0].v + f * (v[2].v - v[0].v);
    v[0].y = v[1].y = top;
    v[0].v = v[1].v = t;
  }
  if (v[1].x > right) {
    f32 f = (v[1].x - right) / (v[1].x - v[0].x);
    f32 u = v[1].u - f * (v[1].u - v[0].u);
    v[1].x = v[3].x = right;
    v[1].u = v[3].u = u;
  }
  if (v[2].y > bottom) {
    f32 f = (v[2].y - bottom) / (v[2].y - v[0].y);
    f32 t = v[2].v - f * (v[2].v - v[0].v);
    v[2].y = v[3].y = bottom;
    v[2].v = v[3].v = t;
  }
  return false;
}

// The FVF cache is set even when there is no device, in which case nothing is drawn.
void QUAD_Draw() {
  RND_SetFVF(FVF_SCREEN);
  if (D3dDevice* d = DEV_Device()) d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, s_v, sizeof(ScreenVertex));
}
