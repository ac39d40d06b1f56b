// Placeholders for audio calls made by lower modules before the audio modules land.
#pragma once
#include "core/types.h"

// placeholder until the sample bank module lands
i32 SND_Load(char* cid, u8* data, u32 size);
