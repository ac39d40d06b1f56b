// The screen tour: two scripted runs that take a picture of every screen at 800 x 600
// and lay them side by side, each with its name, in <build>/tour/sheet.png (the single
// pictures beside it), so that the whole game can be looked over at a glance.
// The first run starts from empty folders: splash, loading, welcome, main menu,
// profile choice, options, MP3 options and folder browser, the introduction, the
// level map, the first tutorial level with one move made and then completed, and a
// level of each other theme with one move made, with the pause page and both how-to
// pages on the way. The second run finishes the one level a profile has left and
// reaches the ending. Click positions come from the built pages, board points from
// the game's own camera.
#include "platform/d3d/png.h"
#include "puzzle/level.h"
#include "screens/story.h"
#include "support/e2e_board.h"
#include "support/e2e_harness.h"
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace e2e;

struct Shot {
  std::string file, label;
};

class TourRun : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    fs::create_directories(root / "home" / "Music");
    CopyBuiltArchives();
  }
  // "07_options.png": the pictures sort in the order they were taken.
  std::string Numbered(const std::string& name) const {
    char n[8];
    snprintf(n, sizeof n, "%02d_", (int)(shots.size() + 1) % 100);
    return n + name + ".png";
  }
  // Takes a picture now and remembers it for the sheet.
  void Snap(Script& s, const std::string& name, const std::string& label) {
    const std::string file = Numbered(name);
    s.Shot(root / file);
    shots.push_back({file, label});
  }
  // A picture at a frame of the start-up, before the main loop.
  void SnapAt(Script& s, int frame, const std::string& name, const std::string& label) {
    const std::string file = Numbered(name);
    s.Line(frame, "screenshot " + (root / file).string());
    shots.push_back({file, label});
  }
  int RunScript(const std::string& script) {
    RunResult r = Run(script);
    ExpectNoSanitizerReport(r);
    return r.exited ? r.status : -1;
  }
  // Counts the log's lines that hold `text`.
  size_t LogCount(const std::string& text) const {
    std::istringstream in(Log());
    std::string line;
    size_t n = 0;
    while (std::getline(in, line)) n += line.find(text) != std::string::npos;
    return n;
  }

  std::vector<Shot> shots;
};

// The click past the logo: late enough that the logo is seen (in full screen it
// starts after two seconds), and the frame of the first screen after the loading bar.
constexpr int kLogoClick = 250;

Script Started() {
  Script s(StartupFrames() - 130 + kLogoClick);
  s.Line(kLogoClick, "down left");
  s.Line(kLogoClick + 1, "up left");
  return s;
}

// The sheet: the pictures at half size, four a row, each named under it. Drawn from an
// SVG by the same rasteriser that makes the game's art.
constexpr int kColumns = 4, kTileW = 400, kTileH = 300, kLabelH = 28;

void WriteSheet(const fs::path& dir, const std::vector<Shot>& shots, const fs::path& errors) {
  const int rows = ((int)shots.size() + kColumns - 1) / kColumns;
  const int w = kColumns * kTileW, h = rows * (kTileH + kLabelH);
  std::ostringstream svg;
  svg << "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='" << w
      << "' height='" << h << "'>\n<rect width='100%' height='100%' fill='#28243a'/>\n";
  for (size_t i = 0; i < shots.size(); i++) {
    const int x = (int)(i % kColumns) * kTileW, y = (int)(i / kColumns) * (kTileH + kLabelH);
    svg << "<image x='" << x << "' y='" << y << "' width='" << kTileW << "' height='" << kTileH
        << "' xlink:href='" << shots[i].file << "'/>\n"
        << "<text x='" << x + kTileW / 2 << "' y='" << y + kTileH + 20
        << "' fill='white' font-family='DejaVu Sans' font-size='16' text-anchor='middle'>" << shots[i].label
        << "</text>\n";
  }
  svg << "</svg>\n";
  WriteText(dir / "sheet.svg", svg.str());
  const std::string tool = FindTool("rsvg-convert");
  ASSERT_FALSE(tool.empty()) << "rsvg-convert is needed for the sheet";
  const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const pid_t pid = SpawnChild({tool, "-o", (dir / "sheet.png").string(), (dir / "sheet.svg").string()},
                               EnvironmentWith({}), dir, -1, err);
  if (err >= 0) close(err);
  ASSERT_GT(pid, 0);
  Game rasteriser(pid, errors);  // reaps it, and ends it should it hang
  const RunResult r = rasteriser.Wait();
  ASSERT_TRUE(r.exited && r.status == 0) << "rsvg-convert failed: " << r.stderrText;
  const Picture sheet = ReadPicture(dir / "sheet.png");
  EXPECT_EQ(sheet.width, (u32)w);
  EXPECT_EQ(sheet.height, (u32)h);
}

TEST_F(TourRun, EveryScreenPicturedIntoOneSheet) {
  const std::string welcome = "PAG_PIWELCOME", menu = "PAG_MAINMENU", select = "PAG_PISELECT",
                    options = "PAG_OPTIONS", mp3 = "PAG_MP3OPTIONS", browse = "PAG_MP3BROWSE", map = "PAG_MAP",
                    pause = "PAG_PAUSE", how1 = "PAG_HOWTOPLAY1", how2 = "PAG_HOWTOPLAY2",
                    complete = "PAG_COMPLETE";
  // The tutorial's first five levels have the five themes (theme = number mod 5 + 1).
  const std::vector<std::string> levels = {"T01", "T02", "T03", "T04", "T05"};
  std::vector<BoardView> boards;
  for (const std::string& id : levels) {
    boards.emplace_back(id);
    ASSERT_TRUE(boards.back().ok()) << id;
    ASSERT_FALSE(FirstMove(id).empty()) << id;
  }
  Point nextTutorial;  // the map's arrow to the tutorial's next level
  ASSERT_TRUE(ButtonCentre(map, 3, &nextTutorial));

  // First run: a new player.
  Script s = Started();
  SnapAt(s, kLogoClick - 50, "splash", "splash");  // the logo at its brightest
  SnapAt(s, kLogoClick + 1 + (int)Manifest().size(), "loading", "loading");
  Snap(s, "welcome", "welcome");
  s.Type("Ann");
  s.Click(At(welcome, "create"), 40);
  Snap(s, "menu", "main menu");
  s.Click(At(menu, "players"), 40);
  Snap(s, "profiles", "profile choice");
  s.Click(At(select, "name"));
  s.Click(At(select, "select"), 40);
  s.Click(At(menu, "options"), 40);
  Snap(s, "options", "options");
  s.Click(At(options, "done"), 40);
  s.Click(At(menu, "mp3"), 40);
  Snap(s, "mp3", "MP3 options");
  s.Click(At(mp3, "browse"), 40);
  Snap(s, "browse", "MP3 folder browser");
  s.Click(At(browse, "cancel"), 40);
  s.Click(At(mp3, "back"), 40);
  s.Click(At(menu, "play"));  // nothing completed yet: the introduction
  s.Wait(240);
  Snap(s, "story_intro", "story: introduction");
  s.Click({STORY_CONTINUE_X, STORY_CONTINUE_Y});
  s.Wait(30);
  Snap(s, "map", "level map");

  // T01: one move, then the rest of its solution and the completion page.
  s.Click(At(map, "pic0"));
  s.Wait(90);  // the level fades in, then its info page
  std::istringstream t01(StoredMoves("T01"));
  std::string first, rest, line;
  std::getline(t01, first);
  while (std::getline(t01, line)) rest += line + "\n";
  Play(s, boards[0], first);
  Snap(s, "level_t01", "T01, theme 2, one move");
  Play(s, boards[0], rest);
  // The page as a player sees it on the way to its button: the beetle follows the
  // pointer onto "Continue".
  s.Move(At(complete, "ok"), s.Frame() + 30);
  s.Wait(100);  // five passing checks, then the page waits a second
  Snap(s, "complete", "completion");
  s.Click(At(complete, "ok"));
  s.Wait(240);  // the level fades out, the map moves on to T02

  // T02 with pause and how to play; then T03 to T05 chosen with the map's arrow.
  for (size_t i = 1; i < levels.size(); i++) {
    if (i > 1) s.Click(nextTutorial, 30);
    s.Click(At(map, "pic0"));
    s.Wait(90);
    Play(s, boards[i], FirstMove(levels[i]));
    Snap(s, "level_" + levels[i], levels[i] + ", theme " + std::to_string((i + 1) % 5 + 1) + ", one move");
    s.Key("Escape", 30);
    if (i == 1) {
      Snap(s, "pause", "pause");
      // The first demonstration fades in during its first second; two seconds in, its gem
      // shows at full strength with the mouse icon just over it.
      s.Click(At(pause, "howto"), 120);
      Snap(s, "howto1", "how to play 1");
      s.Click(At(how1, "next"), 40);
      Snap(s, "howto2", "how to play 2");
      s.Click(At(how2, "back"), 40);  // back to the paused level
    }
    s.Click(At(pause, "map"), 40);
  }
  s.Click(At(map, "back"), 40);
  s.Click(At(menu, "quit"));
  s.Wait(30);
  s.Close();  // only reached when the quit did not work
  ASSERT_EQ(RunScript(s.Text()), 0) << ReadText(root / "stderr.txt");
  EXPECT_EQ(Log().find("FATAL"), std::string::npos) << Log();
  // The info page and the completion page share a page slot: once the info page has
  // faded out it is not loaded again while the completion page shows.
  EXPECT_LE(LogCount("Loading Page : PAG_COMPLETE"), 1u);
  EXPECT_LE(LogCount("Loading Page : PAG_TUT01"), 1u);

  // Second run: a player with one level left finishes it and sees the ending. The
  // shortest stored solution of the tutorial keeps it quick.
  const std::string last = "T08";
  std::string plr = " VER 1 PUB 0 NAM \"\"90 111 101 \" HTIPS f HUI f VOLS 0.600000 0.800000 MUTE f PROGRESS";
  for (int m = 0; m < 4; m++) {
    plr += " " + std::to_string(m == 0 ? 7 : 0);
    for (int i = 0; i < 100; i++) plr += (i < GRID_LevelsPerMode[m] && !(m == 0 && i == 7)) ? " 99" : " 0";
  }
  fs::remove_all(DataDir() / "Players");
  fs::remove(ConfigDir() / "Registry.txt");
  fs::create_directories(DataDir() / "Players");
  std::ofstream(DataDir() / "Players" / "Zoe.Plr", std::ios::binary) << plr;
  BoardView board(last);
  ASSERT_TRUE(board.ok());
  Script e = Started();
  e.Click(At(menu, "play"), 30);  // levels completed: straight to the map
  e.Click(At(map, "pic0"));
  e.Wait(90);
  Snap(e, "level_" + last, last + ", theme 4, its info page");
  Play(e, board, StoredMoves(last));
  e.Wait(100);
  e.Click(At(complete, "ok"));
  e.Wait(300);  // the level fades out; the ending's first line and picture come in
  Snap(e, "story_ending", "story: ending");
  e.Close();
  ASSERT_EQ(RunScript(e.Text()), 0) << ReadText(root / "stderr.txt");
  EXPECT_NE(Log().find("Loading Page : PAG_STORY02"), std::string::npos);
  EXPECT_LE(LogCount("Loading Page : PAG_TUT08"), 1u);

  const fs::path out = fs::path(ZB_BINARY_DIR) / "tour";
  fs::remove_all(out);
  fs::create_directories(out);
  for (const Shot& shot : shots) {
    ExpectNotBlank(root / shot.file, 800, 600);
    // As the player sees them: the screen shows no alpha.
    const e2e::Picture p = ReadPicture(root / shot.file);
    EXPECT_TRUE(!p.rgba.empty() && D3D_WritePng((out / shot.file).c_str(), p.rgba.data(), p.width, p.height))
        << shot.file;
  }
  WriteSheet(out, shots, root / "rsvg.txt");
}

}  // namespace
