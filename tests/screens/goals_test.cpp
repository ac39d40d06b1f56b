// The goals screen's table text.
#include "puzzle/level.h"
#include "core/config.h"
#include "puzzle/board.h"
#include "screens/goals.h"
#include "screens/state.h"
#include <cstring>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Each goal added is m * 100 + i, so every entry tells its own mode and index when read back;
// level 5 of mode 2 reads 205.
TEST(GoalsText, FourRowsOfEveryGoalThenMinusOne) {
  static GoalsText t;
  GOALS_Begin(&t);
  for (i32 m = 0; m < GRID_MODES; m++)
    for (i32 i = 0; i < GRID_LevelsPerMode[m]; i++) GOALS_Add(&t, m, i, m * 100 + i);
  const std::string text(t.text, t.length);
  // rfind with position 0 can only match at the start, so 0 means the text begins with the table's
  // header.
  ASSERT_EQ(text.rfind("int GRID_ExpertGoals[4][100] = {\n", 0), 0u);
  ASSERT_EQ(text.substr(text.size() - 3), "\n};");  // no line end after the table
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  for (i32 m = 0; m < GRID_MODES; m++) {
    ASSERT_TRUE(std::getline(in, line));
    ASSERT_EQ(line.rfind("  { ", 0), 0u) << line;
    ASSERT_EQ(line.substr(line.size() - 3), " },") << line;
    std::vector<i32> values;
    // Cutting the four-character "  { " prefix and the three-character " }," suffix, seven in all,
    // leaves just the comma-separated values.
    std::istringstream row(line.substr(4, line.size() - 7));
    std::string v;
    while (std::getline(row, v, ',')) values.push_back(std::stoi(v));
    // Each row holds one more value than the mode has levels: the -1 that closes it.
    ASSERT_EQ((i32)values.size(), GRID_LevelsPerMode[m] + 1) << line;
    for (i32 i = 0; i < GRID_LevelsPerMode[m]; i++) EXPECT_EQ(values[i], m * 100 + i);
    EXPECT_EQ(values.back(), -1);
  }
  std::getline(in, line);
  EXPECT_EQ(line, "};");
}

}  // namespace

namespace {

void Ignore(i32, f32) {}

TEST(GoalsScreen, InAWindowGoesStraightToTheMainMenu) {
  // The do-nothing handler lets the test read where the goals screen led without running the menu
  // itself.
  const StateHandler menu = STATE_SetHandler(STATE_MAINMENU, Ignore);
  const i32 windowed = g_Display.windowed;
  memset(&g_Screen, 0, sizeof g_Screen);
  g_Display.windowed = 1;
  GRID_Play.mode = 2;
  STATE_Set(STATE_GOALS, false, false);
  EXPECT_EQ(g_Screen.state, STATE_MAINMENU);
  EXPECT_EQ(GRID_Play.mode, 2);  // no run was begun
  g_Display.windowed = windowed;
  STATE_SetHandler(STATE_MAINMENU, menu);
  memset(&g_Screen, 0, sizeof g_Screen);
}

}  // namespace
