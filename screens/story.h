// The story screen: three lines shown and spoken one after another while five
// pictures fade in, then on to the level map.
#pragma once
#include "core/types.h"

constexpr i32 STORY_LINE_COUNT = 6;  // the introduction's three, then the ending's three
constexpr i32 STORY_PICTURES = 5;
// Where the CONTINUE button stands, over the story page's lower right corner.
constexpr f32 STORY_CONTINUE_X = 0.9f;
constexpr f32 STORY_CONTINUE_Y = 0.95f;

extern const char* const STORY_Lines[STORY_LINE_COUNT];

struct StoryState {
  i32 step;         // 0..6
  f32 clock;
  u32 voice;        // bound to the playing voice; 0 = no voice
  f32 hold;         // seconds a step has been held for its voice
  i32 firstLine;    // the story's first line in STORY_Lines
  u8 finished;
};

// What one frame of the timeline shows and asks for.
struct StoryFrame {
  f32 textAlpha;
  f32 pictureAlpha[STORY_PICTURES];
  i32 startLine;  // 0..2: this frame shows that line and plays its voice; -1 none
};

extern StoryState g_Story;

// The story number as the screen reads it: anything but 2 is the introduction.
i32 STORY_Number(i32 storyNumber);
void STORY_Reset(StoryState* s, i32 storyNumber);
// Advances the timeline by one frame of `gameSeconds`; `voicePlaying` holds a line
// while its voice still speaks.
StoryFrame STORY_Advance(StoryState* s, f32 gameSeconds, bool voicePlaying);

void STATE_Story(i32 phase, f32 fade);
