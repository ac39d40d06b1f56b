// The game screen, which plays a level with its scene, HUD, cursor, completion page
// and the pause overlay, and the how-to-play screen with its two pages.
#pragma once
#include "core/types.h"

struct GameScreenState {
  f32 tipsTimer;  // game seconds since the level started
  u8 tipsShown;   // the tips test has run for this level
  i32 howToPage;  // 0 first page, 1 second page
};

extern GameScreenState g_GameScreen;

// The level track that entering the game screen plays next: "MUS_LEVEL01".."03".
const char* GAME_LevelTrack(i32 track);

// Lets the board view reach the screens: pause, how to play, the profile's best and
// what follows a completed level.
void GAME_InstallPuzzleHooks();

// The game ends (a close, Alt+F4) on a completed level that was not yet left, on its
// completion page or in the fade after it: records the level as leaving it would, with
// the map moved on, so that the save that follows keeps it.
void GAME_KeepCompletedLevel();

void STATE_Game(i32 phase, f32 fade);
void STATE_HowToPlay(i32 phase, f32 fade);
