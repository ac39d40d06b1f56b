// Placeholders for screen calls made before the screen modules land.
#pragma once
#include "core/types.h"

// placeholder until the game screen module lands
void STATE_HowToPlay(i32 phase, f32 fade);
void STATE_Game(i32 phase, f32 fade);
// placeholder until the level map module lands
void MAP_Page(i32 phase, f32 fade);
// placeholder until the story module lands
void STATE_Story(i32 phase, f32 fade);
// placeholder until the expert-goal generator module lands
void STATE_GoalsGenerator(i32 phase, f32 fade);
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
