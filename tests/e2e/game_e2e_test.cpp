// Whole scripted games from empty data and configuration folders: a new player
// watches the introduction, plays T01 from its stored solution as mouse drags,
// sees the completion page and the map move on, opens how to play, pauses, resumes
// and restarts a level and quits; then a player with every level but one completed
// finishes it and reaches the ending story. Click positions come from the built pages
// (read with the game's own page reader) and board points from the game's own camera.
#include "core/config.h"
#include "graphics/camera.h"
#include "graphics/device.h"
#include "platform/d3d/image.h"
#include "puzzle/board.h"
#include "puzzle/level.h"
#include "puzzle/view_board.h"
#include "screens/story.h"
#include "support/screenshot.h"
#include "ui/page.h"
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The built main archive's entries: content id -> the file that was packed.
std::map<std::string, std::string> Manifest() {
  std::map<std::string, std::string> out;
  std::istringstream in(ReadText(fs::path(ZB_CONTENT_BUILD_DIR) / "content" / "Zembricks.manifest"));
  std::string cid, path;
  while (in >> cid >> path) out[cid] = path;
  return out;
}

struct Point {
  float x, y;
};

// An item's centre on a built page as the game reads it.
bool ItemCentre(const std::string& page, const char* item, Point* out) {
  std::string text = ReadText(Manifest()[page]);
  PAG_ResetAll();
  PAG_Select(0);
  PAG_Parse(text.data(), (u32)text.size());
  if (const PageTextItem* t = PAG_FindText(item, 0)) {
    *out = {t->x, t->y};
    return true;
  }
  if (const PagePictureItem* p = PAG_FindPicture(item, 0)) {
    *out = {p->x, p->y};
    return true;
  }
  return false;
}

// Where the game's board camera shows the centre of each cell of a level at play
// (level faded in, no completion light), on the 800 x 600 back buffer.
class BoardView {
 public:
  explicit BoardView(const std::string& levelId) {
    const std::string text = ReadText(Manifest()["LEV_" + levelId]);
    GRID_Init();
    ok_ = GRID_ParseLevel(text.data(), (u32)text.size());
    g_Display.width = 800;
    g_Display.height = 600;
    DEV_SetViewport(800, 600);
    GRID_Play.levelFade = 0;
    GRID_Play.lightFade = 0;
    GRID_SetBoardCamera();
    CAM_Update();
  }
  bool ok() const { return ok_; }
  Point Cell(int x, int y) const {
    Vec3 in{x + 0.5f, y + 0.5f, 0.0f}, out;
    CAM_Project(&in, &out);
    return {out.x / 800.0f, out.y / 600.0f};
  }

 private:
  bool ok_ = false;
};

// Builds a script of frame-numbered events with room between the steps.
class Script {
 public:
  explicit Script(int start) : frame_(start) {}
  void Line(int at, const std::string& what) { text_ += std::to_string(at) + " " + what + "\n"; }
  void Move(Point p, int at) { Line(at, "move " + std::to_string(p.x) + " " + std::to_string(p.y)); }
  void Click(Point p, int wait = 12) {
    Move(p, frame_);
    Line(frame_ + 2, "down left");
    Line(frame_ + 3, "up left");
    frame_ += wait;
  }
  void Type(const std::string& s) {
    Line(frame_, "text " + s);
    frame_ += (int)s.size() + 4;
  }
  void Key(const std::string& key, int wait = 12) {
    Line(frame_, "keydown " + key);
    Line(frame_ + 1, "keyup " + key);
    frame_ += wait;
  }
  void Shot(const fs::path& p) {
    Line(frame_, "screenshot " + p.string());
    frame_ += 2;
  }
  // One drag of a stored solution: grab the shape on (x, y), then lead it cell by cell.
  void Drag(const BoardView& board, int x, int y, const std::string& steps) {
    Move(board.Cell(x, y), frame_);
    Line(frame_ + 3, "down left");
    frame_ += 5;
    for (char c : steps) {
      x += c == 'R' ? 1 : c == 'L' ? -1 : 0;
      y += c == 'U' ? 1 : c == 'D' ? -1 : 0;
      Move(board.Cell(x, y), frame_);
      frame_ += 12;  // a cell's slide takes a seventh of a second
    }
    Line(frame_, "up left");
    frame_ += 24;  // the board settles and the move is counted
  }
  void Play(const BoardView& board, const std::string& moves) {
    std::istringstream lines(moves);
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream in(line);
      int x, y;
      std::string steps;
      if (in >> x >> y >> steps) Drag(board, x, y, steps);
    }
  }
  void Wait(int frames) { frame_ += frames; }
  void Close() { Line(frame_, "close"); }
  const std::string& Text() const { return text_; }

 private:
  int frame_;
  std::string text_;
};

int StartupFrames() {
  int entries = (int)Manifest().size();
  return 130 + 2 * entries + 60;  // the click past the logo, loading frames, a margin
}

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

class GameRun : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zb_game_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    install = root / "install";
    fs::create_directories(install);
    fs::create_directories(root / "data");
    fs::create_directories(root / "config");
    fs::create_directories(root / "home");
    for (const fs::directory_entry& e : fs::directory_iterator(ZB_BINARY_DIR))
      if (e.path().extension() == ".lmo") fs::copy_file(e.path(), install / e.path().filename());
  }
  void TearDown() override {
    std::error_code ec;
    if (!getenv("ZB_KEEP_E2E")) fs::remove_all(root, ec);
  }

  int Run(const std::string& script) {
    std::ofstream(root / "script.txt", std::ios::binary) << script;
    std::vector<std::string> env;
    for (char** e = environ; *e; e++) {
      std::string kv = *e;
      static const char* const kDrop[] = {"XDG_DATA_HOME=", "XDG_CONFIG_HOME=", "ZEMBRICKS_SCRIPT=", "DISPLAY=",
                                          "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=", "HOME="};
      bool drop = false;
      for (const char* d : kDrop) drop |= kv.rfind(d, 0) == 0;
      if (!drop) env.push_back(kv);
    }
    env.push_back("XDG_DATA_HOME=" + (root / "data").string());
    env.push_back("XDG_CONFIG_HOME=" + (root / "config").string());
    env.push_back("ZEMBRICKS_SCRIPT=" + (root / "script.txt").string());
    env.push_back("HOME=" + (root / "home").string());
    env.push_back("SDL_VIDEODRIVER=offscreen");
    env.push_back("SDL_AUDIODRIVER=dummy");
    env.push_back("ALSOFT_DRIVERS=null");
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(&s[0]);
    envp.push_back(nullptr);
    std::string exe = std::string(ZB_BINARY_DIR) + "/zembricks";
    std::string errPath = (root / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string oldCwd = fs::current_path().string();
    fs::current_path(install);
    char* argv[] = {&exe[0], nullptr};
    pid_t pid = 0;
    int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
    fs::current_path(oldCwd);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  Point At(const std::string& page, const char* item) {
    Point p{-1, -1};
    EXPECT_TRUE(ItemCentre(page, item, &p)) << page << " " << item;
    return p;
  }

  void ExpectPicture(const fs::path& png, const char* name) {
    std::string bytes = ReadText(png);
    ASSERT_FALSE(bytes.empty()) << png;
    D3dDecodedImage image;
    ASSERT_FALSE(D3D_Failed(D3D_DecodeImage((const u8*)bytes.data(), (u32)bytes.size(), &image)));
    std::vector<u8> rgba(image.bits.size());
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
      rgba[i] = image.bits[i + 2];
      rgba[i + 1] = image.bits[i + 1];
      rgba[i + 2] = image.bits[i];
      rgba[i + 3] = 255;
    }
    ScreenshotResult r =
        SCREENSHOT_Compare(name, rgba.data(), image.width, image.height, 8, image.width * image.height / 100);
    EXPECT_TRUE(r.matches) << r.message;
  }

  std::string Log() { return ReadText(DataDir() / "Log.txt"); }
  fs::path DataDir() const { return root / "data" / "Ostlewick" / "Zembricks"; }
  fs::path root, install;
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
  s.Play(t01, t01Moves);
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
  s.Play(t02, t02First);  // one move, so restart answers
  s.Click(HudRestart(), 100);
  s.Key("Escape");
  s.Click(At(pause, "menu"));
  s.Wait(10);
  s.Click(At(menu, "quit"));
  s.Wait(30);
  s.Close();  // only reached when the quit did not work

  ASSERT_EQ(Run(s.Text()), 0) << ReadText(root / "stderr.txt");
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
  const std::string registry = ReadText(root / "config" / "Ostlewick" / "Zembricks" / "Registry.txt");
  EXPECT_NE(registry.find("CurrentPlayer\tsz\t3 65 110 110"), std::string::npos) << registry;
  EXPECT_FALSE(ReadText(DataDir() / "Settings.txt").empty());

  ExpectPicture(root / "story.png", "e2e/story_intro");
  ExpectPicture(root / "map.png", "e2e/map");
  ExpectPicture(root / "level.png", "e2e/level_t01");
  ExpectPicture(root / "complete.png", "e2e/complete_t01");
  ExpectPicture(root / "advance.png", "e2e/map_t01_completed");
  ExpectPicture(root / "howto.png", "e2e/howto_runes");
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
  s.Play(board, ReadText(fs::path(ZB_SOURCE_DIR) / "content/levels" / (std::string(levelId) + ".moves")));
  s.Wait(100);
  s.Click(At("PAG_COMPLETE", "ok"));
  s.Wait(300);  // the level fades out; the ending's first line and picture come in
  s.Shot(root / "ending.png");
  s.Close();

  ASSERT_EQ(Run(s.Text()), 0) << ReadText(root / "stderr.txt");
  const std::string log = Log();
  EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
  EXPECT_NE(log.find("Loading Page : PAG_STORY02"), std::string::npos) << log;
  const std::vector<int> progress = Progress(Unscrambled(ReadText(DataDir() / "Players" / "Zoe.Plr")));
  ASSERT_EQ(progress.size(), 404u);
  EXPECT_GT(progress[mode * 101 + 1 + index], 0) << levelId;
  ExpectPicture(root / "ending.png", "e2e/story_ending");
}

}  // namespace
