// Cloth sheets hanging from an object's top edge and water surfaces over a map of wet
// and dry metres: two object types that read their settings from the property text.
#pragma once
#include "core/maths.h"
#include "core/types.h"
#include "graphics/batch.h"

struct SceneObject;

constexpr i32 CLOTH_MAX = 50;
constexpr i32 CLOTH_MAX_SIDE = 64;
constexpr i32 WATER_MAX_METRES = 100;
constexpr i32 WATER_MAX_PER_METRE = 16;
constexpr i32 WATER_MAX_NODES = 65536;
constexpr u32 WATER_COLOUR = 0xFF7F1F7Fu;

struct ClothPoint {
  Vec3 position, previous, velocity;
};

struct ClothSheet {
  ClothPoint* points;
  u32 flags;
  i32 columns, rows;
  f32 u0, v0, du, dv;
  u8 active;
  i32 material;
  f32 spacingAcross, spacingDown;
  f32 gravity, damping;
  Vec3 direction;
};

struct WaterNode {
  u8 wet;
  f32 height, velocity;
  WorldVertex vertex;
};

struct WaterSurface {
  i32 across, down;
  f32 metresX, metresY;
  i32 count;
  f32 spacing;
  u32 alpha;
  i32 perMetre;
  i32 material;
  WaterNode* nodes;
};

void CLOTH_ClearAll();
void CLOTH_FreeAll();
i32 CLOTH_Create(SceneObject* self);
void CLOTH_DrawAll();
void CLOTH_Simulate(ClothSheet* sheet);
ClothSheet* CLOTH_Get(i32 index);

void WATER_InitAlphaTable();
u32 WATER_Alpha(i32 index);  // -256..255
i32 WATER_Create(SceneObject* self);
void WATER_Step(SceneObject* object);
