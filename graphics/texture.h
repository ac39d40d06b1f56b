// The texture table: 256 named slots; a texture is always referred to by its slot
// number, and slot 0 means none (bound as "TEX_FX_WHITE").
#pragma once
#include "core/types.h"

class D3dTexture;

constexpr i32 TEX_MAX = 256;
constexpr i32 TEX_NAME_SIZE = 32;
constexpr i32 TEX_FIRST_TEMP = 14;   // "TEX_T_00" .. "TEX_T_19"
constexpr i32 TEX_TEMP_COUNT = 20;
constexpr i32 TEX_FIRST_FREE = 34;   // rows from here on are cleared by TEX_Reset

struct TextureSlot {
  char name[TEX_NAME_SIZE];  // content id; empty = row free
  D3dTexture* texture;       // null until created
  u8 hasAlpha;               // 1 unless the file's own format is 24-bit RGB or DXT1
  f32 width;                 // of the image file, in pixels
  f32 height;
};

void TEX_Reset();
i32 TEX_Find(const char* name);
i32 TEX_Load(const char* name, const u8* data, u32 size);
i32 TEX_CreateFromMemory(i32 slot, const u8* data, u32 size);
void TEX_Release(i32 slot);
void TEX_SetName(i32 slot, const char* name);
void TEX_ReleaseAll();

// The row has a texture and carries `name`, compared without regard to case.
bool TEX_SlotHolds(i32 slot, const char* name);
// Read access to a row (null outside 0..255) and its device texture.
const TextureSlot* TEX_Get(i32 slot);
D3dTexture* TEX_GetTexture(i32 slot);
