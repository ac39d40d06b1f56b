// The level editor on a live board: level keys, typed move limits, cut and paste,
// flips, saving and swapping level files, all inside a scratch data folder.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "core/input.h"
#include "puzzle/view_edit.h"
#include "screens/game.h"
#include "screens/state.h"
#include "view_fixture.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

class Editor : public ViewTest {
 protected:
  char dir[64] = "/tmp/zb_edit_XXXXXX";
  std::string old;
  void SetUp() override {
    ViewTest::SetUp();
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    old = cwd;
    ASSERT_NE(mkdtemp(dir), nullptr);
    ASSERT_EQ(chdir(dir), 0);
    GRID_LevelFolder();  // makes ./Levels
    GRID_Play.editorFlag = 1;
    std::memset(&g_Keys, 0, sizeof g_Keys);
    std::memset(&g_Mouse, 0, sizeof g_Mouse);
    Board("R1R1....\n"
          "........\n"
          "G2....B3\n");
    Settle();
  }
  void TearDown() override {
    EXPECT_EQ(chdir(old.c_str()), 0);
    std::string cmd = std::string("rm -rf ") + dir;  // our own mkdtemp folder
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    GRID_Play.editorFlag = 0;
    ViewTest::TearDown();
  }
  void Key(i32 vk, i32 modifiers = 0) {
    std::memset(g_Keys.pressed, 0, sizeof g_Keys.pressed);
    g_Keys.pressed[vk] = 1;
    g_Keys.modifiers = modifiers;
  }
  void HoverCell(i32 x, i32 y) { Frame(x + 0.5f, y + 0.5f, false, false); }
  std::string Level(const char* id) { return ReadFile(std::string(dir) + "/Levels/" + id + ".lev"); }
};

TEST_F(Editor, TypedDigitsMakeATwoDigitLimitAndCountFromZeroOverAFrozenShape) {
  HoverCell(0, 0);
  CellRecord* g = ShapeAt(0, 0);
  for (i32 d : {'1', '2'}) {
    Key(d);
    EDIT_CubeKeys();
  }
  EXPECT_EQ(g->cmoves, 12);
  Key('3');
  EDIT_CubeKeys();
  EXPECT_EQ(g->cmoves, 23);
  g->cmoves = -1;
  Key('4');
  EDIT_CubeKeys();
  EXPECT_EQ(g->cmoves, 4);
}

TEST_F(Editor, CtrlXThenCtrlVMovesAShape) {
  HoverCell(3, 0);
  Key('X', KEYMOD_CTRL);
  EDIT_CubeKeys();
  Settle(2.5f, 1.5f);
  Key('V', KEYMOD_CTRL);
  EDIT_CubeKeys();
  Settle();
  EXPECT_EQ(Types(), "RR..\n..B.\nG...\n");
}

TEST_F(Editor, FlippingTwiceRestoresTheBoard) {
  GRID_Board.decals[0] = DecalRecord{1.5f, 1.0f, 1, 1, 0, 0, 1, 1, 1, 1, 0.5f, 0};
  GRID_Board.decalCount = 1;
  ShapeAt(3, 0)->cmoves = 5;
  const std::string before = Types();
  EDIT_FlipBoard(1);
  Settle();
  EXPECT_EQ(Types(), "..RR\n....\nB..G\n");
  EXPECT_EQ(ShapeAt(0, 0)->cmoves, 5);
  EDIT_FlipBoard(1);
  Settle();
  EXPECT_EQ(Types(), before);
  EXPECT_EQ(ShapeAt(3, 0)->cmoves, 5);
  ASSERT_EQ(GRID_Board.decalCount, 1);
  EXPECT_FLOAT_EQ(GRID_Board.decals[0].x, 1.5f);
  EXPECT_EQ(GRID_Board.decals[0].flipped, 0);
  EXPECT_NEAR(GRID_Board.decals[0].rotation, 0.5f, 1e-5f);
}

TEST_F(Editor, ShiftDropsAShapePushedOffTheBoard) {
  EDIT_ShiftBoard(-1, 0);  // everything moves one cell right; the new left column is wall
  Settle();
  EXPECT_EQ(Types(), "#RR.\n#...\n#G..\n");  // blue left the board and was dropped
}

TEST_F(Editor, SavedLevelReadsBackAndRoundTrips) {
  GRID_Play.expertGoal = 7;
  ASSERT_TRUE(GRID_SaveLevel("E77"));
  const std::string text = Level("E77");
  ASSERT_FALSE(text.empty());
  ASSERT_TRUE(GRID_ParseLevel(text.data(), (u32)text.size())) << GRID_LevelError();
  EXPECT_EQ(GRID_Play.expertGoal, 7);
  char again[GRID_LEVEL_TEXT_MAX];
  i32 n = GRID_FormatLevel(again, sizeof again);
  EXPECT_EQ(std::string(again, n), text);
  EXPECT_FALSE(GRID_SaveLevel("../E77"));
  EXPECT_FALSE(GRID_SaveLevel("E77/x"));
}

TEST_F(Editor, SavedShippedLevelPassesTheLevelToolCheck) {
  const std::string src = ReadFile(std::string(ZB_SOURCE_DIR) + "/content/levels/E01.lev");
  ASSERT_TRUE(GRID_ParseLevel(src.data(), (u32)src.size())) << GRID_LevelError();
  ASSERT_TRUE(GRID_SaveLevel("E99"));
  const std::string cmd = std::string(ZB_BINARY_DIR) + "/tools/leveltool check " + dir + "/Levels/E99.lev > /dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST_F(Editor, F12LoadsTheNextLevelAndCtrlF12SwapsTheFiles) {
  ASSERT_TRUE(GRID_SaveLevel("T09"));
  Board("........\n........\nR1R2R3R4\n");
  ASSERT_TRUE(GRID_SaveLevel("T10"));
  const std::string t09 = Level("T09"), t10 = Level("T10");
  std::snprintf(GRID_Play.levelName, sizeof GRID_Play.levelName, "T09");
  Key(0x7B);
  EDIT_LevelKeys();
  EXPECT_STREQ(GRID_Play.levelName, "T10");
  Settle();
  EXPECT_EQ(Types(), "....\n....\nRRRR\n");
  Key(0x7A, KEYMOD_CTRL);  // Ctrl+F11: T10 and T09 change places
  EDIT_LevelKeys();
  EXPECT_STREQ(GRID_Play.levelName, "T09");
  EXPECT_EQ(Level("T09"), t10);
  EXPECT_EQ(Level("T10"), t09);
  Key(0x7A);  // F11 on number 1 stays on 1
  std::snprintf(GRID_Play.levelName, sizeof GRID_Play.levelName, "T01");
  EDIT_LevelKeys();
  EXPECT_STREQ(GRID_Play.levelName, "T01");
}

TEST_F(Editor, TwentyFirstDecalIsRefused) {
  GRID_Board.decalCount = GRID_MAX_DECALS;
  EDIT_State.tab = EDIT_DETAILS;
  g_Screen.state = STATE_GAME;
  GAME_InstallPuzzleHooks();
  Key(0x2D);  // Insert
  HoverCell(1, 1);
  EDIT_Update();
  EXPECT_EQ(GRID_Board.decalCount, GRID_MAX_DECALS);
}

}  // namespace
