/*
 * Draws the board each frame while only reading GRID_Board. GRID_DrawBoard runs its passes in a
 * fixed order: floor tiles, shadows, walls and border, decals, petrified rows, gem bodies, then
 * frame pieces, runes and move badges. The camera, backdrop and atmosphere are separate calls.
 * Animation phases and a private random stream live in GRID_ViewState. GRID_SetDrawing hands
 * kView's hooks to GRID_Update or removes them.
 */
#include "puzzle/view_board.h"

#include <cmath>
#include <cstdio>

#include "core/config.h"
#include "core/maths.h"
#include "core/random.h"
#include "core/timing.h"
#include "graphics/camera.h"
#include "graphics/font.h"
#include "graphics/particles.h"
#include "graphics/quad.h"
#include "graphics/quad3.h"
#include "graphics/render.h"
#include "graphics/screenfx.h"
#include "graphics/texture.h"
#include "puzzle/grid.h"
#include "puzzle/view_bolt.h"
#include "puzzle/view_edit.h"
#include "puzzle/view_hud.h"

BoardViewState GRID_ViewState = {0, 0, 0, 0, 1};

namespace {
constexpr f32 kTwoPi = 6.2831853f;
constexpr f32 kPi = 3.1415927f;

enum : i32 {
  SLOT_WHITE = 1, SLOT_BACKDROP = 15, SLOT_TILES = 16, SLOT_SURROUND = 17, SLOT_ATMOSPHERE = 18,
  SLOT_FRAME = 35, SLOT_SHADOW = 36, SLOT_RUNEICONS = 37, SLOT_RUNESTONES = 38,
};

void Grey(f32 v, f32 a = 1) { QUAD3_SetColour(v, v, v, a); }

// A world rectangle x0..x1 by y0..y1 (y0 < y1), first corner top-left as seen by the
// board camera (+y up), so it faces the camera.
void Rect(f32 x0, f32 y0, f32 x1, f32 y1, f32 z = 0) { QUAD3_SetRect(x0, y1, x1, y0, z); }

void Cell(f32 x0, f32 y0, f32 x1, f32 y1, f32 uA, f32 vA, f32 uB, f32 vB) {
  Rect(x0, y0, x1, y1);
  QUAD3_SetUV(uA, vA, uB, vB);
  QUAD3_Draw();
}

// Subtracted grey makes a checkerboard: 0.5 on (0,0) and 0.4 on (1,0). floorTiles shares floor's
// row-major index, four UVs per cell.
void DrawFloorCells() {
  const BoardState& b = GRID_Board;
  RND_SetTexture(SLOT_TILES, 0);
  RND_SetBlend(BLEND_SUB);
  for (i32 x = 0; x < b.width; x++) {
    for (i32 y = 0; y < b.height; y++) {
      if (!b.floor[y * b.width + x]) continue;
      Grey((x + y) % 2 == 0 ? 0.5f : 0.4f);
      const f32* t = b.floorTiles[y * b.width + x];
      Cell((f32)x, (f32)y, x + 1.0f, y + 1.0f, t[0], t[1], t[2], t[3]);
    }
  }
  EDIT_DrawBrush();
}

// A strip runs along the row below the shape, one cell per column, and a column runs on its right
// from y−1 to y+h−1; each cell picks a texture quarter by its role. Example: a 2×1 shape at (3,5)
// gets (3,4) and (4,4), then (5,4) as the corner with u 0.5 and (5,5) as the top with u 0.75.
void DrawShadow(const CellRecord& l) {
  f32 sx = l.slideX, sy = l.slideY;
  i32 x = l.x, y = l.y, w = l.w, h = l.h;
  for (i32 cx = x; cx < x + w; cx++) {
    bool first = cx == x;
    Cell(cx + sx, y - 1 + sy, cx + sx + 1, y + sy, first ? 0 : 0.25f, first ? 0.25f : 0, first ? 0.25f : 0.5f,
         first ? 0.5f : 0.25f);
  }
  for (i32 cy = y - 1; cy <= y + h - 1; cy++) {
    f32 u = cy == y - 1 ? 0.5f : cy == y + h - 1 ? 0.75f : 0;
    Cell(x + w + sx, cy + sy, x + w + sx + 1, cy + sy + 1, u, 0, u + 0.25f, 0.25f);
  }
}

// A record whose leader is GRID_NONE casts no shadow here, though DrawBodies draws it. The texture
// is set per shape because a rune shadow changes it.
void DrawShadows() {
  const BoardState& b = GRID_Board;
  RND_SetBlend(BLEND_ALPHA);
  for (i32 i = 0; i < b.poolEnd; i++) {
    const CellRecord& r = b.records[i];
    if (r.type == 0 || r.leader != i) continue;
    if (GRID_CubeTypes[r.type].flags & CF_RUNE) {
      GRID_DrawRune(&r, 1);
      continue;
    }
    RND_SetTexture(SLOT_SHADOW, 0);
    Grey(0.5f);
    DrawShadow(r);
  }
}

void DrawWallsAndBorder() {
  const BoardState& b = GRID_Board;
  RND_SetTexture(SLOT_SURROUND, 0);
  RND_SetBlend(BLEND_OPAQUE);
  QUAD3_SetColour(b.groundR, b.groundG, b.groundB, 1);
  for (i32 x = 0; x < b.width; x++) {
    for (i32 y = 0; y < b.height; y++) {
      if (b.floor[y * b.width + x]) continue;
      const f32* t = b.floorTiles[y * b.width + x];
      Cell((f32)x, (f32)y, x + 1.0f, y + 1.0f, t[0], t[1], t[2], t[3]);
    }
  }
  // The border continues the wall texture: u = x/4, v = -y/4.
  f32 W = (f32)b.width, H = (f32)b.height;
  const f32 rects[4][4] = {{-3, -3, 0, H + 1}, {W, -3, W + 3, H + 1}, {0, H, W, H + 1}, {0, -3, W, 0}};
  // Each rectangle's first corner is top-left, so v runs from -y1/4 to -y0/4; the left strip gets
  // u -0.75..0. Alpha blending is restored afterwards for the decals.
  for (const auto& r : rects) Cell(r[0], r[1], r[2], r[3], r[0] * 0.25f, -r[3] * 0.25f, r[2] * 0.25f, -r[1] * 0.25f);
  RND_SetBlend(BLEND_ALPHA);
}

void DrawDecals() {
  const BoardState& b = GRID_Board;
  for (i32 i = 0; i < b.decalCount; i++) {
    const DecalRecord& d = b.decals[i];
    f32 a = d.a * EDIT_DecalBlink(i);
    GRID_DrawDecal(d.x, d.y, d.halfW, d.halfH, d.slot, d.r, d.g, d.b, a, d.rotation, d.flipped);
  }
}

// A single-frame type scrolls, by the record's phase, a texture that repeats every 4 cells. An
// animated type steps through an n×n atlas: n 4, phase 3, frame 10 gives k 13, which is column 1,
// row 3, added to the record's own UVs.
void DrawBodies() {
  const BoardState& b = GRID_Board;
  RND_SetBlend(BLEND_OPAQUE);
  i32 frame = GRID_State.frameIndex;
  for (i32 i = 0; i < b.poolEnd; i++) {
    const CellRecord& r = b.records[i];
    if (r.type == 0 || (r.leader != i && r.leader != GRID_NONE)) continue;
    const CubeType& t = GRID_CubeTypes[r.type];
    if (!t.textureId || t.textureSlot <= 0) continue;
    f32 x = r.x + r.slideX, y = r.y + r.slideY;
    Rect(x + 0.12f, y + 0.128f, x + r.w - 0.128f, y + r.h - 0.12f);
    if (t.frames <= 1) {
      f32 p = (f32)r.phase;
      QUAD3_SetUV(0.1f * p, 0.2f * p, 0.1f * p + r.w * 0.25f, 0.2f * p + r.h * 0.25f);
      QUAD3_SetColour(b.groundR * 0.5f + 0.3f, b.groundG * 0.5f + 0.3f, b.groundB * 0.5f + 0.3f, 1);
    } else {
      i32 n = t.frames;
      i32 k = (r.phase + frame) % (n * n);
      f32 cu = (k % n) * t.atlasStep, cv = (k / n) * t.atlasStep;
      QUAD3_SetUV(cu + r.uA, cv + r.vA, cu + r.uB, cv + r.vB);
      Grey(0.5f);
    }
    RND_SetTexture(t.textureSlot, 0);
    QUAD3_Draw();
  }
}

// The badge sits near the shape's top-left, moved 0.3 further right for a two-digit count. Its
// second quad reuses the first, enlarged and turned back by twice the phase. The count's board
// point is projected and divided by the display size to give 0..1 screen units.
void DrawBadge(const CellRecord& r) {
  const BoardViewState& v = GRID_ViewState;
  f32 bx = r.x + r.slideX + 0.45f + (r.cmoves > 9 ? 0.3f : 0.0f);
  f32 by = r.y + r.h + r.slideY - 0.6f;
  RND_SetTexture(TEX_Find("TEX_MOVELIMIT"), 0);
  RND_SetBlend(BLEND_SUB);
  Rect(bx - 0.9f, by - 0.9f, bx + 0.9f, by + 0.9f, -0.1f);
  QUAD3_RotateXY(v.badgePhaseB, bx, by);
  QUAD3_SetUV(0, 0, 1, 1);
  Grey(0.2f);
  QUAD3_Draw();
  QUAD3_Scale(1.5f, -1);
  QUAD3_RotateXY(-2 * v.badgePhaseB, bx, by);
  QUAD3_Draw();

  Vec3 p = {r.x + r.slideX + 0.25f, r.y + r.slideY + (r.h - 1) + 0.38f, 0}, s;
  CAM_Project(&p, &s);
  f32 sx = s.x / (f32)g_Display.width, sy = s.y / (f32)g_Display.height;
  TXT_SetBox(sx, sy, sx + 0.2f, sy + 0.2f);
  char text[16];
  // A count of -1 prints as 0. Any count below 1 gets text effect 3, which is reset afterwards so
  // later text is plain.
  std::snprintf(text, sizeof text, "%d", r.cmoves == -1 ? 0 : r.cmoves);
  const CubeType& t = GRID_CubeTypes[r.type];
  TXT_SetColour(t.r * 1.5f + 0.25f, t.g * 1.5f + 0.25f, t.b * 1.5f + 0.25f);
  if (r.cmoves < 1) TXT_SetEffect(3, -1);
  TXT_SetDepth(0.0003f);
  TXT_Print8(text, 0.3f + 0.2f * (0.5f + 0.5f * std::cos(v.badgePhaseA)), 0.9f, 1.0f, 'l');
  TXT_SetEffect(0, 0);
}

// Every live record draws here, not only leaders. Non-rune records draw as a one-cell frame piece,
// taken from a 3×3 atlas, at their own cell.
void DrawRecords() {
  const BoardState& b = GRID_Board;
  for (i32 i = 0; i < b.poolEnd; i++) {
    const CellRecord& r = b.records[i];
    if (r.type == 0) continue;
    if (GRID_CubeTypes[r.type].flags & CF_RUNE) {
      GRID_DrawRune(&r, 0);
    } else {
      RND_SetTexture(SLOT_FRAME, 0);
      RND_SetBlend(BLEND_ALPHA);
      f32 x = r.x + r.slideX, y = r.y + r.slideY;
      QUAD3_SetColour(b.groundR * 0.5f + 0.25f, b.groundG * 0.5f + 0.25f, b.groundB * 0.5f + 0.25f, 1);
      Cell(x, y, x + 1, y + 1, r.frameU, r.frameV, r.frameU + 0.33333f, r.frameV + 0.33333f);
    }
    if (r.cmoves != 0) DrawBadge(r);
  }
}

// Subtracting 2π instead of zeroing keeps the motion continuous; at rate 3 one turn takes about
// 2.09 s.
void AdvancePhase(f32& phase, f32 rate, f32 dt) {
  phase += rate * dt;
  if (phase >= kTwoPi) phase -= kTwoPi;
}

// Hooks of GRID_Update.
void BeforeRules() {
  Vec3 p = {GRID_Input.pointX, GRID_Input.pointY, 0};
  if (!HUD_IsGoalsScreen()) FX_DrawLensFlare(&p, 0.4f, 2.5f);
  HUD_SetCamera();
  CAM_Update();
}

const GridView kView = {&BeforeRules, &GRID_DrawBoard, &GRID_DrawLinks, &HUD_LevelStart};
}  // namespace

// A linear congruential step that wraps mod 2^32. Bits 16..27 give 0..4095, and 0.00024420026 is
// 1/4095, so 4095 yields exactly base+range.
f32 VIEW_RandFloat(f32 base, f32 range) {
  u32& s = GRID_ViewState.randState;
  s = s * 214013u + 2531011u;
  return base + (f32)((s >> 16) & 0xFFF) * range * 0.00024420026f;
}

void GRID_SetDrawing(bool on) { GRID_SetView(on ? &kView : nullptr); }

void GRID_SetBoardCamera() {
  const BoardState& b = GRID_Board;
  f32 e = UTIL_EaseOutCos(GRID_Play.levelFade);
  f32 W = (f32)b.width, H = (f32)b.height;
  // The camera sits over the board's centre at 0.44 of its height, backed off 1.47 heights along
  // -z, and the fade terms move it nearer. For H 10 the base depth is -14.7 before the fade terms.
  g_CameraPose.position = {W * 0.5f, H * 0.44f, -H * 1.47f + 4 * e + 2 * GRID_Play.lightFade};
  g_CameraPose.direction = {0, 0, 1};
  g_CameraPose.up = {0, 1, 0};
}

// Stretches the backdrop between the projected corners (0,H) and (W,0), in 0..1 screen units at
// depth 0.9997.
void GRID_DrawFloor() {
  const BoardState& b = GRID_Board;
  Vec3 a = {0, (f32)b.height, 0}, c = {(f32)b.width, 0, 0}, sa, sc;
  CAM_Project(&a, &sa);
  CAM_Project(&c, &sc);
  // Before the first camera update the projection is not finite.
  if (!std::isfinite(sa.z) || !std::isfinite(sc.z) || sa.z < 0 || sa.z > 1 || !std::isfinite(sa.x) ||
      !std::isfinite(sc.x) || !std::isfinite(sa.y) || !std::isfinite(sc.y))
    return;
  f32 W = (f32)g_Display.width, H = (f32)g_Display.height;
  QUAD_SetRect(sa.x / W, sa.y / H, sc.x / W, sc.y / H);
  RND_SetTexture(SLOT_BACKDROP, 0);
  RND_SetBlend(BLEND_OPAQUE);
  QUAD_SetUV(0, 0, 1, 1);
  QUAD_SetColour(b.skyR, b.skyG, b.skyB, 1);
  QUAD_SetDepth(0.9997f);
  QUAD_Draw();
}

void GRID_DrawAtmosphere() {
  BoardViewState& v = GRID_ViewState;
  f32 dt = GRID_Input.frameSeconds;
  QUAD_SetRect(0, 0, 1, 1);
  RND_SetTexture(SLOT_ATMOSPHERE, 0);
  RND_SetBlend(BLEND_MUL2X);
  // Themes 4 and 5 draw a ripple and then go on to the level-fade dimming. Every other theme draws
  // its own moving quad and returns before that step.
  switch (GRID_Board.theme) {
    case 4:
      v.atmosA += dt * 0.7f;
      if (v.atmosA > kTwoPi) v.atmosA = 0;
      v.atmosB += dt * 0.03f;
      if (v.atmosB > kTwoPi) v.atmosB = 0;
      FX_SetRippleTurn(v.atmosB);
      FX_SetRippleRect(-0.2f, -0.3f, 1.2f, 1.3f);
      FX_DrawRippleQuad(v.atmosA, 0.05f);
      break;
    case 5:
      v.atmosA += dt * 2;
      if (v.atmosA > kTwoPi) v.atmosA = 0;
      FX_SetRippleTurn(0);
      FX_SetRippleRect(0, 0, 1, 1);
      FX_DrawRippleQuad(v.atmosA, 0.03f);
      break;
    default: {
      i32 theme = GRID_Board.theme;
      if (theme == 2) {
        v.atmosA += dt * 0.3f;
        if (v.atmosA > kTwoPi) v.atmosA = 0;
        f32 c = 0.2f * std::cos(v.atmosA);
        // Only the corners with v 1 shift, by up to 0.2 either way, so the texture sways in a
        // shear.
        QUAD_SetUV4(0, 0, 1, 0, c, 1, 1 + c, 1);
      } else if (theme == 3) {
        v.atmosA += dt * 0.01f;
        if (v.atmosA > 1) v.atmosA = 0;
        QUAD_SetUV(-v.atmosA, 0, 1 - v.atmosA, 1);
      } else {
        // atmosA eases toward a new random target in 0..0.1 each frame and insets the texture as a
        // flicker. Meanwhile the UV window circles with radius 0.08 on the game clock.
        v.atmosA += (VIEW_RandFloat(0, 0.1f) - v.atmosA) * std::fmin(1.0f, dt * 5);
        v.atmosA = std::fmin(0.1f, std::fmax(0.0f, v.atmosA));
        f32 t = g_Time.gameClock, a = v.atmosA;
        f32 c = 0.08f * std::cos(t), s = 0.08f * std::sin(t);
        QUAD_SetUV(a + c, a + s, 1 + c - a, 1 + s - a);
      }
      QUAD_SetColour(0.5f, 0.5f, 0.5f, 1);
      QUAD_SetDepth(0.0003f);
      QUAD_Draw();
      return;
    }
  }
  if (GRID_Play.levelFade != 0) {
    // A fade of 0.6, for example, subtracts grey 0.3 from the whole screen.
    f32 g = GRID_Play.levelFade * 0.5f;
    QUAD_SetRect(0, 0, 1, 1);
    RND_SetTexture(SLOT_WHITE, 0);
    RND_SetBlend(BLEND_SUB);
    QUAD_SetUV(0, 0, 1, 1);
    QUAD_SetColour(g, g, g, 1);
    QUAD_SetDepth(0.0003f);
    QUAD_Draw();
  }
}

void GRID_DrawDecal(f32 x, f32 y, f32 hw, f32 hh, i32 slot, f32 r, f32 g, f32 b, f32 a, f32 rotation,
                    i32 flipped) {
  // A decal that got no texture slot would draw white.
  if (slot <= 0) return;
  const BoardState& bd = GRID_Board;
  // Each channel is doubled against the ground colour and capped at 1: r 0.5 on groundR 0.8 gives
  // 0.8, and r 0.9 gives 1.
  QUAD3_SetColour(std::fmin(2 * r * bd.groundR, 1.0f), std::fmin(2 * g * bd.groundG, 1.0f),
                  std::fmin(2 * b * bd.groundB, 1.0f), a);
  if (flipped) QUAD3_SetUV(1, 0, 0, 1);
  else QUAD3_SetUV(0, 0, 1, 1);
  Vec3 n = {0, 1, 0};
  QUAD3_SetNormal(&n);
  // The corners go top-left, top-right, bottom-left, bottom-right with +y up; the quad then turns
  // about the decal's centre.
  Vec3 c0 = {x - hw, y + hh, 0}, c1 = {x + hw, y + hh, 0}, c2 = {x - hw, y - hh, 0}, c3 = {x + hw, y - hh, 0};
  QUAD3_SetCorners(&c0, &c1, &c2, &c3);
  QUAD3_RotateXY(rotation, x, y);
  RND_SetTexture(slot, 0);
  QUAD3_Draw();
}

void GRID_DrawRune(const CellRecord* r, u8 shadowOnly) {
  const CubeType& t = GRID_CubeTypes[r->type];
  f32 X = r->x + r->slideX, Y = r->y + r->slideY;
  RND_SetTexture(SLOT_RUNESTONES, 0);
  RND_SetBlend(BLEND_ALPHA);
  Rect(X, Y, X + 1, Y + 1);
  QUAD3_SetUV(r->frameU, r->frameV, r->frameU + 0.5f, r->frameV + 0.5f);
  // The shadow is the stone drawn black at alpha 0.3, scaled by 1.1 and moved 0.15 right and down.
  if (shadowOnly) {
    QUAD3_SetColour(0, 0, 0, 0.3f);
    QUAD3_Scale(1.1f, -1);
    Vec3 m = {0.15f, -0.15f, 0};
    QUAD3_Move(&m);
    QUAD3_Draw();
    return;
  }
  QUAD3_SetColour(0.8f * t.r, 0.8f * t.g, 0.8f * t.b, 1);
  QUAD3_Draw();
  RND_SetTexture(SLOT_RUNEICONS, 0);
  RND_SetBlend(BLEND_SUB);
  i32 n = t.frames;  // a rune type's icon number
  // Icons sit in a 4×4 atlas: icon 6 is column 2, row 1, so u 0.5 and v 0.25.
  f32 u = (n % 4) * 0.25f, v = (n / 4) * 0.25f;
  QUAD3_SetUV(u, v, u + 0.25f, v + 0.25f);
  Grey(0.3f);
  QUAD3_Scale(0.7f, -1);
  QUAD3_Draw();
  RND_SetBlend(BLEND_ALPHA);
  Vec3 g = {X + 0.3f, Y + 0.8f, 0};
  FX_DrawGlare(&g, 3, 0.7f * t.r, 0.7f * t.g, 0.7f * t.b, VIEW_RandFloat(0.6f, 0.3f), 0);
}

void GRID_ClearEffects() { PFX_FreeInstances(); }

void GRID_DrawBoard() {
  f32 dt = GRID_Input.frameSeconds;
  Vec3 n = {0, 1, 0};
  QUAD3_SetNormal(&n);
  DrawFloorCells();
  DrawShadows();
  DrawWallsAndBorder();
  DrawDecals();
  EDIT_PetrifyRows();
  DrawBodies();
  // The phases advance just before DrawRecords, so the badges use this frame's values.
  AdvancePhase(GRID_ViewState.badgePhaseA, 3, dt);
  AdvancePhase(GRID_ViewState.badgePhaseB, 2, dt);
  DrawRecords();
}
