#include "screens/pending.h"

// placeholder until the loading screen module lands
void LOADING_Init() {}
// placeholder until the loading screen module lands
void LOADING_Draw(f32) {}
