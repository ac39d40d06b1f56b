// Placeholders for screen calls made before the screen modules land.
#pragma once
#include "core/types.h"

// placeholder until the main menu and options module lands
void STATE_MainMenu(i32 phase, f32 fade);
void STATE_Options(i32 phase, f32 fade);
void POINTER_Draw(bool force2D);
// placeholder until the profile pages module lands
bool PLR_ProfilePages();
// placeholder until the MP3 options module lands
void STATE_Mp3Options(i32 phase, f32 fade);
// placeholder until the toggle codes module lands
void CODES_Load();
void CODES_Update();
// placeholder until the splash module lands
bool SPLASH_Run();
void LOADING_Init();
void LOADING_Draw(f32 progress);
// placeholder until the pause and tips overlays land
void STATE_PauseOverlay();
void TIPS_Overlay();
// placeholder until the level editor panel lands
void EDIT_Update();
// placeholder until the how-to-play demonstrations land
void HOWTO_Reset();
void HOWTO_Animate();
void HOWTO_DrawRune(f32 x, f32 y, i32 icon);
