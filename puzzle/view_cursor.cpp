/*
 * Draws the pointer as a winged creature of thirteen textured quads plus a glow. Each frame
 * CURSOR_Draw eases the position toward the HUD's board mouse. It derives heading, wing flap and
 * leg swing from the mouse and the cursor's own velocity, then places each CURSOR_Parts entry
 * around the position using the turned forward and side axes. CURSOR_PlacePart writes partCentre,
 * partA and partB, which the caller reads right after. State carries over frames in CURSOR_State,
 * and nothing draws in the editor.
 */
#include "puzzle/view_cursor.h"

#include <cmath>

#include "core/input.h"
#include "core/random.h"
#include "graphics/quad3.h"
#include "graphics/render.h"
#include "puzzle/board.h"
#include "puzzle/grid.h"
#include "puzzle/view_hud.h"

namespace {
constexpr f32 kPi = 3.1415927f;
constexpr f32 kTwoPi = 6.2831853f;
constexpr i32 SLOT_CURSOR = 40, SLOT_GLARE = 2;

// x += (target - x) * k * dt, never past the target however long the frame.
void Ease(f32& x, f32 target, f32 k, f32 dt) { x += (target - x) * std::fmin(1.0f, k * dt); }
f32 Clamp(f32 v, f32 lo, f32 hi) { return v < lo ? lo : v > hi ? hi : v; }
}  // namespace

// The cursor starts at y 30, so it flies in from there once easing begins.
CursorState CURSOR_State = {{0, 30, 0}, {0, 30, 0}, 0, 0, 0, {1, 0, 0}, {0, -1, 0}, 0.3f, 0, 0, 0, 0.25f, 0, 0, 0,
                            {0, 0, 0}, {1, 0, 0}, {0, -1, 0}};

// s-relative geometry of each part, in drawing order.
const CursorPart CURSOR_Parts[13] = {
    {1, 0, 0, 0, 0, 0, 2, 2, 0, 0, 0, 0, 0.625f, 0.375f, 1.0f},                     // shadow
    {0, -0.9f, 0.8f, 1, 1, 0, -0.6f, -0.6f, 0.6f, 1.2f, 0, 0.25f, 0, 0.375f, 0.2f},  // rear leg -F
    {0, 0.9f, 0.8f, 1, 2, 0, -0.6f, -0.6f, 0.6f, 1.2f, 0, 0.375f, 0, 0.25f, 0.2f},   // rear leg +F
    {0, -0.9f, -0.2f, 1.2f, 1, 0.2f, -0.6f, -0.6f, 0.6f, 1.2f, 0, 0.375f, 0, 0.5f, 0.2f},
    {0, 0.9f, -0.2f, 1.2f, 2, -0.2f, -0.6f, -0.6f, 0.6f, 1.2f, 0, 0.5f, 0, 0.375f, 0.2f},
    {0, -0.9f, -0.9f, 1, 1, 2.3f, -0.6f, -0.6f, 0.6f, 1.2f, 0, 0.5f, 0, 0.625f, 0.2f},
    {0, 0.9f, -0.9f, 1, 2, -2.3f, -0.6f, -0.6f, 0.6f, 1.2f, 0, 0.625f, 0, 0.5f, 0.2f},
    {0, -0.3f, -1.6f, 0.5f, 1, 2.2f, -0.6f, -0.6f, 0.6f, 1.2f, 0, 0.625f, 0, 0.75f, 0.2f},  // feelers
    {0, 0.3f, -1.6f, 0.5f, 2, -2.2f, -0.6f, -0.6f, 0.6f, 1.2f, 0, 0.75f, 0, 0.625f, 0.2f},
    {1, 0, 0, 0, 0, 0, 1, 1.5f, 0, 0, 0, 0, 0, 0.25f, 0.375f},                          // body
    {0, 0, 0, 0, 3, 0, -1.1f, -4.4f, 1.1f, 0, 1, 0.75f, 0.25f, 0.25f, 0.5f},             // wing -W
    {0, 0, 0, 0, 4, 0, -1.1f, -4.4f, 1.1f, 0, 1, 0.75f, 0.5f, 0.25f, 0.25f},             // wing +W
    {2, 0, 0.1f, 0, 0, 0, 0.88f, 0.88f, 0, 0, 0, 0, 0.375f, 0.25f, 0.625f},              // cap
};

void CURSOR_Reset() {
  CursorState& c = CURSOR_State;
  c.position = {0, 30, 0};
  c.heading = 0;
  c.glowR = c.glowG = c.glowB = 0;
  c.flapPeriod = 0.3f;
}

// The centre is o + a·a0 + b·b0, and both axes turn by angle within their plane; at angle 0 they
// stay a0 and b0.
void CURSOR_PlacePart(const Vec3* o, const Vec3* a0, const Vec3* b0, f32 a, f32 b, f32 angle) {
  CursorState& c = CURSOR_State;
  c.partCentre = {o->x + a * a0->x + b * b0->x, o->y + a * a0->y + b * b0->y, o->z + a * a0->z + b * b0->z};
  f32 co = std::cos(angle), si = std::sin(angle);
  c.partA = {co * a0->x + si * b0->x, co * a0->y + si * b0->y, co * a0->z + si * b0->z};
  c.partB = {-si * a0->x + co * b0->x, -si * a0->y + co * b0->y, -si * a0->z + co * b0->z};
}

void CURSOR_Draw() {
  if (GRID_Play.editorFlag) return;
  CursorState& c = CURSOR_State;
  const HudState& h = HUD_State;
  f32 dt = GRID_Input.frameSeconds, f = GRID_Play.levelFade;
  c.size = h.cursorSize > 0 ? h.cursorSize : 0.25f;
  f32 s = c.size;
  if (!h.restartRequested && !GRID_Play.leave) {
    // At rate 10 and 60 fps, the cursor closes a sixth of the gap each frame.
    Ease(c.position.x, h.boardMouseX, 10, dt);
    Ease(c.position.y, h.boardMouseY, 10, dt);
  } else {
    // On restart or leave, it drifts left and up in proportion to the level fade.
    c.position.x -= 10 * f * dt;
    c.position.y += 20 * f * dt;
  }
  c.position.z = -2 * UTIL_EaseCos(f);
  c.forward = {1, 0, 0};
  c.side = {0, -1, 0};
  // The heading aims 0.6 rad per unit of mouse x away from 0.5, plus a lean of up to ±0.5 rad from
  // horizontal velocity.
  f32 target = (g_Mouse.x - 0.5f) * 0.6f + Clamp(0.04f * c.velocityX, -0.5f, 0.5f);
  Ease(c.heading, target, 3.3333333f, dt);
  f32 co = std::cos(c.heading), si = std::sin(c.heading);
  // (1, 0, 0) and (0, -1, 0) turned by the heading in their plane.
  Vec3 F = {co, -si, 0}, U = {-si, -co, 0};
  c.forward = F;
  c.side = U;
  // A zero-length frame keeps the last velocity rather than dividing by zero.
  if (dt != 0) {
    c.velocityX = (c.position.x - c.previous.x) / dt;
    c.velocityY = (c.position.y - c.previous.y) / dt;
  }
  c.previous = c.position;

  RND_SetBlend(BLEND_ALPHA);
  RND_SetTexture(SLOT_CURSOR, 0);
  QUAD3_SetColour(0.5f, 0.5f, 0.5f, 1);
  Vec3 n = {0, 0, 1};
  QUAD3_SetNormal(&n);

  bool grabbed = GRID_State.grabbedShape != GRID_NONE;
  // Flaps quicken while a shape is grabbed: the phase advances dt/period radians, about 33 per
  // second at period 0.03 and 50 at 0.02. The wing angle W then swings between 0.2π and 0.7π.
  Ease(c.flapPeriod, grabbed ? 0.02f : 0.03f, 5, dt);
  if (c.flapPeriod > 0) c.wingPhase += dt / c.flapPeriod;
  while (c.wingPhase > kTwoPi) c.wingPhase -= kTwoPi;
  f32 W = (0.25f * std::cos(c.wingPhase) + 0.45f) * kPi;
  // Vertical velocity sets p and horizontal velocity sets q. The two leg sets swing by q+p and
  // q−p, so sideways motion turns both the same way while p spreads them apart.
  f32 p = 0.2f + Clamp(-0.1f * c.velocityY, -0.15f, 0.2f);
  f32 q = Clamp(0.1f * c.velocityX, -0.3f, 0.3f);
  Ease(c.swingMinus, q + p, 2.5f, dt);
  Ease(c.swingPlus, q - p, 2.5f, dt);

  for (const CursorPart& part : CURSOR_Parts) {
    f32 angle = part.angleAdd;
    switch (part.angleFrom) {
      case 1: angle += part.angleScale * kPi * c.swingMinus; break;
      case 2: angle += part.angleScale * kPi * c.swingPlus; break;
      // Wing parts replace angleAdd with ±W.
      case 3: angle = -W; break;
      case 4: angle = W; break;
      default: break;
    }
    if (part.turnedUV) QUAD3_SetUVRotated(part.u0, part.v0, part.u1, part.v1);
    else QUAD3_SetUV(part.u0, part.v0, part.u1, part.v1);
    if (part.billboard == 1) {
      QUAD3_Billboard(c.position, F, U, part.e0 * s, part.e1 * s);
      if (part.e0 == 2) {  // the shadow falls down and to the right
        Vec3 m = {0.75f * s, -0.75f * s, 0};
        QUAD3_Move(&m);
      }
    } else if (part.billboard == 2) {
      CURSOR_PlacePart(&c.position, &F, &U, part.a, part.b, 0);
      QUAD3_Billboard(c.partCentre, c.partA, c.partB, part.e0 * s, part.e1 * s);
    } else {
      CURSOR_PlacePart(&c.position, &F, &U, part.a * s, part.b * s, angle);
      QUAD3_FromAxes(c.partCentre, c.partA, c.partB, part.e0 * s, part.e1 * s, part.e2 * s, part.e3 * s);
    }
    QUAD3_Draw();
  }
  // The glow is drawn last, over the body.
  CURSOR_DrawGlow();
}

// The glow colour eases toward the HUD's target and is also the drag beam's colour. The additive
// quad is 1.4 sizes wide, offset 0.1 along the side axis, and uses the glare texture from UV
// 0.5,0.5 to 1,1.
void CURSOR_DrawGlow() {
  CursorState& c = CURSOR_State;
  const f32* t = HUD_State.cursorGlowTarget;
  f32 dt = GRID_Input.frameSeconds;
  Ease(c.glowR, t[0], 2.5f, dt);
  Ease(c.glowG, t[1], 2.5f, dt);
  Ease(c.glowB, t[2], 2.5f, dt);
  RND_SetBlend(BLEND_ADD);
  RND_SetTexture(SLOT_GLARE, 0);
  CURSOR_PlacePart(&c.position, &c.forward, &c.side, 0, 0.1f, 0);
  QUAD3_SetColour(c.glowR, c.glowG, c.glowB, 1);
  QUAD3_Billboard(c.partCentre, c.partA, c.partB, 1.4f * c.size, 1.4f * c.size);
  QUAD3_SetUV(0.5f, 0.5f, 1, 1);
  QUAD3_Draw();
}
