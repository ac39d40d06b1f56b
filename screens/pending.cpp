#include "screens/pending.h"

// placeholder until the main menu and options module lands
void STATE_MainMenu(i32, f32) {}
void STATE_Options(i32, f32) {}
void POINTER_Draw(bool) {}
// placeholder until the profile pages module lands
bool PLR_ProfilePages() { return false; }
// placeholder until the MP3 options module lands
void STATE_Mp3Options(i32, f32) {}
// placeholder until the toggle codes module lands
void CODES_Load() {}
void CODES_Update() {}
// placeholder until the splash module lands
bool SPLASH_Run() { return true; }
void LOADING_Init() {}
void LOADING_Draw(f32) {}
// placeholder until the pause and tips overlays land
void STATE_PauseOverlay() {}
void TIPS_Overlay() {}
// placeholder until the level editor panel lands
void EDIT_Update() {}
// placeholder until the how-to-play demonstrations land
void HOWTO_Reset() {}
void HOWTO_Animate() {}
void HOWTO_DrawRune(f32, f32, i32) {}
