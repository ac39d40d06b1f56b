// Placeholders for graphics calls made by lower modules before the graphics modules land.
#pragma once
#include "core/types.h"

// placeholder until the particle module lands
i32 PFX_Load(char* name, u8* data, u32 size);
