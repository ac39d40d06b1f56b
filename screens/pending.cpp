#include "screens/pending.h"

// placeholder until the loading screen module lands
void LOADING_Init() {}
// placeholder until the loading screen module lands
void LOADING_Draw(f32) {}
// placeholder until the profile module lands
const char16_t* PLR_CurrentName() { return nullptr; }
// placeholder until the profile module lands
const char16_t* PLR_FolderPath() { return nullptr; }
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
// placeholder until the profile module lands
void PLR_LoadAll(const char*) {}
bool PLR_HaveProfiles() { return false; }
PlayerProfile* PLR_Find(const char16_t*) { return nullptr; }
void PLR_RequestWelcome() {}
void PLR_WriteFile(PlayerProfile*) {}
// placeholder until the profile module lands
bool PLR_CurrentProgress(i32**, i32 (**)[100], u8 (**)[100]) { return false; }
// placeholder until the profile module lands
bool PLR_CurrentHidesTips() { return false; }
// placeholder until the pause and tips overlays land
void STATE_PauseOverlay() {}
void TIPS_Overlay() {}
