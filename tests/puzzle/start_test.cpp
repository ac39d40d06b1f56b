// A level started from an archive through the game's own start, played to completion
// through the frames, and restarted.
#include <fstream>
#include <sstream>

#include "core/files.h"
#include "core/archive.h"
#include "core/core_test_util.h"
#include "core/log.h"
#include "puzzle_fixture.h"
#include "support/app_state.h"

namespace {

const std::string kLevels = std::string(ZB_SOURCE_DIR) + "/content/levels";

std::string ReadText(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class LevelStart : public PuzzleTest {
 protected:
  void SetUp() override {
    PuzzleTest::SetUp();
    setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    cwd = new ScopedCwd(install.path());
    ASSERT_TRUE(APP_InitPaths("Zembricks"));
    std::string error;
    ASSERT_TRUE(LMOW_Write((install / "Zembricks.lmo").c_str(),
                           {GameIdEntry(), LMOW_FromFile("LEV_T01", kLevels + "/T01.lev")}, &error))
        << error;
    ASSERT_TRUE(LMO_FindArchives("ZEMB"));
  }
  void TearDown() override {
    // No archive stays registered for the next test (its name is relative).
    unlink((install / "Zembricks.lmo").c_str());
    LMO_FindArchives("ZEMB");
    LMO_ResetCurrent();
    LOG_Close(false);
    delete cwd;
    PuzzleTest::TearDown();
  }
  // The board of the source file, read directly.
  static std::string SourceBoard() {
    const std::string text = ReadText(kLevels + "/T01.lev");
    EXPECT_TRUE(GRID_ParseLevel(text.data(), (u32)text.size())) << GRID_LevelError();
    return BTXT_Write();
  }
  // Frames as the game screen runs them: the rules, then the completion test.
  void GameFrames(i32 n, f32 px = -5, f32 py = -5) {
    for (i32 i = 0; i < n; i++) {
      Frame(px, py, false, false);
      GRID_UpdateComplete();
    }
  }

  ScopedAppPaths appPaths;  // first made, last ended
  TempDir install, data;
  ScopedCwd* cwd = nullptr;
};

TEST_F(LevelStart, TutorialOneStartsFromTheArchiveCompletesAndRestartsClean) {
  const std::string start = SourceBoard();
  GRID_NewLevel();
  GRID_Play.mode = 0;
  GRID_Play.levelIndex = 0;
  ASSERT_TRUE(GRID_StartLevel(0));
  EXPECT_TRUE(GRID_Play.levelLoaded);
  EXPECT_STREQ(GRID_Play.levelName, "T01");
  EXPECT_STREQ(GRID_Play.infoPageName, "PAG_TUT01");
  EXPECT_EQ(GRID_Play.expertGoal, 8);
  ASSERT_GT(GRID_Board.poolEnd, 0);
  EXPECT_EQ(BTXT_Write(), start);
  const f32 ground = GRID_Board.groundR;

  // The stored solution, dragged with the pointer.
  GameFrames(30);
  std::istringstream moves(ReadText(kLevels + "/T01.moves"));
  i32 x, y;
  std::string path;
  while (moves >> x >> y >> path) {
    ASSERT_FALSE(GRID_Play.complete);
    Drag(x, y, path);
    GameFrames(30);
  }
  pageButton = 1;  // the completion page answers with a click
  GameFrames(60);
  ASSERT_TRUE(GRID_Play.complete);
  ASSERT_TRUE(GRID_Play.leave);
  ASSERT_GT(GRID_Play.lightFade, 0);
  ASSERT_LT(GRID_Board.groundR, ground);  // dimmed
  ASSERT_GT(GRID_Play.elapsedTime, 1);
  ASSERT_EQ(UNDO_MovesTaken(), 8);

  // Restart.
  ASSERT_TRUE(GRID_StartLevel(0));
  EXPECT_FALSE(GRID_Play.complete);
  EXPECT_FALSE(GRID_Play.leave);
  EXPECT_EQ(GRID_Play.lightFade, 0);
  EXPECT_EQ(GRID_Play.elapsedTime, 0);
  EXPECT_EQ(UNDO_State.depth, 0);
  EXPECT_EQ(UNDO_MovesTaken(), -1);
  EXPECT_EQ(GRID_Board.groundR, ground);
  EXPECT_EQ(BTXT_Write(), start);
  // And it plays again: the start position becomes the first snapshot.
  GameFrames(30);
  EXPECT_EQ(UNDO_MovesTaken(), 0);
  EXPECT_FALSE(GRID_Play.complete);
}

}  // namespace
