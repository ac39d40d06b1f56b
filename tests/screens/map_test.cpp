// The level map's rules: unlocking by completed levels, the advance animation, the
// texts under each picture and stepping through a mode's levels.
#include "puzzle/level.h"
#include "screens/map.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct UnlockCase {
  i32 completed;
  bool allOpen;
  bool open[MAP_MODES];
};

TEST(MapUnlock, ModesOpenByCompletedLevels) {
  const UnlockCase cases[] = {
      {0, false, {true, true, false, false}},  {10, false, {true, true, false, false}},
      {11, false, {true, true, true, false}},  {30, false, {true, true, true, false}},
      {31, false, {true, true, true, true}},   {0, true, {true, true, true, true}},
  };
  for (const UnlockCase& c : cases) {
    // Completions spread over the modes, one of them in 0 moves: the flags count, not the moves.
    u8 completed[MAP_MODES][MAP_LEVELS] = {};
    for (i32 i = 0; i < c.completed; i++) completed[i % MAP_MODES][i / MAP_MODES] = 1;
    const i32 count = MAP_CountCompleted(completed);
    ASSERT_EQ(count, c.completed);
    for (i32 m = 0; m < MAP_MODES; m++)
      EXPECT_EQ(MAP_ModeOpen(m, count, c.allOpen), c.open[m]) << c.completed << " completed, mode " << m;
  }
  EXPECT_FALSE(MAP_ModeOpen(4, 400, true));
}

struct NextCase {
  const char* what;
  i32 start;
  std::vector<i32> best;  // 0 with the flag unset = not completed
  std::vector<u8> completed;
  std::vector<i32> goals;
  i32 expected;
};

TEST(MapAdvance, NextLevelWorthPlaying) {
  const NextCase cases[] = {
      {"next uncompleted", 0, {3, 4, 0, 0}, {1, 1, 0, 0}, {5, 5, 5, 5}, 2},
      {"wraps past the last", 2, {0, 4, 3, 9}, {0, 1, 1, 1}, {5, 5, 5, 5}, 0},
      {"a 0-move completion is completed", 0, {1, 0, 0, 2}, {1, 1, 0, 1}, {5, 5, 5, 5}, 2},
      {"all done: next above its goal", 1, {3, 4, 9, 5}, {1, 1, 1, 1}, {5, 5, 5, 5}, 2},
      {"all done: above the goal behind the start", 2, {7, 4, 3, 5}, {1, 1, 1, 1}, {5, 5, 5, 5}, 0},
      {"all within their goals: back where it began", 1, {3, 4, 5, 5}, {1, 1, 1, 1}, {5, 5, 5, 5}, 1},
      {"only the start uncompleted: stays", 1, {3, 0, 5, 5}, {1, 0, 1, 1}, {5, 5, 5, 5}, 1},
  };
  for (const NextCase& c : cases)
    EXPECT_EQ(MAP_NextLevel(c.start, (i32)c.best.size(), c.best.data(), c.completed.data(), c.goals.data()),
              c.expected)
        << c.what;
}

TEST(MapAdvance, TickSoundsThreeTimesAdvancesOnceAndEnds) {
  f32 timer = 0.01f;  // set by the play control when a completed level is left
  MapAdvance state{};
  i32 sounds = 0, advances = 0, frames = 0;
  f32 advancedAt = 0;
  while (timer != 0.0f && frames < 1000) {
    const i32 tick = MAP_AdvanceTick(&timer, &state, 1.0f / 60.0f);
    sounds += (tick & MAP_TICK_SOUND) != 0;
    if (tick & MAP_TICK_ADVANCE) {
      advances++;
      advancedAt = timer;
    }
    frames++;
  }
  EXPECT_EQ(sounds, 3);
  EXPECT_EQ(advances, 1);
  EXPECT_GT(advancedAt, 1.6f);
  // 2.1 on a clock running at 1.25: about 1.7 s of game time.
  EXPECT_NEAR(frames / 60.0f, (2.1f - 0.01f) / 1.25f, 0.05f);
  // No animation: nothing happens, the timer stays 0 (a paused game's clock stands still too).
  EXPECT_EQ(MAP_AdvanceTick(&timer, &state, 1.0f / 60.0f), 0);
  EXPECT_EQ(timer, 0.0f);
}

TEST(MapTexts, TitlesAndStatusLines) {
  char text[64];
  MAP_TitleText(0, 0, text, sizeof text);
  EXPECT_STREQ(text, "Tutorial Level 1 OF 10");
  MAP_TitleText(1, MAP_StepLevel(0, -1, GRID_LevelsPerMode[1]), text, sizeof text);
  EXPECT_STREQ(text, "Easy Level 40 OF 40");  // the previous arrow at level 1 wraps
  MAP_TitleText(2, 49, text, sizeof text);
  EXPECT_STREQ(text, "Normal Level 50 OF 50");
  MAP_TitleText(3, MAP_StepLevel(59, 1, GRID_LevelsPerMode[3]), text, sizeof text);
  EXPECT_STREQ(text, "Tricky Level 1 OF 60");

  struct {
    bool locked, completed;
    i32 best;
    const char* text;
  } const cases[] = {
      {true, true, 4, "Complete Levels To Unlock"}, {false, false, 0, "Click The Image To Play"},
      {false, true, 1, "Completed In 1 Move!"},     {false, true, 12, "Completed In 12 Moves!"},
      {false, true, 0, "Completed In 0 Moves!"},
  };
  for (const auto& c : cases) {
    MAP_StatusText(c.locked, c.completed, c.best, text, sizeof text);
    EXPECT_STREQ(text, c.text);
  }
}

TEST(MapTexts, IconQuarterByState) {
  f32 uv[4];
  MAP_IconRect(true, false, 0, 5, uv);
  EXPECT_EQ(std::vector<f32>(uv, uv + 4), (std::vector<f32>{0.5f, 0.0f, 1.0f, 0.5f}));
  MAP_IconRect(false, false, 0, 5, uv);
  EXPECT_EQ(std::vector<f32>(uv, uv + 4), (std::vector<f32>{0.0f, 0.5f, 0.5f, 1.0f}));
  MAP_IconRect(false, true, 5, 5, uv);  // at the goal is within it
  EXPECT_EQ(std::vector<f32>(uv, uv + 4), (std::vector<f32>{0.5f, 0.5f, 1.0f, 1.0f}));
  MAP_IconRect(false, true, 3, 0, uv);  // a level without a goal
  EXPECT_EQ(std::vector<f32>(uv, uv + 4), (std::vector<f32>{0.0f, 0.0f, 0.5f, 0.5f}));
}

}  // namespace
