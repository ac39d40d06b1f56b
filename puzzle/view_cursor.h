// The beetle cursor: eases after the pointer's board point, turns, swings its legs,
// flaps its wings, casts a shadow and carries a glow of the pointed shape's colour.
#pragma once
#include "core/maths.h"
#include "core/types.h"

struct CursorState {
  Vec3 position, previous;
  f32 velocityX, velocityY;
  f32 heading;
  Vec3 forward, side;
  f32 flapPeriod;
  f32 wingPhase;
  f32 swingMinus, swingPlus;
  f32 size;
  f32 glowR, glowG, glowB;
  Vec3 partCentre, partA, partB;
};
extern CursorState CURSOR_State;

// One drawn part: its place and extents along the part axes, and its texture rectangle.
struct CursorPart {
  u8 billboard;    // 0 placed part, 1 billboard at the position, 2 billboard at a placed point
  f32 a, b;        // place offsets along F and U, in sizes (billboard 2: world units)
  f32 angleScale;  // angle = angleScale * pi * swing + angleAdd (wings: +-W)
  i32 angleFrom;   // 0 none, 1 swing minus, 2 swing plus, 3 -W, 4 +W
  f32 angleAdd;
  f32 e0, e1, e2, e3;  // extents (billboard: half sizes in e0, e1)
  u8 turnedUV;
  f32 u0, v0, u1, v1;
};
extern const CursorPart CURSOR_Parts[13];

void CURSOR_Reset();
void CURSOR_Draw();
void CURSOR_PlacePart(const Vec3* origin, const Vec3* a0, const Vec3* b0, f32 a, f32 b, f32 angle);
void CURSOR_DrawGlow();
