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
