// Level images: LVL content parsed into native entity records, kept in a table of 20;
// entity lookup by global number in the current level (none unless one is chosen).
#pragma once
#include "core/maths.h"
#include "core/types.h"

constexpr i32 LVL_MAX_IMAGES = 20;
constexpr i32 LVL_KINDS = 6;  // kinds 0..4 and the 152-byte records (5)

struct LevelEntity {
  char name[32];
  u32 flags;
  i32 level;
  Vec3 position, dir, up, scale;
  const char* text;  // null none
  i32 kind;
  bool hasUV;        // the 152-byte records carry a texture rectangle
  f32 uv[4];
  i32 firstPoint, pointCount;  // kind 2: its points in the image's point list
};

struct LevelImage;

// Parses a block into a new image; null (and *why) when it breaks the format.
LevelImage* LVL_Parse(const u8* data, u32 size, const char** why);
void LVL_FreeImage(LevelImage* image);
void LVL_Load(const u8* data, u32 size);
void LVL_Reset();
// The current level for entity lookups: an index of the table, -1 none.
void LVL_SetCurrent(i32 index);
LevelEntity* LVL_GetEntity(i32 number, i32* kind);
i32 LVL_Count();
LevelImage* LVL_Image(i32 index);
i32 LVL_EntityCount(const LevelImage* image, i32 kind);
LevelEntity* LVL_Entity(LevelImage* image, i32 kind, i32 index);
const char* LVL_Text(const LevelImage* image);
const Vec3* LVL_Point(const LevelImage* image, i32 index);
// The level number an object's entity counts as (0 without one).
inline i32 LVL_LevelOf(const LevelEntity* e) { return e ? e->level : 0; }
