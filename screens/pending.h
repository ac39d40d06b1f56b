// Placeholders for screen calls made by lower modules before the screen modules land.
#pragma once
#include "core/types.h"

// placeholder until the loading screen module lands
void LOADING_Init();
// placeholder until the loading screen module lands
void LOADING_Draw(f32 progress);
