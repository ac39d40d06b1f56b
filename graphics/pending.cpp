#include "graphics/pending.h"

// placeholder until the device module lands
void DEV_ToWindowed() {}
// placeholder until the device module lands
char CardName[512] = "No Card Found";

// placeholder until the texture module lands
i32 TEX_Load(char*, u8*, u32) { return 0; }
// placeholder until the texture module lands
i32 TEX_CreateFromMemory(i32, u8*, u32) { return 0; }
// placeholder until the texture module lands
void TEX_Release(i32) {}
// placeholder until the texture module lands
void TEX_SetName(i32, char*) {}
// placeholder until the texture module lands
bool TEX_SlotHolds(i32, const char*) { return false; }

// placeholder until the material module lands
i32 MTL_Load(char*, char*) { return 0; }
// placeholder until the material module lands
void MTL_ParseAll() {}
// placeholder until the material module lands
void MTL_LogAll() {}

// placeholder until the particle module lands
i32 PFX_Load(char*, u8*, u32) { return 0; }

// placeholder until the mesh module lands
i32 MESH_Load(char*, u8*, u32) { return 0; }
