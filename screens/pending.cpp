#include "screens/pending.h"

// placeholder until the loading screen module lands
void LOADING_Init() {}
// placeholder until the loading screen module lands
void LOADING_Draw(f32) {}
// placeholder until the profile module lands
const char16_t* PLR_CurrentName() { return nullptr; }
// placeholder until the profile module lands
const char16_t* PLR_FolderPath() { return nullptr; }
