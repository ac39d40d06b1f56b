// Placeholders for screen calls made by lower modules before the screen modules land.
#pragma once
#include "core/types.h"

// placeholder until the loading screen module lands
void LOADING_Init();
// placeholder until the loading screen module lands
void LOADING_Draw(f32 progress);
// placeholder until the profile module lands: the current profile's name, null when none
const char16_t* PLR_CurrentName();
// placeholder until the profile module lands: the profile folder ("Players" in the data folder)
const char16_t* PLR_FolderPath();
