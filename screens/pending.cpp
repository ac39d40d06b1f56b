#include "screens/pending.h"

#include "screens/state.h"

// placeholder until the loading screen module lands
void LOADING_Init() {}
// placeholder until the loading screen module lands
void LOADING_Draw(f32) {}
// placeholder until the screen-state module lands
void STATE_Set(StateId, bool, bool) {}
// placeholder until the profile module lands
const char16_t* PLR_CurrentName() { return nullptr; }
// placeholder until the profile module lands
const char16_t* PLR_FolderPath() { return nullptr; }
