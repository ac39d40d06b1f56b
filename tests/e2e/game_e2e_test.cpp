// Whole scripted games from empty data and configuration folders: a new player
// watches the introduction, plays T01 from its stored solution as mouse drags,
// sees the completion page and the map move on, opens how to play, pauses, resumes
// and restarts a level and quits; then a player with every level but one completed
// finishes it and reaches the ending story. Click positions come from the built pages
// (read with the game's own page reader) and board points from the game's own camera.
#include "core/config.h"
#include "puzzle/board.h"
#include "puzzle/level.h"
#include "screens/story.h"
#include "support/e2e_board.h"
#include "support/e2e_harness.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace e2e;

// The HUD's restart button: its art's texel rectangle (294, 473)-(414, 512) of the
// 512-texel panel, anchored to the bottom right corner at the HUD's scale of 0.45.
Point HudRestart() {
  const float s = 0.45f, right = 1.0f - (1.0f - 414.0f / 512.0f) * s;
  const float w = (414.0f - 294.0f) / 512.0f * s, h = (512.0f - 473.0f) / 512.0f * s * 4.0f / 3.0f;
  return {right - w * 0.5f, 1.0f - h * 0.5f};
}

std::string Unscrambled(std::string s) {
  if (!s.empty() && ((unsigned char)s[0] & 0x80))
    for (char& c : s) c = (char)(c ^ 0xA7);
  return s;
}

// PROGRESS of a profile: per mode the level index, then 100 best moves.
std::vector<int> Progress(const std::string& profile) {
  std::vector<int> v;
  size_t at = profile.find(" PROGRESS");
  if (at == std::string::npos) return v;
  std::istringstream in(profile.substr(at + 9));
  int n;
  while ((int)v.size() < 404 && in >> n) v.push_back(n);
  return v;
}

class GameRun : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    CopyBuiltArchives();
  }
  // The exit status, -1 when the game did not end by itself.
  int RunScript(const std::string& script) {
    RunResult r = Run(script);
    return r.exited ? r.status : -1;
  }
};

// Skips the logo; the first screen follows the loading bar.
Script Started() {
  Script s(StartupFrames());
  s.Line(130, "down left");
  s.Line(131, "up left");
  return s;
}

TEST_F(GameRun, NewPlayerPlaysTheFirstLevelThroughToTheMapAndQuits) {
  const std::string menu = "PAG_MAINMENU", map = "PAG_MAP", complete = "PAG_COMPLETE", pause = "PAG_PAUSE",
                    how1 = "PAG_HOWTOPLAY1", how2 = "PAG_HOWTOPLAY2";
  BoardView t01("T01");
  ASSERT_TRUE(t01.ok());
  const std::string t01Moves = ReadText(fs::path(ZB_SOURCE_DIR) / "content/levels/T01.moves");
  ASSERT_FALSE(t01Moves.empty());

  Script s = Started();
  s.Type("Ann");
  s.Click(At("PAG_PIWELCOME", "create"));
  s.Wait(10);
  s.Click(At(menu, "play"));  // nothing completed yet: the introduction
  s.Wait(240);
  s.Shot(root / "story.png");
  s.Click({STORY_CONTINUE_X, STORY_CONTINUE_Y});
  s.Wait(20);
  s.Shot(root / "map.png");
  s.Click(At(map, "pic0"));  // Tutorial, level 1
  s.Wait(90);                // the level fades in
  s.Shot(root / "level.png");
  Play(s, t01, t01Moves);
  s.Wait(100);  // five passing checks, then the page waits a second
  s.Shot(root / "complete.png");
  s.Click(At(complete, "ok"));
  s.Wait(100);  // the level fades out, the map's advance animation runs
  s.Shot(root / "advance.png");
  s.Wait(120);
  s.Click(At(map, "pic0"));  // the level the map moved on to
  s.Wait(90);
  s.Key("Escape");  // pause
  s.Click(At(pause, "howto"));
  s.Wait(20);
  s.Click(At(how1, "next"));
  s.Wait(20);
  s.Shot(root / "howto.png");
  s.Click(At(how2, "back"));  // back to the paused level
  s.Click(At(pause, "resume"));
  s.Wait(10);
  BoardView t02("T02");
  ASSERT_TRUE(t02.ok());
  std::string t02First;
  std::getline(std::istringstream(ReadText(fs::path(ZB_SOURCE_DIR) / "content/levels/T02.moves")), t02First);
  Play(s, t02, t02First);  // one move, so restart answers
  s.Wait(30);
  s.Shot(root / "moved.png");  // the counters read "1" and "N/A"
  s.Click(HudRestart(), 100);
  s.Key("Escape");
  s.Click(At(pause, "menu"));
  s.Wait(10);
  s.Click(At(menu, "quit"));
  s.Wait(30);
  s.Close();  // only reached when the quit did not work

  ASSERT_EQ(RunScript(s.Text()), 0) << ReadText(root / "stderr.txt");
  const std::string log = Log();
  EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
  for (const char* line : {"Loading Page : PAG_STORY01", "Loading Page : PAG_MAP", "Loading Page : PAG_TUT01",
                           "Loading Page : PAG_COMPLETE", "Loading Page : PAG_HOWTOPLAY2", "Loading Page : PAG_TUT02"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
  EXPECT_NE(log.find("// Closing Log"), std::string::npos);

  const std::string ann = Unscrambled(ReadText(DataDir() / "Players" / "Ann.Plr"));
  const std::vector<int> progress = Progress(ann);
  ASSERT_EQ(progress.size(), 404u) << ann;
  EXPECT_EQ(progress[1], GRID_ExpertGoals[0][0]);  // T01 in its goal
  EXPECT_EQ(progress[0], 1);                        // the map moved on to T02
  EXPECT_EQ(progress[2], 0);                        // T02 restarted, never completed
  const std::string registry = ReadText(ConfigDir() / "Registry.txt");
  EXPECT_NE(registry.find("CurrentPlayer\tsz\t3 65 110 110"), std::string::npos) << registry;
  // No default settings in the install folder and none saved: the first run's file stays empty.
  EXPECT_TRUE(fs::exists(DataDir() / "Settings.txt"));
  EXPECT_TRUE(ReadText(DataDir() / "Settings.txt").empty());

  ExpectStoredPicture(root / "story.png", "e2e/story_intro", 800 * 600 / 100);
  ExpectStoredPicture(root / "map.png", "e2e/map", 800 * 600 / 100);
  ExpectStoredPicture(root / "level.png", "e2e/level_t01", 800 * 600 / 100);
  ExpectStoredPicture(root / "complete.png", "e2e/complete_t01", 800 * 600 / 100);
  ExpectStoredPicture(root / "advance.png", "e2e/map_t01_completed", 800 * 600 / 100);
  ExpectStoredPicture(root / "howto.png", "e2e/howto_runes", 800 * 600 / 100);
  ExpectStoredPicture(root / "moved.png", "e2e/level_t02_moved", 800 * 600 / 100);
}

TEST_F(GameRun, LastLevelCompletedLeadsToTheEndingStory) {
  // The last level the archives hold, in the highest mode that has one.
  const std::map<std::string, std::string> manifest = Manifest();
  const char letters[] = "TENH";
  int mode = -1, index = -1;
  for (int m = 3; m >= 0 && mode < 0; m--)
    for (int i = GRID_LevelsPerMode[m] - 1; i >= 0 && mode < 0; i--) {
      char id[8];
      snprintf(id, sizeof id, "LEV_%c%02d", letters[m], i + 1);
      if (manifest.count(id) && fs::exists(fs::path(ZB_SOURCE_DIR) / "content/levels" / (std::string(id + 4) + ".moves")))
        mode = m, index = i;
    }
  ASSERT_GE(mode, 0);
  char levelId[8];
  snprintf(levelId, sizeof levelId, "%c%02d", letters[mode], index + 1);

  // A plain profile: every level completed but that one, which its mode's map shows.
  std::string plr = " VER 1 PUB 0 NAM \"\"90 111 101 \" HTIPS f HUI f VOLS 0.600000 0.800000 MUTE f PROGRESS";
  for (int m = 0; m < 4; m++) {
    plr += " " + std::to_string(m == mode ? index : 0);
    for (int i = 0; i < 100; i++)
      plr += (i < GRID_LevelsPerMode[m] && !(m == mode && i == index)) ? " 99" : " 0";
  }
  fs::create_directories(DataDir() / "Players");
  std::ofstream(DataDir() / "Players" / "Zoe.Plr", std::ios::binary) << plr;

  BoardView board(levelId);
  ASSERT_TRUE(board.ok());
  Script s = Started();
  s.Click(At("PAG_MAINMENU", "play"));  // levels completed: straight to the map
  s.Wait(20);
  char pic[8];
  snprintf(pic, sizeof pic, "pic%d", mode);
  s.Click(At("PAG_MAP", pic));
  s.Wait(90);
  Play(s, board, ReadText(fs::path(ZB_SOURCE_DIR) / "content/levels" / (std::string(levelId) + ".moves")));
  s.Wait(100);
  s.Click(At("PAG_COMPLETE", "ok"));
  s.Wait(300);  // the level fades out; the ending's first line and picture come in
  s.Shot(root / "ending.png");
  s.Close();

  ASSERT_EQ(RunScript(s.Text()), 0) << ReadText(root / "stderr.txt");
  const std::string log = Log();
  EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
  EXPECT_NE(log.find("Loading Page : PAG_STORY02"), std::string::npos) << log;
  const std::vector<int> progress = Progress(Unscrambled(ReadText(DataDir() / "Players" / "Zoe.Plr")));
  ASSERT_EQ(progress.size(), 404u);
  EXPECT_GT(progress[mode * 101 + 1 + index], 0) << levelId;
  ExpectStoredPicture(root / "ending.png", "e2e/story_ending", 800 * 600 / 100);
}

// Pixels of two pictures of one size whose channels differ by more than 8.
int PixelsApart(const Picture& a, const Picture& b) {
  int n = 0;
  for (size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4)
    for (size_t c = 0; c < 3; c++)
      if (std::abs((int)a.rgba[i + c] - (int)b.rgba[i + c]) > 8) {
        n++;
        break;
      }
  return n;
}

// The game ended on a completed level before the player left it (the window closed or
// Alt+F4 on the completion page, or a close in the fade after its click), or on the map
// before it moved the mode on: the level is kept as leaving it would keep it, and the
// map has moved on to the next level, where the next game starts.
TEST_F(GameRun, EndingTheGameOnACompletedLevelKeepsIt) {
  BoardView t01("T01");
  ASSERT_TRUE(t01.ok());
  const std::string t01Moves = StoredMoves("T01");
  ASSERT_FALSE(t01Moves.empty());
  // A player with one Easy level done, so that play leads to the map; T01 not done.
  std::string plr = " VER 1 PUB 0 NAM \"\"90 111 101 \" HTIPS t HUI f VOLS 0.600000 0.800000 MUTE f PROGRESS";
  for (int m = 0; m < 4; m++) {
    plr += " 0";
    for (int i = 0; i < 100; i++) plr += m == 1 && i == 0 ? " 9" : " 0";
  }
  const struct {
    const char* name;
    int afterClick;  // frames from the page's click to the close; 0: no click
    std::vector<const char*> close;  // the script lines of the close, a frame apart
  } cases[] = {
      {"window closed on the completion page", 0, {"close"}},
      {"Alt+F4 on the completion page", 0, {"keydown Left Alt", "keydown F4"}},
      {"window closed in the fade after the click", 20, {"close"}},
      // The fade takes a second (60 frames) and the map moves the mode on 77 frames later:
      // 100 frames after the click the map still shows the level it is leaving, as the
      // new player's run pictures it (e2e/map_t01_completed).
      {"window closed on the map before it moves on", 100, {"close"}},
  };
  Picture onThePage;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root / "data");
    fs::remove_all(root / "config");
    fs::create_directories(DataDir() / "Players");
    WriteText(DataDir() / "Players" / "Zoe.Plr", plr);
    Script s = Started();
    s.Click(At("PAG_MAINMENU", "play"));
    s.Wait(20);
    s.Click(At("PAG_MAP", "pic0"));  // Tutorial, level 1
    s.Wait(90);
    Play(s, t01, t01Moves);
    s.Wait(100);  // five passing checks, then the page waits a second
    if (c.afterClick > 0) s.Click(At("PAG_COMPLETE", "ok"), c.afterClick);
    s.Shot(root / "closed.png");
    for (const char* line : c.close) {
      s.Line(s.Frame(), line);
      s.Wait(1);
    }
    s.Wait(5);
    s.Shot(root / "after.png");  // never taken when the close ended the game
    s.Wait(30);
    s.Close();

    fs::remove(root / "after.png");
    ASSERT_EQ(RunScript(s.Text()), 0) << ReadText(root / "stderr.txt");
    EXPECT_FALSE(fs::exists(root / "after.png")) << "the game went on after the close";
    const std::string log = Log();
    EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
    EXPECT_NE(log.find("Loading Page : PAG_COMPLETE"), std::string::npos) << log;
    const std::vector<int> progress = Progress(Unscrambled(ReadText(DataDir() / "Players" / "Zoe.Plr")));
    ASSERT_EQ(progress.size(), 404u);
    EXPECT_EQ(progress[1], GRID_ExpertGoals[0][0]) << "T01 kept with its moves";
    EXPECT_EQ(progress[0], 1) << "the map moved on to T02";
    EXPECT_EQ(progress[101 + 1], 9) << "the Easy level kept";
    // The page shows until its click; in the fade it is gone.
    const Picture shot = ReadPicture(root / "closed.png");
    ASSERT_EQ(shot.width, 800u);
    if (c.afterClick == 0) {
      onThePage = shot;
    } else {
      ASSERT_FALSE(onThePage.rgba.empty());
      EXPECT_GT(PixelsApart(shot, onThePage), 800 * 600 / 100) << "the close came before the click";
    }
  }
}

}  // namespace
