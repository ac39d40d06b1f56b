// The developer screen that plays every level in turn and writes the expert-goal
// table as the source file "Goals" in the data folder. Nothing switches to it.
#pragma once
#include "core/types.h"

constexpr i32 GOALS_TEXT_SIZE = 4096;

struct GoalsText {
  char text[GOALS_TEXT_SIZE];
  i32 length;
};

// The table's text as the levels are visited in order: the opening line, then each
// level's goal, closing each mode's row with -1 and the table after the last mode.
void GOALS_Begin(GoalsText* t);
void GOALS_Add(GoalsText* t, i32 mode, i32 index, i32 goal);

void STATE_GoalsGenerator(i32 phase, f32 fade);
