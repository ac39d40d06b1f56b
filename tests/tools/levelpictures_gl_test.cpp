// The level pictures drawn by levelpictures from the built archives: a small fixture
// board, and the same board with a shape in two opposite corner cells, show where the
// board lands in the picture.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "../core/core_test_util.h"
#include "platform/d3d/image.h"

namespace {

const std::string kTool = std::string(ZB_BINARY_DIR) + "/tools/levelpictures";
const int kSize = 128, kShown = kSize * 9 / 10;

// An 8 x 6 board: a ring of wall around the floor; `corners` adds a metal block in the
// top-left and the bottom-right floor cells.
std::string Level(bool corners) {
  std::string t = "SEED 7\nDIM 8\n";
  for (int x = 0; x < 8; x++)
    for (int y = 0; y < 6; y++)
      if (x == 0 || y == 0 || x == 7 || y == 5) t += "GRID " + std::to_string(x) + " " + std::to_string(y) + "\n";
  if (corners) t += "CUBE Metal 1 4 1 1\nCUBE Metal 6 1 1 1\n";
  t += "CUBE Red 3 2 1 1\nCUBE Red 4 3 1 1\n";
  return t + "GND 0 0.4 0.5 0.4\nSKY 0 0.3 0.3 0.3 0 0 0\nMOVES 1\nEND\n";
}

struct ToolRun {
  int code;
  std::string out;
};

// The archives are the build's own, named from its folder as the build rule does.
ToolRun Draw(const TempDir& dir, const std::string& outFolder, const std::string& main, const std::string& levels) {
  const std::string log = dir / "log.txt";
  const std::string cmd = "cd '" + std::string(ZB_CONTENT_BUILD_DIR) + "' && '" + kTool + "' '" + outFolder + "' " +
                          main + " ZembricksExtra.lmo " + levels + " >'" + log + "' 2>&1";
  int status = std::system(cmd.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(log)};
}

// R, G, B, A bytes, top row first; empty when the file is not a 128 x 128 picture.
std::vector<unsigned char> Pixels(const std::string& png) {
  std::string file = ReadFile(png);
  D3dDecodedImage img;
  if (file.empty() || D3D_DecodeImage((const u8*)file.data(), (u32)file.size(), &img) != D3D_OK ||
      img.width != (u32)kSize || img.height != (u32)kSize || img.format != D3DFMT_A8R8G8B8)
    return {};
  std::vector<unsigned char> px(img.bits.size());
  for (size_t i = 0; i < px.size(); i += 4)
    px[i] = img.bits[i + 2], px[i + 1] = img.bits[i + 1], px[i + 2] = img.bits[i], px[i + 3] = img.bits[i + 3];
  return px;
}

TEST(LevelPictures, TheBoardFillsTheShownPartTheSameEveryRun) {
  TempDir dir;
  // E02 and E07 share a theme: the pictures differ by the corner blocks alone.
  WriteFile(dir / "E02.lev", Level(false));
  WriteFile(dir / "E07.lev", Level(true));
  ToolRun r = Draw(dir, dir.path(), "Zembricks.lmo", dir / "E02.lev" + " " + dir / "E07.lev");
  ASSERT_EQ(r.code, 0) << r.out;
  const std::vector<unsigned char> plain = Pixels(dir / "TEX_E02.png"), corners = Pixels(dir / "TEX_E07.png");
  ASSERT_FALSE(plain.empty());
  ASSERT_FALSE(corners.empty());

  // Drawn, not one flat colour, and opaque.
  std::set<int> colours;
  for (size_t i = 0; i < plain.size(); i += 4) {
    colours.insert(plain[i] << 16 | plain[i + 1] << 8 | plain[i + 2]);
    ASSERT_EQ(plain[i + 3], 255);
  }
  EXPECT_GT(colours.size(), 200u);

  // The corner cells lie near the shown part's corners, inside it: the bottom-right one
  // ends a sixth of the board above its bottom edge, well above the lower tenth.
  int x0 = kSize, y0 = kSize, x1 = -1, y1 = -1;
  for (int y = 0; y < kSize; y++)
    for (int x = 0; x < kSize; x++) {
      const unsigned char *a = &plain[(y * kSize + x) * 4], *b = &corners[(y * kSize + x) * 4];
      if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) < 30) continue;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  ASSERT_GE(x1, 0) << "the corner blocks were not drawn";
  EXPECT_LT(x0, kSize / 4);
  EXPECT_GT(x1, kSize * 3 / 4);
  EXPECT_LT(y0, kShown / 4);
  EXPECT_GT(y1, kShown * 7 / 10);
  EXPECT_LT(y1, kShown * 85 / 100) << "the board reaches the part the map does not show";

  // The same picture again from a run of that level alone.
  const TempDir again;
  ASSERT_EQ(Draw(dir, again.path(), "Zembricks.lmo", dir / "E07.lev").code, 0);
  EXPECT_EQ(ReadFile(again / "TEX_E07.png"), ReadFile(dir / "TEX_E07.png"));
}

TEST(LevelPictures, RefusesWhatItCannotDraw) {
  TempDir dir;
  WriteFile(dir / "E02.lev", Level(false));
  WriteFile(dir / "E03.lev", "DIM 80\nEND\n");
  const struct {
    const char* what;
    std::string main, levels, says;
  } cases[] = {
      {"a missing level", "Zembricks.lmo", dir / "E02.lev " + dir / "E09.lev", "E09.lev: cannot read"},
      {"a level that does not parse", "Zembricks.lmo", dir / "E03.lev", "board size out of range"},
      {"a missing archive", "Missing.lmo", dir / "E02.lev", "Missing.lmo: not a readable archive"},
  };
  for (const auto& c : cases) {
    ToolRun r = Draw(dir, dir.path(), c.main, c.levels);
    EXPECT_EQ(r.code, 1) << c.what;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.what << ": " << r.out;
  }
}

// A shipped level of each of the five themes (a level's theme is its number mod 5), drawn
// at rest as the map shows it: the board is light enough to play on.
TEST(LevelPictures, EveryThemesBoardIsLight) {
  TempDir dir;
  const std::string levels = std::string(ZB_SOURCE_DIR) + "/content/levels/";
  std::string list;
  for (const char* id : {"T01", "T02", "T03", "T04", "T05"}) list += " '" + levels + id + ".lev'";
  ToolRun r = Draw(dir, dir.path(), "Zembricks.lmo", list);
  ASSERT_EQ(r.code, 0) << r.out;
  for (const char* id : {"T01", "T02", "T03", "T04", "T05"}) {
    const std::vector<unsigned char> px = Pixels(dir / (std::string("TEX_") + id + ".png"));
    ASSERT_FALSE(px.empty()) << id;
    double luma = 0;
    for (int i = 0; i < kSize * kShown; i++)
      luma += 0.299 * px[i * 4] + 0.587 * px[i * 4 + 1] + 0.114 * px[i * 4 + 2];
    EXPECT_GE(luma / (kSize * kShown), 55.0) << id;
  }
}

}  // namespace
