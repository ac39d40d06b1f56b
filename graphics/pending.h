// Placeholders for graphics calls made by lower modules before the graphics modules land.
#pragma once
#include "core/types.h"

// placeholder until the device module lands
void DEV_ToWindowed();
// placeholder until the device module lands: the adapter's description for reports
extern char CardName[512];

// placeholder until the texture module lands
i32 TEX_Load(char* name, u8* data, u32 size);
// placeholder until the texture module lands
i32 TEX_CreateFromMemory(i32 slot, u8* data, u32 size);
// placeholder until the texture module lands
void TEX_Release(i32 slot);
// placeholder until the texture module lands
void TEX_SetName(i32 slot, char* name);
// placeholder until the texture module lands: the slot has a texture and its name is
// `name` without regard to case
bool TEX_SlotHolds(i32 slot, const char* name);

// placeholder until the material module lands
i32 MTL_Load(char* id, char* text);
// placeholder until the material module lands
void MTL_ParseAll();
// placeholder until the material module lands
void MTL_LogAll();

// placeholder until the particle module lands
i32 PFX_Load(char* name, u8* data, u32 size);

// placeholder until the mesh module lands
i32 MESH_Load(char* name, u8* image, u32 size);
