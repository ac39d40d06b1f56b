// Placeholders for scene calls made by lower modules before the scene modules land.
#pragma once
#include "core/types.h"

// placeholder until the level image module lands
void LVL_Load(u8* data);
// placeholder until the puppet module lands
i32 PAN_Register(char* name, u8* data);
// placeholder until the puppet module lands
i32 PUP_ContentStub(char* name, u8* data);

struct SceneObject;
// placeholder until the cloth and water module lands
void CLOTH_ClearAll();
// placeholder until the cloth and water module lands
void WATER_InitAlphaTable();
// placeholder until the cloth and water module lands
void CLOTH_FreeAll();
// placeholder until the strand and beam module lands
void BEAM_ClearAll();
// placeholder until the strand and beam module lands
void STRAND_ClearAll();
// placeholder until the strand and beam module lands
void STRAND_Add(SceneObject* owner, f32 widthFactor, f32 length, i32 material, i32 segments);
// placeholder until the strand and beam module lands
void STRAND_SetMaterial(i32 material);
// placeholder until the strand and beam module lands
void STRAND_SetColour(u32 argb);
// placeholder until the strand and beam module lands
void STRAND_SetFlag(u8 taper);
// placeholder until the strand and beam module lands
void STRAND_SetSegments(i32 n);
// placeholder until the script engine module lands
void SCRIPT_Init();
void SCRIPT_Reset();
void SCRIPT_Update();
// placeholder until the scene object module lands
void OBJ_InitLists();
void OBJ_Reset();
void OBJ_RunRoutines(bool all);
void OBJ_RenderAll();
// placeholder until the leech module lands
void LEECH_Init();
void LEECH_UpdateAll(bool high);
// placeholder until the puppet modules land
void PAN_Reset();
void PAN_Clear();
void PUP_UpdateAll();
// placeholder until the level image module lands
void LVL_Reset();
// placeholder until the transform animation module lands
void TRANS_Reset();
void TRANS_UpdateAll();
// placeholder until the cloth, strand and beam modules land
void CLOTH_DrawAll();
void BEAM_DrawAll();
void STRAND_DrawAll();
