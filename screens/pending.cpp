#include "screens/pending.h"

// placeholder until the game screen module lands
void STATE_HowToPlay(i32, f32) {}
void STATE_Game(i32, f32) {}
// placeholder until the level map module lands
void MAP_Page(i32, f32) {}
// placeholder until the story module lands
void STATE_Story(i32, f32) {}
// placeholder until the expert-goal generator module lands
void STATE_GoalsGenerator(i32, f32) {}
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
