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
