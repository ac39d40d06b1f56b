// The tutorial levels' info pages lie over the board: through the game's own board
// camera, no shape of a tutorial level may lie under its info page, at the start or
// at any cell of its stored solution's drags.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "core/config.h"
#include "graphics/camera.h"
#include "graphics/device.h"
#include "puzzle/view_board.h"
#include "puzzle_fixture.h"
#include "support/shipped_levels.h"
#include "ui/page.h"

namespace {

struct Rect {
  f32 x0, y0, x1, y1;  // screen fractions, y down
  bool Overlaps(const Rect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

std::string ReadSource(const std::string& path) {
  std::ifstream in(std::string(ZB_SOURCE_DIR) + "/" + path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class TutorialInfoPage : public PuzzleTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    PuzzleTest::SetUp();
    savedDisplay_ = g_Display;
    savedPose_ = g_CameraPose;
    g_Display.width = 800;
    g_Display.height = 600;
    DEV_SetViewport(800, 600);
  }
  void TearDown() override {
    g_Display = savedDisplay_;
    g_CameraPose = savedPose_;
    DEV_SetViewport(-1, -1);
    CAM_Update();
    PAG_ResetAll();
    PuzzleTest::TearDown();
  }

  // Every item of the page as drawn: its box about its centre.
  bool ReadPage(const std::string& name) {
    const std::string text = ReadSource("content/pages/" + name + ".Pag");
    if (text.empty()) return false;
    PAG_ResetAll();
    PAG_Select(0);
    PAG_Parse(text.data(), (u32)text.size());
    const PageRecord* page = PAG_Slot(0);
    for (i32 i = 0; i < page->pictureCount; i++) {
      const PagePictureItem& p = page->pictures[i];
      page_.push_back({p.x - p.halfW, p.y - p.halfH, p.x + p.halfW, p.y + p.halfH});
    }
    for (i32 i = 0; i < page->textCount; i++) {
      const PageTextItem& t = page->texts[i];
      page_.push_back({t.x - t.halfW, t.y - t.halfH, t.x + t.halfW, t.y + t.halfH});
    }
    return !page_.empty();
  }

  // The cell's square on the screen through the board camera at play (level faded in).
  static Rect CellOnScreen(i32 x, i32 y) {
    Vec3 a{(f32)x, (f32)y + 1, 0}, b{(f32)x + 1, (f32)y, 0}, sa, sb;
    CAM_Project(&a, &sa);
    CAM_Project(&b, &sb);
    return {sa.x / 800, sa.y / 600, sb.x / 800, sb.y / 600};
  }

  // Every occupied cell against the page; `when` says where in the solution.
  void ExpectNothingUnderThePage(const std::string& when) {
    if (failed_) return;  // the first shape under the page says enough
    GRID_Play.levelFade = 0;
    GRID_Play.lightFade = 0;
    GRID_SetBoardCamera();
    CAM_Update();
    for (i32 y = 0; y < GRID_Board.height; y++)
      for (i32 x = 0; x < GRID_Board.width; x++) {
        if (!GRID_CellContent(x, y)) continue;
        const Rect cell = CellOnScreen(x, y);
        for (const Rect& item : page_)
          if (cell.Overlaps(item)) {
            ADD_FAILURE() << "the shape on cell (" << x << ", " << y << ") lies under the info page " << when
                          << ": cell y " << cell.y0 << ".." << cell.y1 << ", page y " << item.y0 << ".." << item.y1;
            failed_ = true;
            return;
          }
      }
  }

  std::vector<Rect> page_;
  bool failed_ = false;
  DisplaySettings savedDisplay_;
  CameraPose savedPose_;
};

TEST_P(TutorialInfoPage, HidesNoShapeAtAnyStepOfTheStoredSolution) {
  char id[8], page[16];
  snprintf(id, sizeof id, "T%02d", GetParam());
  snprintf(page, sizeof page, "PAG_TUT%02d", GetParam());
  ASSERT_TRUE(ReadPage(page)) << page;
  const std::string text = TEST_LevelFile(std::string(id) + ".lev");
  ASSERT_TRUE(GRID_ParseLevel(text.data(), (u32)text.size())) << GRID_LevelError();
  GRID_ResetPlay();
  UNDO_Clear();
  Settle();
  ExpectNothingUnderThePage("at the start");

  std::istringstream moves(TEST_LevelFile(std::string(id) + ".moves"));
  i32 x, y, move = 0;
  std::string path;
  while (moves >> x >> y >> path) {
    move++;
    // The drag as the player makes it, looked at after each cell's slide.
    f32 px = x + 0.5f, py = y + 0.5f;
    Frame(px, py, false, false);
    Frame(px, py, true, true);
    for (size_t step = 0; step < path.size(); step++) {
      const char c = path[step];
      px += c == 'R' ? 1 : c == 'L' ? -1 : 0;
      py += c == 'U' ? 1 : c == 'D' ? -1 : 0;
      for (i32 i = 0; i < 12; i++) Frame(px, py, true, false);
      ExpectNothingUnderThePage("in move " + std::to_string(move) + ", step " + std::to_string(step + 1));
    }
    Frame(px, py, false, false);
    Settle();
    ExpectNothingUnderThePage("after move " + std::to_string(move));
  }
  EXPECT_GT(move, 0) << "no stored solution for " << id;
}

INSTANTIATE_TEST_SUITE_P(Tutorial, TutorialInfoPage, ::testing::Range(1, 11),
                         [](const ::testing::TestParamInfo<int>& i) {
                           char name[8];
                           snprintf(name, sizeof name, "T%02d", i.param);
                           return std::string(name);
                         });

}  // namespace
