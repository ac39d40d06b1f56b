// Lightning ribbons: a run of points turned into a camera-facing strip of quads in
// a normal-batch material; the board's links between locked gems and the drag beam.
#pragma once
#include "core/maths.h"
#include "core/types.h"
#include "puzzle/grid.h"

class Material;

struct BoltSettings {
  f32 width;
  i32 textureMode;
  Material* material;
  f32 segmentLength;
  f32 waveAmplitude, waveCount, wavePhase;
  Vec3 waveDirection;
  f32 jitterAmplitude;
  u8 flat;
};

struct BoltStrip {
  i32 pointCount;
  i32 uvTotal;  // N, 0 = not given
  i32 quadIndex;
  Vec3 q, r, sQ, sR;
  f32 lastWidth;
};

extern BoltSettings BOLT_Settings;
extern BoltStrip BOLT_Strip;
extern f32 GRID_CrackleTimer;

enum { BOLT_MIN_SEGMENTS = 4, BOLT_MAX_SEGMENTS = 256 };

void BOLT_SetColour(f32 r, f32 g, f32 b);
void BOLT_SetWidth(f32 width);
void BOLT_SetMaterial(i32 material, i32 textureMode);
void BOLT_ResetWave();
void BOLT_SetWave(f32 amplitude, f32 count, f32 phase, const Vec3* direction);
void BOLT_SetJitter(f32 amplitude, u8 flat);
void BOLT_SetSegmentLength(f32 length);
void BOLT_AddPoint(const Vec3* point, f32 width, u8 last);
void BOLT_End();
void BOLT_Draw(const Vec3* start, const Vec3* end, u8 taper);
// Segments of a bolt of this length: length / segment length, clamped to 4..256.
i32 BOLT_Segments(f32 length, f32 segmentLength);

void GRID_DrawLinks(i32 single, const LinkPair* pairs, i32 count, f32 alpha);
void GRID_DrawDragBeam(f32* r, f32* g, f32* b);
