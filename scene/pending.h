// Placeholders for scene calls made by lower modules before the scene modules land.
#pragma once
#include "core/types.h"

// placeholder until the level image module lands
void LVL_Load(u8* data);
// placeholder until the puppet module lands
i32 PAN_Register(char* name, u8* data);
// placeholder until the puppet module lands
i32 PUP_ContentStub(char* name, u8* data);
