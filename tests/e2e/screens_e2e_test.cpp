// A whole scripted run from empty data and configuration folders: welcome, main menu,
// options, a second profile, the MP3 folder browser, quit; then a second run that goes
// straight to the main menu. Click positions come from the built pages, read with the
// game's own page reader.
#include "support/audio_fixtures.h"
#include "platform/d3d/image.h"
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

// The built archive's entries: content id -> the file that was packed.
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

// An item's centre on a page as the game reads it.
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

float ItemSizeY(const std::string& page, const char* item) {
  Point unused;
  if (!ItemCentre(page, item, &unused)) return 0.0f;
  const PageTextItem* t = PAG_FindText(item, 0);
  return t ? t->sizeY : 0.0f;
}

// Builds a script of frame-numbered events with room between the steps.
class Script {
 public:
  explicit Script(int start) : frame_(start) {}
  void Line(int at, const std::string& what) { text_ += std::to_string(at) + " " + what + "\n"; }
  void Click(Point p, int wait = 12) {
    Line(frame_, "move " + std::to_string(p.x) + " " + std::to_string(p.y));
    Line(frame_ + 2, "down left");
    Line(frame_ + 3, "up left");
    frame_ += wait;
  }
  void DoubleClick(Point p) {
    Line(frame_, "move " + std::to_string(p.x) + " " + std::to_string(p.y));
    Line(frame_ + 2, "down left");
    Line(frame_ + 3, "up left");
    Line(frame_ + 5, "down left");
    Line(frame_ + 6, "up left");
    frame_ += 16;
  }
  void Type(const std::string& s) {
    Line(frame_, "text " + s);
    frame_ += (int)s.size() + 4;
  }
  void Key(const std::string& key) {
    Line(frame_, "keydown " + key);
    Line(frame_ + 1, "keyup " + key);
    frame_ += 12;
  }
  void Shot(const fs::path& p) {
    Line(frame_, "screenshot " + p.string());
    frame_ += 2;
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

class ScreensRun : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zb_screens_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    install = root / "install";
    fs::create_directories(install);
    fs::create_directories(root / "data");
    fs::create_directories(root / "config");
    fs::create_directories(root / "home" / "Music");
    for (const fs::directory_entry& e : fs::directory_iterator(ZB_BINARY_DIR))
      if (e.path().extension() == ".lmo") fs::copy_file(e.path(), install / e.path().filename());
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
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
    ScreenshotResult r = SCREENSHOT_Compare(name, rgba.data(), image.width, image.height, 8, image.width * image.height / 200);
    EXPECT_TRUE(r.matches) << r.message;
  }

  std::string Log() { return ReadText(DataDir() / "Log.txt"); }
  fs::path DataDir() const { return root / "data" / "Ostlewick" / "Zembricks"; }
  fs::path root, install;
};

std::string Unscrambled(std::string s) {
  if (!s.empty() && ((unsigned char)s[0] & 0x80))
    for (char& c : s) c = (char)(c ^ 0xA7);
  return s;
}

TEST_F(ScreensRun, NewPlayerThroughMenusOptionsProfilesAndMp3ThenStraightToTheMenu) {
  for (const char* n : {"one.mp3", "two.mp3"})
    ASSERT_TRUE(fixtures::MakeMp3((root / "home" / "Music" / n).string(), 0.3f, 22050, 440.0f));

  const std::string welcome = "PAG_PIWELCOME", menu = "PAG_MAINMENU", options = "PAG_OPTIONS",
                    select = "PAG_PISELECT", create = "PAG_PICREATE", mp3 = "PAG_MP3OPTIONS",
                    browse = "PAG_MP3BROWSE";
  Script s(StartupFrames());
  s.Line(130, "down left");  // skips the logo
  s.Line(131, "up left");
  s.Shot(root / "welcome.png");
  s.Type("Ann");
  s.Click(At(welcome, "create"));
  s.Wait(10);
  s.Shot(root / "menu.png");
  s.Click(At(menu, "options"));
  s.Wait(10);
  s.Shot(root / "options.png");
  s.Click(At(options, "effects"));  // the middle of the slider: about half volume
  s.Click(At(options, "full"), 40);  // to a window
  s.Click(At(options, "full"), 40);  // and back to full screen
  s.Click(At(options, "done"));
  s.Click(At(menu, "players"));
  s.Click(At(select, "create"));
  s.Type("Bob");
  s.Key("Return");
  s.Click(At(menu, "players"));
  // Two names: the list's first line moves up by half a line.
  Point name = At(select, "name");
  const float step = ItemSizeY(select, "name") * 0.075f;
  s.Click({0.5f, name.y - step * 0.5f});  // Ann, the first line
  Point choose = At(select, "select");
  s.Click({choose.x, choose.y + step * 0.5f});
  s.Click(At(menu, "mp3"));
  s.Click(At(mp3, "browse"));
  s.DoubleClick(At(browse, "entry0"));  // the home drive
  s.DoubleClick(At(browse, "entry1"));  // "Music", after the way back
  s.Click(At(browse, "use"));
  s.Click(At(mp3, "back"));
  s.Click(At(menu, "quit"));
  s.Wait(30);
  s.Close();  // only reached when the quit did not work

  ASSERT_EQ(Run(s.Text()), 0) << ReadText(root / "stderr.txt");
  std::string log = Log();
  EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
  EXPECT_NE(log.find("// Closing Log"), std::string::npos);

  fs::path players = DataDir() / "Players";
  std::string ann = ReadText(players / "Ann.Plr");
  ASSERT_FALSE(ann.empty());
  EXPECT_TRUE((unsigned char)ann[0] & 0x80) << "not scrambled";
  ann = Unscrambled(ann);
  for (const char* item : {" VER 1", " PUB 0", " NAM \"\"65 110 110 \"", " HTIPS f", " HUI f", " VOLS ", " MUTE f", " PROGRESS 0"})
    EXPECT_NE(ann.find(item), std::string::npos) << item << " in " << ann.substr(0, 120);
  float music = 0, effects = 0;
  ASSERT_EQ(sscanf(ann.c_str() + ann.find(" VOLS ") + 6, "%f %f", &music, &effects), 2);
  EXPECT_NEAR(music, 0.6f, 1e-5);
  EXPECT_NEAR(effects, 0.51f, 0.05f);  // moved from 0.8 by the slider
  EXPECT_FALSE(ReadText(players / "Bob.Plr").empty());
  std::string dir = " DIR \"\"";
  for (char c : (root / "home" / "Music").string()) dir += std::to_string((int)(unsigned char)c) + " ";
  std::string annMp3 = ReadText(players / "Ann.Mp3");
  EXPECT_NE(annMp3.find(dir + "\""), std::string::npos) << annMp3;
  EXPECT_NE(annMp3.find(" PLAYING"), std::string::npos) << annMp3;
  std::string registry = ReadText(root / "config" / "Ostlewick" / "Zembricks" / "Registry.txt");
  EXPECT_NE(registry.find("CurrentPlayer\tsz\t3 65 110 110"), std::string::npos) << registry;
  std::string settings = ReadText(DataDir() / "Settings.txt");
  EXPECT_NE(settings.find("#WINDOWED(0)"), std::string::npos) << settings;

  ExpectPicture(root / "welcome.png", "screens/welcome");
  ExpectPicture(root / "menu.png", "screens/mainmenu");
  ExpectPicture(root / "options.png", "screens/options");

  // The second run remembers the player: straight to the main menu, greeting Ann.
  Script again(StartupFrames());
  again.Line(130, "down left");
  again.Line(131, "up left");
  again.Shot(root / "menu2.png");
  again.Close();
  ASSERT_EQ(Run(again.Text()), 0) << ReadText(root / "stderr.txt");
  log = Log();
  EXPECT_EQ(log.find("Loading Page : PAG_PI"), std::string::npos) << log;
  EXPECT_NE(log.find("Loading Page : PAG_MAINMENU"), std::string::npos);
  ExpectPicture(root / "menu2.png", "screens/mainmenu_again");
}

}  // namespace
