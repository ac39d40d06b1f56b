#include "screens/pending.h"

// placeholder until the level editor panel lands
void EDIT_Update() {}
// placeholder until the how-to-play demonstrations land
void HOWTO_Reset() {}
void HOWTO_Animate() {}
void HOWTO_DrawRune(f32, f32, i32) {}
