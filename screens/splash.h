// The start-up splash and the loading screen: frame loops of their own that run
// inside the game start-up, before the screen states.
#pragma once
#include "core/types.h"

// False when a close request stopped it.
bool SPLASH_Run();
// One frame of the logo; true once its clock is past five seconds.
bool SPLASH_DrawLogo();
void LOADING_Init();
// One complete frame of the loading screen; progress is clamped to 0..1.
void LOADING_Draw(f32 progress);
// Input made during the splash and the loading bar does not reach the first screen.
void SPLASH_ForgetInput();
f32 SPLASH_LogoClock();
