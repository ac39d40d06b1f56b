// Drawing reads the board and never writes it: every shipped level's stored solution
// played with drawing on leaves the board byte-identical, frame by frame, to the same
// play with the rules only.
#include <sstream>

#include "core/random.h"
#include "support/shipped_levels.h"
#include "view_fixture.h"

namespace {

u64 Hash(const void* p, size_t n) {
  u64 h = 1469598103934665603ull;
  for (size_t i = 0; i < n; i++) h = (h ^ static_cast<const u8*>(p)[i]) * 1099511628211ull;
  return h;
}

class DrawingEquality : public ViewTest, public ::testing::WithParamInterface<std::string> {
 protected:
  std::vector<u64> hashes;
  bool drawing = false;

  void Frame(f32 px, f32 py, bool held, bool pressed) {
    PuzzleTest::Frame(px, py, held, pressed);
    if (drawing) {
      f32 r, g, b;
      GRID_DrawDragBeam(&r, &g, &b);
      EndFrame();
    }
    // A gem that an Add rune makes draws its random looks from the generator that the
    // drawn effects also use, so the looks are left out of the comparison.
    static BoardState board;
    board = GRID_Board;
    for (CellRecord& r : board.records) {
      r.phase = 0;
      r.uA = r.vA = r.uB = r.vB = r.frameU = r.frameV = 0;
    }
    hashes.push_back(Hash(&board, sizeof board));
  }

  // Plays the stored solution; the board hash after every frame.
  std::vector<u64> Play(bool draw) {
    drawing = draw;
    GRID_SetDrawing(draw);
    hashes.clear();
    RAND_Seed(77);
    GRID_Board = BoardState{};
    GRID_State = GridState{};
    const std::string text = TEST_LevelFile(GetParam() + ".lev");
    EXPECT_TRUE(GRID_ParseLevel(text.data(), (u32)text.size())) << GRID_LevelError();
    GRID_ResetPlay();
    UNDO_Clear();
    GRID_Play.complete = GRID_Play.leave = 0;
    GRID_Play.lightFade = 0;
    GRID_Complete.nextColour = CT_RED;
    std::istringstream moves(TEST_LevelFile(GetParam() + ".moves"));
    i32 x, y;
    std::string path;
    auto settle = [&] {
      for (i32 i = 0; i < 30; i++) Frame(-5, -5, false, false);
    };
    settle();
    while (moves >> x >> y >> path) {
      f32 px = x + 0.5f, py = y + 0.5f;
      Frame(px, py, false, false);
      Frame(px, py, true, true);
      for (char c : path) {
        px += c == 'R' ? 1 : c == 'L' ? -1 : 0;
        py += c == 'U' ? 1 : c == 'D' ? -1 : 0;
        for (i32 i = 0; i < 12; i++) Frame(px, py, true, false);
      }
      Frame(px, py, false, false);
      settle();
      GRID_UpdateComplete();
    }
    for (i32 i = 0; i < 5; i++) GRID_UpdateComplete();
    EXPECT_TRUE(GRID_Play.complete);
    UNDO_Clear();
    return hashes;
  }
};

TEST_P(DrawingEquality, DrawnFramesLeaveTheBoardAsTheRulesDo) {
  std::vector<u64> rules = Play(false);
  std::vector<u64> drawn = Play(true);
  ASSERT_EQ(rules.size(), drawn.size());
  for (size_t i = 0; i < rules.size(); i++) ASSERT_EQ(rules[i], drawn[i]) << "board differs after frame " << i;
  EXPECT_GT(dev.Count("DrawPrimitiveUP"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Content, DrawingEquality, ::testing::ValuesIn(TEST_SweepLevelIds()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

}  // namespace
