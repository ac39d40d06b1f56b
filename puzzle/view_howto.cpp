/*
 * Animates the how-to screen's demonstrations from three clocks. A spin phase steps every gem
 * through a 64-frame sprite sheet. Demo 1 shows a red gem dragged by a mouse icon, demo 2 two
 * yellow gems pushed along, and a fixed row of blue and green gems sits below. HOWTO_Advance steps
 * the clocks and turns them into positions through HOWTO_Demo1 and HOWTO_Demo2, and HOWTO_Animate
 * draws the result each frame.
 */
#include "puzzle/view_howto.h"

#include <cmath>

#include "core/timing.h"
#include "graphics/quad.h"
#include "graphics/render.h"
#include "graphics/texture.h"

HowtoClocks HOWTO_Clocks = {0, -1.5f, -0.5f};

namespace {
constexpr i32 SLOT_RUNEICONS = 37, SLOT_RUNESTONES = 38;

f32 Clamp01(f32 v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

void Gem(const char* texture, i32 offset, f32 x0, f32 y0, f32 alpha) {
  // Gems with different offsets spin out of step. The frame picks one cell of an 8x8 grid: f 13 is
  // column 5, row 1.
  i32 f = (offset + (i32)(64 * HOWTO_Clocks.spinPhase)) % 64;
  RND_SetBlend(BLEND_ALPHA);
  RND_SetTexture(TEX_Find(texture), 0);
  QUAD_SetRect(x0, y0, x0 + 0.1f, y0 + 0.13333f);
  QUAD_SetDepth(0.0003f);
  QUAD_SetColour(0.5f, 0.5f, 0.5f, alpha);
  QUAD_SetUV(0.125f * (f % 8), 0.125f * (f / 8), 0.125f * (f % 8) + 0.125f, 0.125f * (f / 8) + 0.125f);
  QUAD_Draw();
  // The cube frame is drawn over the gem with the same rectangle.
  RND_SetTexture(TEX_Find("TEX_CUBEFRAME"), 0);
  QUAD_SetUV(0.33f, 0.33f, 1, 1);
  QUAD_Draw();
}
}  // namespace

HowtoDemo1 HOWTO_Demo1(f32 before, f32 t) {
  HowtoDemo1 d;
  // Fades in while the clock goes from -1 to -0.5 and out from 3.5 to 4.
  f32 a = before < -0.5f ? 2 * (before + 1) : before > 3.5f ? 1 - 2 * (before - 3.5f) : 1;
  d.alpha = Clamp01(a);
  f32 k = (t - 1.0f) * 0.8f;
  // The gem moves from 0.35 to 0.65 while t goes from 1 to 2.25. The button is held from t 0.625
  // to 2.625.
  d.held = -0.3f < k && k < 1.3f;
  d.gemX = 0.35f + 0.3f * Clamp01(k);
  d.mouseX = d.gemX;
  if (t < 1.0f) d.mouseX += 0.15f * (1 - Clamp01(2 * t));
  if (t > 3.0f) d.mouseX -= 0.15f * Clamp01(2 * (t - 3));
  return d;
}

HowtoDemo2 HOWTO_Demo2(f32 before, f32 t) {
  HowtoDemo2 d;
  // Fades in from -0.5 to 0 and out from 8 to 8.5.
  f32 a = before < 0 ? 2 * (before + 0.5f) : before > 8.0f ? 1 - 2 * (before - 8.0f) : 1;
  d.alpha = Clamp01(a);
  d.held = (t >= 0.6f && t <= 1.8f) || (t >= 3.4f && t <= 5.0f);
  // Later windows win where two meet.
  if (t >= 7.0f) d.gemA = 0.6f, d.gemB = 0.7f, d.mouse = 0.2f;
  else if (t >= 5.4f) d.gemA = 0.6f, d.gemB = 0.7f, d.mouse = 0.7f - (t - 5.4f) * 0.3125f;
  else if (t >= 4.8f) d.gemA = 0.6f, d.gemB = 0.7f, d.mouse = 0.7f;
  else if (t >= 3.6f) {
    f32 dd = (t - 3.6f) * 0.25f;
    d.gemA = 0.3f + dd, d.gemB = 0.4f + dd, d.mouse = 0.4f + dd;
  } else if (t >= 2.9f) d.gemA = 0.3f, d.gemB = 0.4f, d.mouse = 0.4f;
  else if (t >= 2.2f) d.gemA = 0.3f, d.gemB = 0.4f, d.mouse = 0.3f + (t - 2.2f) * 0.142857f;
  else if (t >= 1.6f) d.gemA = 0.3f, d.gemB = 0.4f, d.mouse = 0.3f;
  else if (t >= 0.8f) d.gemA = 0.2f + (t - 0.8f) * 0.125f, d.gemB = 0.4f, d.mouse = d.gemA;
  else d.gemA = 0.2f, d.gemB = 0.4f, d.mouse = 0.2f;
  return d;
}

void HOWTO_Reset() {
  HOWTO_Clocks.demoTime1 = -1.5f;
  HOWTO_Clocks.demoTime2 = -0.5f;
}

HowtoFrame HOWTO_Advance(f32 dt) {
  HowtoClocks& c = HOWTO_Clocks;
  HowtoFrame f;
  // One spin every 0.8 seconds, with the phase kept within 0..1.
  c.spinPhase += 1.25f * dt;
  if (c.spinPhase > 1) c.spinPhase -= 1;

  f32 before = c.demoTime1;
  c.demoTime1 += dt;
  f.demo1 = HOWTO_Demo1(before, c.demoTime1);
  // This one wraps after placing: the last frame of a loop is still shown.
  if (c.demoTime1 > 5.0f) c.demoTime1 = -1.5f;

  before = c.demoTime2;
  c.demoTime2 += dt;
  // This demo wraps before its frame is computed, unlike demo 1.
  if (c.demoTime2 > 9.0f) c.demoTime2 = -0.5f;
  f.demo2 = HOWTO_Demo2(before, c.demoTime2);
  return f;
}

void HOWTO_Animate() {
  const HowtoFrame f = HOWTO_Advance(g_Time.gameSeconds);
  const HowtoDemo1& d1 = f.demo1;
  Gem("TEX_GEM_RED", 5, d1.gemX - 0.05f, 0.19333f, d1.alpha);
  HOWTO_DrawMouse(d1.mouseX, 0.26f, d1.held);

  const HowtoDemo2& d2 = f.demo2;
  Gem("TEX_GEM_YELLOW", 15, d2.gemA, 0.43333f, d2.alpha);
  Gem("TEX_GEM_YELLOW", 25, d2.gemB, 0.43333f, d2.alpha);
  HOWTO_DrawMouse(d2.mouse + 0.05f, 0.5f, d2.held);

  Gem("TEX_GEM_BLUE", 15, 0.2f, 0.67333f, 1);
  Gem("TEX_GEM_BLUE", 5, 0.3f, 0.67333f, 1);
  Gem("TEX_GEM_GREEN", 25, 0.5f, 0.67333f, 1);
  Gem("TEX_GEM_GREEN", 35, 0.6f, 0.67333f, 1);
  Gem("TEX_GEM_GREEN", 55, 0.7f, 0.67333f, 1);
}

void HOWTO_DrawMouse(f32 x, f32 y, u8 pressed) {
  RND_SetTexture(TEX_Find("TEX_INSMOUSE"), 0);
  RND_SetBlend(BLEND_ALPHA);
  QUAD_SetColour(0.5f, 0.5f, 0.5f, 1);
  QUAD_SetDepth(0.0003f);
  // The pressed icon uses the lower half of the texture's left column.
  if (pressed) QUAD_SetUV(0, 0.5f, 0.5f, 1);
  else QUAD_SetUV(0, 0, 0.5f, 0.5f);
  QUAD_SetRect(x - 0.05f, y + 0.025f - 0.066667f, x + 0.05f, y + 0.025f + 0.066667f);
  // The icon tilts more the further it is from the screen's centre line at 0.5.
  QUAD_RotateAbout((x - 0.5f) * 1.5f, x, y + 0.025f);
  QUAD_Draw();
}

void HOWTO_DrawRune(f32 x, f32 y, i32 icon) {
  RND_SetTexture(SLOT_RUNESTONES, 0);
  RND_SetBlend(BLEND_ALPHA);
  QUAD_SetColour(0.5f, 0.5f, 0.5f, 1);
  QUAD_SetDepth(0.0003f);
  // The stone comes from a 2x2 grid and the icon from a 4x4 grid, both by icon number. Example:
  // icon 5 gives stone u 0.5, v 0 and icon u 0.25, v 0.25.
  f32 su = (icon % 2) * 0.5f, sv = ((icon / 2) % 2) * 0.5f;
  QUAD_SetUV(su, sv, su + 0.5f, sv + 0.5f);
  QUAD_SetRect(x - 0.05f, y - 0.066667f, x + 0.05f, y + 0.066667f);
  QUAD_Draw();
  RND_SetTexture(SLOT_RUNEICONS, 0);
  RND_SetBlend(BLEND_SUB);
  QUAD_SetColour(0.3f, 0.3f, 0.3f, 1);
  f32 iu = (icon % 4) * 0.25f, iv = ((icon / 4) % 4) * 0.25f;
  QUAD_SetUV(iu, iv, iu + 0.25f, iv + 0.25f);
  // The icon is subtracted from the stone at 70% of the stone's size about the same centre.
  QUAD_Scale(0.7f, x, y);
  QUAD_Draw();
}
