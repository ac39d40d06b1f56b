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
