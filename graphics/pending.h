// Placeholders for graphics calls made by lower modules before the graphics modules land.
#pragma once
#include "core/types.h"
#include "core/maths.h"

// placeholder until the particle module lands
i32 PFX_Load(char* name, u8* data, u32 size);
// placeholder until the text and language modules land
u16 TXT_NameCharAllowed(u16 c, bool any);
void TXT_Init();
// placeholder until the particle modules land
void PFX_Init();
void PFX_Clear();
void PFX_Update(f32 dt);
void PFX_DrawBillboards();
i32 PFX_LoadCID(const char* cid, const char* slotName);
void PFX_SwapMaterial(i32 slot, i32 oldMaterial, i32 newMaterial);
void PFX_SetGravityDir(Vec3* direction);
// placeholder until the screen-effects module lands
void FX_Init();
void FX_ResetAll();
void FX_ResetLevel();
void FX_DrawFlashes();
void FX_DrawOverlays();
void GLOW_Clear();
void GLOW_Reset();
void GLOW_Update();
