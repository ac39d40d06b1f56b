// Screen effects.
#include "graphics/screenfx.h"

#include <cmath>
#include <cstring>

#include "core/config.h"
#include "core/random.h"
#include "core/timing.h"
#include "graphics/camera.h"
#include "graphics/material.h"
#include "graphics/quad.h"
#include "graphics/render.h"
#include "graphics/texture.h"

namespace {

// Named screen flashes, found with FX_FindFlash. A timer of zero means idle, and FX_StartFlash
// loads the timer with the flash's duration.
FX_Flash s_Flashes[FX_FLASH_COUNT] = {
    {"BIGBOMB_A", 0.4f, 0.4f, 0.4f, 0.3f, 0.3f, 0.0f},
    {"BIGBOMB_B", 0.1f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f},
    {"RED", 0.25f, 0.0f, 0.0f, 1.2f, 1.2f, 0.0f},
    {"GREEN", 0.0f, 0.45f, 0.0f, 1.2f, 1.2f, 0.0f},
    {"BLUE", 0.0f, 0.0f, 0.45f, 1.2f, 1.2f, 0.0f},
    {"PURPLE", 0.45f, 0.0f, 0.45f, 1.2f, 1.2f, 0.0f},
    {"YELLOW", 0.45f, 0.45f, 0.0f, 1.2f, 1.2f, 0.0f},
    {"WHITE", 0.5f, 0.5f, 0.5f, 1.2f, 1.2f, 0.0f},
    {"INTRO", 0.5f, 0.5f, 0.5f, 0.25f, 0.25f, 0.0f},
};

struct LensRow {
  // u, v, w and h are a source rectangle in pixels of a 128-pixel texture, and size is a half-size
  // in pixels. axis places the element on the line from the light through the screen centre: 0 at
  // the light, 1 at the centre, 2 mirrored across it. r, g and b run 0..256 before intensity is
  // applied.
  f32 u, v, w, h, size, axis, r, g, b;
};
// The table ends at the row whose u is -1.
const LensRow kLens[] = {
    {70, 2, 16, 16, 2, 0.98f, 200, 230, 200},  {2, 70, 54, 58, 15, -0.12f, 30, 30, 30},
    {64, 64, 64, 64, 80, -0.02f, 250, 250, 250}, {0, 0, 70, 70, 30, 0.02f, 150, 50, 20},
    {2, 70, 54, 58, 20, 0.5f, 7, 7, 22},       {76, 18, 50, 50, 15, 0.53f, 15, 15, 35},
    {76, 18, 50, 50, 10, 0.8f, 30, 20, 10},    {86, 2, 16, 16, 5, 1.3f, 180, 200, 180},
    {76, 18, 50, 50, 17, 1.47f, 35, 24, 10},   {2, 70, 54, 58, 26, 1.5f, 40, 25, 10},
    {76, 18, 50, 50, 7, 1.52f, 30, 20, 10},    {76, 18, 50, 50, 8, 1.67f, 2, 15, 10},
    {2, 70, 54, 58, 34, 1.83f, 6, 13, 1},      {0, 0, 70, 70, 37, 1.83f, 35, 5, 0},
    {0, 0, 70, 70, 90, 2.0f, 0, 0, 20},        {0, 0, 70, 70, 94, 2.0f, 20, 0, 0},
    {-1, 0, 0, 0, 0, 0, 0, 0, 0},
};

struct Overlay {
  // fadeSeconds of zero means no fade is running, so fadeLevel stays where it was left.
  f32 fadeFrom, fadeTo, fadeSeconds, fadeElapsed, fadeLevel;
  u8 letterboxOn;
  f32 letterboxAmount;
} s_Overlay;

struct Ripple {
  // A rectangle in screen units and a turn in radians used by the next FX_DrawRippleQuad.
  f32 x0, y0, x1, y1;
  f32 turn;
} s_Ripple = {0.0f, 0.0f, 1.0f, 1.0f, 0.0f};

const f32 kRippleAmplitude = 1.0f;

// Colour patterns: built in, ended by the row with id 13.
struct GlowPattern {
  i32 id;
  // 0 steps through the colours once per period, 1 follows a sine wave, and any other value picks
  // at random.
  i32 stepMode;
  // 0 lets each object shift into the list by its own colourOffset; any other value gives every
  // object the same step.
  i32 applyMode;
  f32 period;
  i32 colours[64];  // ended by 7
  // If positive, the channel moves to pattern next once this many seconds have passed.
  f32 switchTime;
  i32 next;
  // Stays zero until GLOW_Reset counts the entries before the 7. GLOW_Update skips a pattern whose
  // count is zero, so GLOW_Reset must run before any pattern shows.
  i32 colourCount;
};
GlowPattern s_Patterns[] = {
    {2, 0, 0, 0.03f, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}, 0.0f, 0, 0},
    {3, 0, 1, 0.1f, {0, 2, 7}, 1.0f, 0, 0},
    {4, 0, 1, 0.1f, {0, 3, 7}, 1.0f, 0, 0},
    {5, 0, 1, 0.1f, {0, 4, 7}, 1.0f, 0, 0},
    {6, 0, 1, 0.1f, {0, 5, 7}, 1.0f, 0, 0},
    {7, 0, 1, 0.1f, {0, 6, 7}, 1.0f, 0, 0},
    {8, 0, 1, 0.1f, {0, 1, 7}, 1.0f, 0, 0},
    {9, 0, 0, 0.03f, {2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7}, 2.0f, 0, 0},
    {10, 0, 0, 0.03f, {2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 7}, 0.0f, 0, 0},
    {11, 0, 0, 0.02f, {2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4,
                       5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 7}, 0.0f, 0, 0},
    {12, 0, 0, 0.02f, {2, 0, 0, 0, 0, 0, 0, 0, 0, 7}, 0.0f, 0, 0},
    {13, 0, 0, 0.0f, {7}, 0.0f, 0, 0},
};

enum { GLOW_CHANNELS = 10 };
// One pattern drives the colour index of up to GLOW_CHANNEL_OBJECTS scene objects.
struct GlowChannel {
  u8 active;
  i32 patternId;
  f32 time;
  i32 step;
  i32 objectCount;
  SceneObject* objects[GLOW_CHANNEL_OBJECTS];
};
FxSceneHooks s_Scene = {};
GlowChannel s_Channels[GLOW_CHANNELS];
// One past the highest channel given an object since GLOW_Clear; GLOW_Update visits only the
// channels below it.
i32 s_ChannelCount = 0;

// All UVs are 0, so the bound texture contributes a single texel. Callers bind slot 0, which
// RND_SetTexture turns into TEX_FX_WHITE.
void WhiteQuad(f32 x0, f32 y0, f32 x1, f32 y1, f32 r, f32 g, f32 b, f32 a, f32 depth) {
  QUAD_SetRect(x0, y0, x1, y1);
  QUAD_SetUV(0.0f, 0.0f, 0.0f, 0.0f);
  QUAD_SetColour(r, g, b, a);
  QUAD_SetDepth(depth);
  QUAD_Draw();
}

// Returns null unless the named material exists and is a screen batch. The lens and glare effects
// add quads to it instead of drawing them.
Material* ScreenBatch(const char* name) {
  Material* m = MTL_Get(MTL_Find(name));
  return m && m->type == MTL_SCREENBATCH ? m : nullptr;
}

// The scan stops at the end row with id 13, so id 13, id 0 and unknown ids give null.
const GlowPattern* FindPattern(i32 id) {
  for (const GlowPattern& p : s_Patterns) {
    if (p.id == 13) break;
    if (p.id == id) return &p;
  }
  return nullptr;
}

}  // namespace

// ---- Sequences -------------------------------------------------------------------

void FX_SetSceneHooks(const FxSceneHooks* hooks) { s_Scene = hooks ? *hooks : FxSceneHooks{}; }

// Each scene hook is optional, and a null hook is skipped.
void FX_Init() {
  if (s_Scene.clothClearAll) s_Scene.clothClearAll();
  if (s_Scene.waterInitAlphaTable) s_Scene.waterInitAlphaTable();
  if (s_Scene.beamClearAll) s_Scene.beamClearAll();
  if (s_Scene.strandClearAll) s_Scene.strandClearAll();
}

void FX_ResetLevel() {
  FX_ResetOverlays();
  if (s_Scene.beamClearAll) s_Scene.beamClearAll();
  if (s_Scene.strandClearAll) s_Scene.strandClearAll();
  FX_ClearFlashes();
  if (s_Scene.clothFreeAll) s_Scene.clothFreeAll();
}

void FX_ResetAll() { FX_ResetLevel(); }

// ---- Flashes -----------------------------------------------------------------------

void FX_ClearFlashes() {
  for (FX_Flash& f : s_Flashes) f.timer = 0.0f;
}

i32 FX_FindFlash(const char* name) {
  if (!name) return -1;
  for (i32 i = 0; i < FX_FLASH_COUNT; ++i)
    if (std::strcmp(s_Flashes[i].name, name) == 0) return i;
  return -1;
}

// Indices out of range are ignored, including the -1 that FX_FindFlash returns for an unknown
// name. Starting a running flash restarts its timer.
void FX_StartFlash(i32 index) {
  if (index < 0 || index >= FX_FLASH_COUNT) return;
  s_Flashes[index].timer = s_Flashes[index].duration;
}

// Timers count down only here, so a flash that is not drawn does not advance. The weight rises
// from 0 at the start to 1 when the timer reaches fadeTime, then falls to 0; for example, timer
// 0.15 with fadeTime 0.3 gives 0.5. The weighted colours are summed, each channel is capped at 1,
// and one full-screen additive quad draws the result.
void FX_DrawFlashes() {
  f32 r = 0.0f, g = 0.0f, b = 0.0f;
  bool any = false;
  for (FX_Flash& f : s_Flashes) {
    if (f.timer == 0.0f) continue;
    any = true;
    f32 w = f.timer <= f.fadeTime ? f.timer / f.fadeTime
                                  : 1.0f - (f.timer - f.fadeTime) / (f.duration - f.fadeTime);
    if (w > 1.0f) w = 1.0f;
    r += w * f.r;
    g += w * f.g;
    b += w * f.b;
    f.timer -= g_Time.frameSeconds;
    if (f.timer <= 0.0f) f.timer = 0.0f;
  }
  if (!any) return;
  RND_SetTexture(0, 0);
  RND_SetBlend(2);
  WhiteQuad(0.0f, 0.0f, 1.0f, 1.0f, r > 1.0f ? 1.0f : r, g > 1.0f ? 1.0f : g,
            b > 1.0f ? 1.0f : b, 1.0f, 0.0003f);
}

// ---- Lens flare and glare ------------------------------------------------------------

void FX_DrawLensFlare(const Vec3* light, f32 intensity, f32 reach) {
  Material* mtl = ScreenBatch("MTL_FX_LENS");
  if (!mtl) return;
  CAM_SetIdentityWorld();
  Vec3 s;
  CAM_Project(light, &s);
  const f32 W = f32(g_Display.width), H = f32(g_Display.height);
  const f32 dx = s.x - W * 0.5f, dy = s.y - H * 0.5f;
  const f32 d = std::sqrt(dx * dx + dy * dy);
  const f32 R = W * 0.3f * reach;
  // The negated compare also returns when d is not a number. No flare shows at or beyond R, which
  // is 30% of the screen width times reach.
  if (!(d < R) || kLens[0].u == -1.0f) return;
  // Strength falls linearly to zero at R. Example: width 800 and reach 1 give R 240, so a light
  // 120 pixels from the centre gives k = 0.5 times intensity.
  const f32 k = (1.0f - d / R) * intensity;
  for (const LensRow* row = kLens; row->u != -1.0f; ++row) {
    // The element centre in screen units; axis 1 lands on the screen centre, and axis 2 mirrors
    // the light across it.
    const f32 cx = (s.x - dx * row->axis) / W, cy = (s.y - dy * row->axis) / H;
    QUAD_SetColour(row->r * k / 256.0f, row->g * k / 256.0f, row->b * k / 256.0f, 1.0f);
    QUAD_SetDepth(0.0003f);
    QUAD_SetUV(row->u / 128.0f, row->v / 128.0f, (row->u + row->w) / 128.0f,
               (row->v + row->h) / 128.0f);
    QUAD_SetRect(cx - row->size / W, cy - row->size / H, cx + row->size / W, cy + row->size / H);
    mtl->AddQuadArray(QUAD_Vertices());
  }
}

void FX_DrawGlare(const Vec3* point, i32 cell, f32 r, f32 g, f32 b, f32 size, f32 depthShift) {
  Material* mtl = ScreenBatch("MTL_FX_GLARE");
  if (!mtl || cell < 0 || cell > 3) return;
  // Cells 0..3 pick a quarter of a 2x2 texture grid; for example, cell 3 gives u0 0.5 and v0 0.5.
  const f32 u0 = f32(cell % 2) * 0.5f, v0 = f32(cell / 2) * 0.5f;
  CAM_SetIdentityWorld();
  const Camera* cam = &g_Camera;
  Vec3 toPoint = {point->x - cam->position.x, point->y - cam->position.y,
                  point->z - cam->position.z};
  VEC_Normalise(&toPoint);
  // Moves the depth probe along the camera-to-point ray by depthShift - 0.5 world units, so a
  // depthShift of 0.5 leaves it on the point.
  const f32 push = depthShift - 0.5f;
  const Vec3 shifted = {point->x + toPoint.x * push, point->y + toPoint.y * push,
                        point->z + toPoint.z * push};
  const Vec3 top = {point->x + cam->up.x * size, point->y + cam->up.y * size,
                    point->z + cam->up.z * size};
  Vec3 p, q, ps;
  CAM_Project(point, &p);
  CAM_Project(&top, &q);
  CAM_Project(&shifted, &ps);
  // The radius is the projected length of size world units along the camera's up vector, so the
  // glare shrinks with distance.
  const f32 radius = std::sqrt((q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y));
  const f32 W = f32(g_Display.width), H = f32(g_Display.height);
  const f32 cx = p.x / W, cy = p.y / H, hw = radius / W, hh = radius / H;
  QUAD_SetRect(cx - hw, cy - hh, cx + hw, cy + hh);
  QUAD_SetUV(u0, v0, u0 + 0.5f, v0 + 0.5f);
  QUAD_SetColour(r, g, b, 1.0f);
  QUAD_SetDepth(ps.z - 0.05f);
  mtl->AddQuadArray(QUAD_Vertices());
}

// ---- Overlays --------------------------------------------------------------------------

void FX_ResetOverlays() {
  // fadeFrom and fadeTo are kept; only the running fade, its level and the letterbox stop.
  s_Overlay.fadeSeconds = s_Overlay.fadeElapsed = s_Overlay.fadeLevel = 0.0f;
  s_Overlay.letterboxAmount = 0.0f;
  s_Overlay.letterboxOn = 0;
}

// With seconds 0 nothing runs, and FX_DrawFade keeps the old level.
void FX_SetFade(f32 from, f32 to, f32 seconds) {
  s_Overlay.fadeFrom = from;
  s_Overlay.fadeTo = to;
  s_Overlay.fadeSeconds = seconds;
  s_Overlay.fadeElapsed = 0.0f;
}

void FX_DrawOverlays() {
  // Both overlays advance their timers only while they are drawn here.
  FX_DrawLetterbox();
  FX_DrawFade();
}

// The amount rises by 2 per second up to 0.5 while on and falls by 1 per second while off; for
// example, 0.1 s on gives 0.2. The bars cover the top and bottom fifth at a fixed size, and the
// amount sets how much they subtract. A one-pixel additive line at 0.3 of that amount marks each
// inner edge.
void FX_DrawLetterbox() {
  const f32 dt = g_Time.frameSeconds;
  f32& a = s_Overlay.letterboxAmount;
  if (s_Overlay.letterboxOn) {
    a += 2.0f * dt;
    if (a > 0.5f) a = 0.5f;
  } else {
    a -= dt;
    if (a <= 0.0f) {
      a = 0.0f;
      return;
    }
  }
  if (a <= 0.0f) return;
  const f32 H = f32(g_Display.height);
  const f32 px = H > 0.0f ? 1.0f / H : 0.0f;
  RND_SetTexture(0, 0);
  RND_SetBlend(3);
  WhiteQuad(0.0f, 0.0f, 1.0f, 0.2f, a, a, a, a, 0.0002f);
  WhiteQuad(0.0f, 0.8f, 1.0f, 1.0f, a, a, a, a, 0.0002f);
  RND_SetBlend(2);
  const f32 c = a * 0.3f;
  WhiteQuad(0.0f, 0.2f - px, 1.0f, 0.2f, c, c, c, a, 0.0002f);
  WhiteQuad(0.0f, 0.8f, 1.0f, 0.8f + px, c, c, c, a, 0.0002f);
}

// The level eases from 1 - fadeFrom to 1 - fadeTo over fadeSeconds and is drawn as a subtractive
// grey, so level 1 takes the screen to black. The fade stops itself at k 1, and its last level
// keeps being drawn.
void FX_DrawFade() {
  if (s_Overlay.fadeSeconds != 0.0f) {
    s_Overlay.fadeElapsed += g_Time.frameSeconds;
    f32 k = s_Overlay.fadeElapsed / s_Overlay.fadeSeconds;
    if (k >= 1.0f) {
      k = 1.0f;
      s_Overlay.fadeSeconds = 0.0f;
    }
    s_Overlay.fadeLevel =
        1.0f - (s_Overlay.fadeFrom + (s_Overlay.fadeTo - s_Overlay.fadeFrom) * UTIL_EaseCos(k));
  }
  const f32 level = s_Overlay.fadeLevel;
  if (level == 0.0f) return;
  RND_SetTexture(0, 0);
  RND_SetBlend(3);
  WhiteQuad(0.0f, 0.0f, 1.0f, 1.0f, level, level, level, 1.0f, 0.0003f);
}

void FX_DrawWhiteQuad(f32 level, f32 depth) {
  RND_SetTexture(TEX_Find("TEX_FX_WHITE"), 0);
  QUAD_SetRect(0.0f, 0.0f, 1.0f, 1.0f);
  QUAD_SetUV(0.0f, 0.0f, 1.0f, 1.0f);
  QUAD_SetDepth(depth);
  // Below 0.999 the level is subtracted; at or above it, the quad is drawn opaque black instead.
  if (level < 0.999f) {
    RND_SetBlend(3);
    QUAD_SetColour(level, level, level, 1.0f);
  } else {
    RND_SetBlend(0);
    QUAD_SetColour(0.0f, 0.0f, 0.0f, 1.0f);
  }
  QUAD_Draw();
}

void FX_SetLetterbox(bool on) { s_Overlay.letterboxOn = on ? 1 : 0; }
bool FX_Letterbox() { return s_Overlay.letterboxOn != 0; }
f32 FX_LetterboxAmount() { return s_Overlay.letterboxAmount; }
f32 FX_FadeLevel() { return s_Overlay.fadeLevel; }
const FX_Flash* FX_Flashes() { return s_Flashes; }

// ---- Ripple ------------------------------------------------------------------------------

void FX_SetRippleRect(f32 x0, f32 y0, f32 x1, f32 y1) { s_Ripple = {x0, y0, x1, y1, s_Ripple.turn}; }
void FX_SetRippleTurn(f32 radians) { s_Ripple.turn = radians; }

// Splits the ripple rectangle into a 20 by 20 grid with one draw per cell. Each grid point's UV is
// pushed by a cos/sin wave of time, and neighbouring cells share those points, so their edges stay
// joined. At rest the UVs run from 0.03 to 0.97 in steps of 0.047. The caller binds the texture
// and blend.
void FX_DrawRippleQuad(f32 time, f32 strength) {
  const f32 A = kRippleAmplitude;
  const f32 m = 0.03f * A, s = (1.0f - 2.0f * m) / 20.0f;
  const f32 w = s_Ripple.x1 - s_Ripple.x0, h = s_Ripple.y1 - s_Ripple.y0;
  const f32 cx = (s_Ripple.x0 + s_Ripple.x1) * 0.5f, cy = (s_Ripple.y0 + s_Ripple.y1) * 0.5f;
  QUAD_SetColour(0.5f, 0.5f, 0.5f, 1.0f);
  QUAD_SetDepth(0.0003f);
  auto U = [&](i32 a, i32 b) {
    return m + s * f32(a) + std::cos(f32(a) + f32(b) * 0.5f + time) * strength * A;
  };
  auto V = [&](i32 a, i32 b) {
    return m + s * f32(b) + std::sin(f32(b) - f32(a) * 0.5f + time + 2.0f) * strength * A;
  };
  for (i32 i = 0; i < 20; ++i) {
    for (i32 j = 0; j < 20; ++j) {
      QUAD_SetRect(s_Ripple.x0 + 0.05f * f32(i) * w, s_Ripple.y0 + 0.05f * f32(j) * h,
                   s_Ripple.x0 + 0.05f * f32(i + 1) * w, s_Ripple.y0 + 0.05f * f32(j + 1) * h);
      if (s_Ripple.turn != 0.0f) QUAD_RotateAbout(s_Ripple.turn, cx, cy);
      QUAD_SetUV4(U(i, j), V(i, j), U(i + 1, j), V(i + 1, j), U(i, j + 1), V(i, j + 1),
                  U(i + 1, j + 1), V(i + 1, j + 1));
      QUAD_Draw();
    }
  }
  // The rectangle and turn last for one draw only; set them again before each call.
  s_Ripple = {0.0f, 0.0f, 1.0f, 1.0f, 0.0f};
}

// Alpha is always 0xFF, and 0..1 channels are truncated to bytes.
u32 FX_PackColour(f32 r, f32 g, f32 b) {
  auto byte = [](f32 v) { return u32(u8(i32(v * 255.0f))); };
  return 0xFF000000u | (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

// ---- Script command ----------------------------------------------------------------------

void FX_RunCommand(SceneObject* owner, const char* verb, const char* word, f32 f0, f32 f1, f32 f2) {
  if (!verb || !word || !verb[0] || !verb[1]) return;
  const char v0 = verb[0], v1 = verb[1], w0 = word[0];
  if (v0 == 'F' && v1 == 'L') {
    FX_StartFlash(FX_FindFlash(word));
  } else if (v0 == 'F' && v1 == 'A') {
    if (w0 == 'D' || w0 == 'O') FX_SetFade(1.0f, 0.0f, f0);
    if (w0 == 'I' || w0 == 'U') FX_SetFade(0.0f, 1.0f, f0);
  } else if (v0 == 'W' && v1 == 'I') {
    FX_SetLetterbox(w0 != '0');
  } else if (v0 == 'S' && v1 == 'T') {
    switch (w0) {
      case 'A': if (s_Scene.strandAdd) s_Scene.strandAdd(owner, f0, f1, 0, 0); break;
      case 'C': if (s_Scene.strandSetColour) s_Scene.strandSetColour(FX_PackColour(f0, f1, f2)); break;
      // Passes the whole word, first character included, as the material name.
      case 'M': if (s_Scene.strandSetMaterial) s_Scene.strandSetMaterial(MTL_Find(word)); break;
      case 'P': if (s_Scene.strandSetSegments) s_Scene.strandSetSegments(i32(f0)); break;
      case 'T': if (s_Scene.strandSetFlag) s_Scene.strandSetFlag(1); break;
      default: break;
    }
  }
}

// ---- Colour patterns ---------------------------------------------------------------------

void GLOW_Clear() {
  s_ChannelCount = 0;
  // Zeroing leaves every channel inactive, on pattern 0, with no objects.
  std::memset(s_Channels, 0, sizeof s_Channels);
}

// Counts at most 64 entries before the 7 end marker, then clears the channels.
void GLOW_Reset() {
  for (GlowPattern& p : s_Patterns) {
    i32 n = 0;
    while (n < 64 && p.colours[n] != 7) ++n;
    p.colourCount = n;
  }
  GLOW_Clear();
}

// Choosing the current pattern again keeps its time and step. Switching restarts at step 0, and
// switching to 0 puts every object's colour index back to 0.
void GLOW_SetPattern(i32 channel, i32 pattern) {
  if (channel < 0 || channel >= GLOW_CHANNELS) return;
  GlowChannel& c = s_Channels[channel];
  if (c.patternId == pattern) return;
  c.patternId = pattern;
  c.time = 0.0f;
  c.step = 0;
  if (pattern == 0 && s_Scene.setColourIndex)
    for (i32 k = 0; k < c.objectCount; ++k) s_Scene.setColourIndex(c.objects[k], 0);
}

// Fails on a bad channel, a null object or a full channel. The same object may be added twice.
bool GLOW_AddObject(i32 channel, SceneObject* object) {
  if (channel < 0 || channel >= GLOW_CHANNELS || !object) return false;
  GlowChannel& c = s_Channels[channel];
  if (c.objectCount >= GLOW_CHANNEL_OBJECTS) return false;
  c.objects[c.objectCount++] = object;
  c.active = 1;
  if (s_ChannelCount <= channel) s_ChannelCount = channel + 1;
  return true;
}

// Removes every occurrence in every channel by moving the last entry into the gap, so object order
// is not kept. Walking backwards means the moved entry has already been checked. The channel stays
// active.
void GLOW_RemoveObject(SceneObject* object) {
  for (GlowChannel& c : s_Channels)
    for (i32 k = c.objectCount - 1; k >= 0; --k)
      if (c.objects[k] == object) c.objects[k] = c.objects[--c.objectCount];
}

void GLOW_Update() {
  for (i32 ch = 0; ch < s_ChannelCount && ch < GLOW_CHANNELS; ++ch) {
    GlowChannel& c = s_Channels[ch];
    // Patterns 0 and 1 leave the objects alone. Time advances by game seconds, not frame seconds.
    if (!c.active || c.patternId <= 1) continue;
    const GlowPattern* p = FindPattern(c.patternId);
    if (!p || p->colourCount <= 0) continue;
    c.time += g_Time.gameSeconds;
    // A switch resets the channel's time. With the table's next of 0, objects return to index 0
    // and the channel stops updating, because FindPattern has no id 0 and later frames skip
    // patterns at or below 1.
    if (p->switchTime > 0.0f && c.time > p->switchTime) {
      GLOW_SetPattern(ch, p->next);
      p = FindPattern(c.patternId);
      if (!p || p->colourCount <= 0) continue;
    }
    const i32 n = p->colourCount;
    switch (p->stepMode) {
      // Example for pattern 9: period 0.03 with 10 colours at time 0.1 gives step 3, which selects
      // colours[3] = 3.
      case 0: c.step = i32(c.time / p->period) % n; break;
      case 1: c.step = i32((0.5f * std::sin(6.2831853f * c.time / p->period) + 0.5f) * f32(n)) % n; break;
      default: c.step = RAND_Int(0, n) % n; break;
    }
    if (!s_Scene.setColourIndex) continue;
    for (i32 k = 0; k < c.objectCount; ++k) {
      i32 at = c.step;
      // The double modulo keeps negative sums in range; for example, offset -3, step 1 and n 10
      // give index 8.
      if (p->applyMode == 0 && s_Scene.colourOffset) at = ((s_Scene.colourOffset(c.objects[k]) + c.step) % n + n) % n;
      s_Scene.setColourIndex(c.objects[k], p->colours[at]);
    }
  }
}
