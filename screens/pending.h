// Placeholders for screen calls made by lower modules before the screen modules land.
#pragma once
#include "core/types.h"
struct PlayerProfile;

// placeholder until the loading screen module lands
void LOADING_Init();
// placeholder until the loading screen module lands
void LOADING_Draw(f32 progress);
// placeholder until the profile module lands: the current profile's name, null when none
const char16_t* PLR_CurrentName();
// placeholder until the profile module lands: the profile folder ("Players" in the data folder)
const char16_t* PLR_FolderPath();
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
// placeholder until the profile module lands
void PLR_LoadAll(const char* folder);
bool PLR_HaveProfiles();
PlayerProfile* PLR_Find(const char16_t* name);
void PLR_RequestWelcome();
void PLR_WriteFile(PlayerProfile* record);
// placeholder until the profile module lands: the current profile's level indices,
// best moves and completed flags; false when no profile is current
bool PLR_CurrentProgress(i32** level, i32 (**best)[100], u8 (**completed)[100]);
// placeholder until the profile module lands: the current profile's HTIPS (tips hidden)
bool PLR_CurrentHidesTips();
// placeholder until the pause and tips overlays land
void STATE_PauseOverlay();
void TIPS_Overlay();
