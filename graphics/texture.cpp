// The texture table and its loads from image files in memory.
#include "graphics/texture.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/error.h"
#include "graphics/device.h"
#include "graphics/render.h"
#include "platform/d3d/d3dx.h"

namespace {

// The row index is a texture's number everywhere. Static storage starts zeroed, so every row
// without a name is free for TEX_Load.
TextureSlot s_slots[TEX_MAX];

// Names of rows 0 to 13, in slot order. Row 0 is never returned by TEX_Find or TEX_Load, whose
// scans start at 1.
const char* const kFixedNames[TEX_FIRST_TEMP] = {
    "TEX_NULL",     "TEX_FX_WHITE",  "TEX_FX_GLARE",   "TEX_FX_LENS",      "TEX_FX_THRUST",
    "TEX_ARROWON",  "TEX_ARROWOFF",  "TEX_BAR",        "TEX_BUTTON",       "TEX_CHECKBOX",
    "TEX_FONT_GAME", "TEX_FONT_GAMEEX", "TEX_FONT_ARIAL", "TEX_FONT_ARIALEX",
};

// snprintf keeps at most 31 characters and always terminates the row's name. A null source gives
// an empty name.
void CopyName(char* dst, const char* src) {
  std::snprintf(dst, TEX_NAME_SIZE, "%s", src ? src : "");
}

// Drops the device pointer without calling Release; TEX_ReleaseAll releases every row before it
// clears any.
void ClearRow(i32 slot) {
  std::memset(&s_slots[slot], 0, sizeof s_slots[slot]);
}

// Rows 0..33 carry their names from the start.
bool NameFixedRows() {
  for (i32 i = 0; i < TEX_FIRST_TEMP; ++i) CopyName(s_slots[i].name, kFixedNames[i]);
  for (i32 i = 0; i < TEX_TEMP_COUNT; ++i)
    std::snprintf(s_slots[TEX_FIRST_TEMP + i].name, TEX_NAME_SIZE, "TEX_T_%02d", i);
  return true;
}
// Runs during static initialisation, before main, so rows 0 to 33 carry names. TEX_Reset and
// TEX_ReleaseAll leave those names alone.
const bool s_named = NameFixedRows();

}  // namespace

void TEX_Reset() {
  for (i32 i = 0; i < TEX_MAX; ++i) {
    s_slots[i].texture = nullptr;
    if (i >= TEX_FIRST_FREE) ClearRow(i);
  }
}

// Exact, case-sensitive match over rows 1 to 255, whether or not the row holds a texture. Names of
// 32 or more characters never match.
i32 TEX_Find(const char* name) {
  if (!name) return 0;
  for (i32 i = 1; i < TEX_MAX; ++i)
    if (std::strncmp(s_slots[i].name, name, TEX_NAME_SIZE) == 0 && std::strlen(name) < TEX_NAME_SIZE)
      return i;
  return 0;
}

// The scan stops at whichever comes first: a free row, or a row whose name matches in 31
// characters. Example: a 40-character name is stored cut to 31, so loading it again reaches the
// same row and, with its texture already made, returns it without decoding.
i32 TEX_Load(const char* name, const u8* data, u32 size) {
  if (!name) name = "";
  i32 slot = 0;
  for (i32 i = 1; i < TEX_MAX; ++i) {
    if (!s_slots[i].name[0]) {
      slot = i;
      CopyName(s_slots[i].name, name);
      break;
    }
    if (std::strncmp(s_slots[i].name, name, TEX_NAME_SIZE - 1) == 0) {
      slot = i;
      break;
    }
  }
  // All 255 rows are named and none matches. If ERROR_Fatal returns, the load reports 0.
  if (!slot) {
    ERROR_Fatal("Reached Max Textures : DT0");
    return 0;
  }
  return TEX_CreateFromMemory(slot, data, size);
}

i32 TEX_CreateFromMemory(i32 slot, const u8* data, u32 size) {
  if (slot == 0) return 0;
  if (slot < 0 || slot >= TEX_MAX) {
    ERROR_Fatal("Reached Max Textures : DT0");
    return 0;
  }
  TextureSlot& row = s_slots[slot];
  // An existing texture is kept and the new data is ignored.
  if (row.texture) return slot;
  D3dImageInfo info;
  HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(
      DEV_Device(), data, size, D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
      D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, 0, &info, nullptr, &row.texture);
  // The row keeps its name with no texture, so a later TEX_Load of that name reaches it and tries
  // again.
  if (D3D_Failed(hr) || !row.texture) {
    row.texture = nullptr;
    ERROR_Fatal("CreateFromFileInMemory : DT%d", (int)hr);
    return 0;
  }
  RND_InvalidateTexture(slot);
  // Example: a 24-bit RGB file or a DXT1 file gives 0; a file of any other format gives 1.
  row.hasAlpha = info.format != D3DFMT_R8G8B8 && info.format != D3DFMT_DXT1;
  row.width = (f32)info.width;
  row.height = (f32)info.height;
  return slot;
}

// The name stays, so the row stays claimed and TEX_Find still returns it.
void TEX_Release(i32 slot) {
  if (slot < 0 || slot >= TEX_MAX) return;
  TextureSlot& row = s_slots[slot];
  if (row.texture) {
    row.texture->Release();  // the device drops it from any stage that holds it
    row.texture = nullptr;
  }
  RND_InvalidateTexture(slot);  // the next bind of this slot reaches the device
}

void TEX_SetName(i32 slot, const char* name) {
  if (slot < 0 || slot >= TEX_MAX) return;
  CopyName(s_slots[slot].name, name);
}

void TEX_ReleaseAll() {
  for (i32 i = 0; i < TEX_MAX; ++i) TEX_Release(i);
  for (i32 i = TEX_FIRST_FREE; i < TEX_MAX; ++i) ClearRow(i);
}

const TextureSlot* TEX_Get(i32 slot) {
  return slot >= 0 && slot < TEX_MAX ? &s_slots[slot] : nullptr;
}

D3dTexture* TEX_GetTexture(i32 slot) {
  return slot >= 0 && slot < TEX_MAX ? s_slots[slot].texture : nullptr;
}

// Compares without regard to case, unlike TEX_Find and TEX_Load.
bool TEX_SlotHolds(i32 slot, const char* name) {
  return slot >= 0 && slot < TEX_MAX && name && s_slots[slot].texture &&
         strcasecmp(s_slots[slot].name, name) == 0;
}
