#include "scene/pending.h"

// placeholder until the level image module lands
void LVL_Load(u8*) {}
// placeholder until the puppet module lands
i32 PAN_Register(char*, u8*) { return 0; }
// placeholder until the puppet module lands
i32 PUP_ContentStub(char*, u8*) { return 0; }

// placeholder until the cloth and water module lands
void CLOTH_ClearAll() {}
// placeholder until the cloth and water module lands
void WATER_InitAlphaTable() {}
// placeholder until the cloth and water module lands
void CLOTH_FreeAll() {}
// placeholder until the strand and beam module lands
void BEAM_ClearAll() {}
// placeholder until the strand and beam module lands
void STRAND_ClearAll() {}
// placeholder until the strand and beam module lands
void STRAND_Add(SceneObject*, f32, f32, i32, i32) {}
// placeholder until the strand and beam module lands
void STRAND_SetMaterial(i32) {}
// placeholder until the strand and beam module lands
void STRAND_SetColour(u32) {}
// placeholder until the strand and beam module lands
void STRAND_SetFlag(u8) {}
// placeholder until the strand and beam module lands
void STRAND_SetSegments(i32) {}
// placeholder until the script engine module lands
void SCRIPT_Init() {}
void SCRIPT_Reset() {}
void SCRIPT_Update() {}
// placeholder until the scene object module lands
void OBJ_InitLists() {}
void OBJ_Reset() {}
void OBJ_RunRoutines(bool) {}
void OBJ_RenderAll() {}
// placeholder until the leech module lands
void LEECH_Init() {}
void LEECH_UpdateAll(bool) {}
// placeholder until the puppet modules land
void PAN_Reset() {}
void PAN_Clear() {}
void PUP_UpdateAll() {}
// placeholder until the level image module lands
void LVL_Reset() {}
// placeholder until the transform animation module lands
void TRANS_Reset() {}
void TRANS_UpdateAll() {}
// placeholder until the cloth, strand and beam modules land
void CLOTH_DrawAll() {}
void BEAM_DrawAll() {}
void STRAND_DrawAll() {}
