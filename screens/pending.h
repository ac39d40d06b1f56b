// Placeholders for calls made before their modules land.
#pragma once
#include "core/types.h"

// placeholder until the level editor panel lands
void EDIT_Update();
// placeholder until the how-to-play demonstrations land
void HOWTO_Reset();
void HOWTO_Animate();
void HOWTO_DrawRune(f32 x, f32 y, i32 icon);
