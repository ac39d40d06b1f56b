#include "graphics/pending.h"

// placeholder until the particle module lands
i32 PFX_Load(char*, u8*, u32) { return 0; }
// placeholder until the text and language modules land
u16 TXT_NameCharAllowed(u16 c, bool) { return c; }
void TXT_Init() {}
// placeholder until the particle modules land
void PFX_Init() {}
void PFX_Clear() {}
void PFX_Update(f32) {}
void PFX_DrawBillboards() {}
i32 PFX_LoadCID(const char*, const char*) { return 0; }
void PFX_SwapMaterial(i32, i32, i32) {}
void PFX_SetGravityDir(Vec3*) {}
// placeholder until the screen-effects module lands
void FX_Init() {}
void FX_ResetAll() {}
void FX_ResetLevel() {}
void FX_DrawFlashes() {}
void FX_DrawOverlays() {}
void GLOW_Clear() {}
void GLOW_Reset() {}
void GLOW_Update() {}
