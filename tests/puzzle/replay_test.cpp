// Every shipped level played through the frame logic with a pointer, as a player
// would: its stored solution completes it in exactly its goal.
#include <algorithm>
#include <sstream>

#include "puzzle_fixture.h"
#include "support/shipped_levels.h"

namespace {

class ShippedReplay : public PuzzleTest, public ::testing::WithParamInterface<std::string> {
 protected:
  // Frames at rest with the completion test after each, as the game runs it: one colour
  // a frame, so only a board that holds complete for five frames in a row completes.
  // (Testing once a move would join colours that passed on different boards.)
  void SettleAsTheGame() {
    for (i32 i = 0; i < 30; i++) {
      Frame(-5, -5, false, false);
      GRID_UpdateComplete();
    }
  }
};

TEST_P(ShippedReplay, StoredSolutionCompletesThroughTheFrames) {
  const std::string text = TEST_LevelFile(GetParam() + ".lev");
  ASSERT_TRUE(GRID_ParseLevel(text.data(), (u32)text.size())) << GRID_LevelError();
  // H27 has no expert goal; every other level's goal is its optimum.
  const std::string stored = TEST_LevelFile(GetParam() + ".moves");
  const i32 goal = GetParam() == "H27" ? (i32)std::count(stored.begin(), stored.end(), '\n') : GRID_Play.expertGoal;
  GRID_ResetPlay();
  UNDO_Clear();
  SettleAsTheGame();
  std::istringstream moves(TEST_LevelFile(GetParam() + ".moves"));
  i32 x, y, made = 0;
  std::string path;
  while (moves >> x >> y >> path) {
    ASSERT_FALSE(GRID_Play.complete) << "complete after " << made << " moves, before the last";
    Drag(x, y, path);
    SettleAsTheGame();
    made++;
  }
  EXPECT_TRUE(GRID_Play.complete);
  EXPECT_EQ(UNDO_MovesTaken(), goal);
}

INSTANTIATE_TEST_SUITE_P(Content, ShippedReplay, ::testing::ValuesIn(TEST_SweepLevelIds()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

}  // namespace
