// Strands (ribbons hanging from an object and swinging under gravity) and beams
// (ribbons between two objects), drawn as camera-facing quads into batch materials.
#pragma once
#include "core/maths.h"
#include "core/types.h"

struct SceneObject;

constexpr i32 STRAND_MAX = 50;
constexpr i32 STRAND_POINTS = 20;
constexpr i32 BEAM_MAX = 50;
constexpr i32 BEAM_SCRATCH = 30;

struct Strand {
  u8 active;
  SceneObject* owner;
  f32 widthFactor;
  f32 length;
  u8 taper;
  i32 material;
  i32 segments;
  f32 segmentLength;
  Vec3 points[STRAND_POINTS];
  Vec3 velocities[STRAND_POINTS];
  u32 colour;
};

struct Beam {
  u8 active;
  SceneObject* from;
  SceneObject* to;
  f32 widthFactor, arcFactor;
  i32 material;
  i32 segments;
  i32 colourMode;
  u32 colourA, colourB;
  i32 waveMode;
  f32 wavePeriod, waveAmplitude, waveFrequency;
  f32 phase;
};

void STRAND_ClearAll();
void STRAND_Add(SceneObject* owner, f32 widthFactor, f32 length, i32 material, i32 segments);
void STRAND_SetMaterial(i32 material);
void STRAND_SetColour(u32 argb);
void STRAND_SetFlag(u8 taper);
void STRAND_SetSegments(i32 n);
Vec3 STRAND_SideVector(Vec3 direction, f32 width);
void STRAND_DrawAll();
void STRAND_RemoveOwner(SceneObject* owner);
Strand* STRAND_Get(i32 index);
Strand* STRAND_Current();

void BEAM_ClearAll();
u32 BEAM_LerpColour(u32 a, u32 b, f32 t);
void BEAM_DrawAll();
void BEAM_RemoveObject(SceneObject* object);
// The table (nothing in the game fills it; tests do).
Beam* BEAM_Get(i32 index);
