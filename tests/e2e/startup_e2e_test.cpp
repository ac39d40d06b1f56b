// Whole-program runs of build/zembricks: a fresh data folder, an install folder with
// a minimal archive, and a script that closes the window; then damaged archives.
// A run that does not end in time is killed, so a hung start-up fails instead of
// hanging the suite.
#include "core/archive_format.h"
#include "core/archive_write.h"
#include "platform/d3d/image.h"
#include "support/scene_images.h"
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <filesystem>
#include <fstream>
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

void WriteText(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Long enough for a run under the sanitizers on a busy machine.
constexpr int kRunSeconds = 120;

struct RunResult {
  bool timedOut = false;
  bool exited = false;
  int status = -1;
  std::string stderrText;
};

class StartupRun : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zb_e2e_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    install = root / "install";
    fs::create_directories(install);
    fs::create_directories(root / "data");
    fs::create_directories(root / "config");
    WriteText(root / "script.txt", "# close the window at the main loop's frame 30\n+30 close\n");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  void MakeArchive(const std::string& gameIdText) {
    std::vector<LmoSource> entries{LMOW_FromText(LMO_GAMEID_CID, gameIdText)};
    std::string error;
    ASSERT_TRUE(LMOW_Write((install / "Zembricks.lmo").c_str(), entries, &error)) << error;
  }

  // Rewrites one header field (stored XORed with the header key).
  void PatchHeaderU32(u32 at, u32 value) {
    fs::path p = install / "Zembricks.lmo";
    std::string bytes = ReadText(p);
    for (u32 i = 0; i < 4; i++) bytes[at + i] = (char)(((value >> (8 * i)) & 0xFF) ^ LMO_HEADER_KEY[(at + i) % 8]);
    WriteText(p, bytes);
  }

  // Runs the game in the install folder with its own data and configuration folders.
  RunResult Run() {
    std::vector<std::string> env;
    for (char** e = environ; *e; e++) {
      std::string kv = *e;
      static const char* const kDrop[] = {"XDG_DATA_HOME=", "XDG_CONFIG_HOME=", "ZEMBRICKS_SCRIPT=", "DISPLAY=",
                                          "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=",
                                          "ASAN_OPTIONS="};
      bool drop = false;
      for (const char* d : kDrop) drop |= kv.rfind(d, 0) == 0;
      if (!drop) env.push_back(kv);
    }
    env.push_back("XDG_DATA_HOME=" + (root / "data").string());
    env.push_back("XDG_CONFIG_HOME=" + (root / "config").string());
    env.push_back("ZEMBRICKS_SCRIPT=" + (root / "script.txt").string());
    env.push_back("SDL_VIDEODRIVER=offscreen");
    env.push_back("SDL_AUDIODRIVER=dummy");
    env.push_back("ALSOFT_DRIVERS=null");
    // In the sanitizer build: content blocks that loaders keep live until the process
    // ends by design, so only memory errors and undefined behaviour are reported.
    const char* asan = getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan && asan[0] ? std::string(asan) + ":" : "") +
                  "detect_leaks=0");
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(&s[0]);
    envp.push_back(nullptr);

    std::string exe = std::string(ZB_BINARY_DIR) + "/zembricks";
    std::string errPath = (root / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The game finds its install folder as the current folder.
    std::string oldCwd = fs::current_path().string();
    fs::current_path(install);
    char* argv[] = {&exe[0], nullptr};
    pid_t pid = 0;
    int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
    fs::current_path(oldCwd);
    posix_spawn_file_actions_destroy(&actions);
    RunResult r;
    if (rc != 0) return r;
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kRunSeconds);
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        r.timedOut = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    r.exited = !r.timedOut && WIFEXITED(status);
    r.status = r.exited ? WEXITSTATUS(status) : -1;
    r.stderrText = ReadText(errPath);
    return r;
  }

  std::string Log() { return ReadText(DataDir() / "Log.txt"); }
  fs::path DataDir() const { return root / "data" / "Ostlewick" / "Zembricks"; }

  fs::path root, install;
};

// Fails unless the file is a picture of that size with more than one colour in it.
void ExpectPicture(const fs::path& png, u32 width, u32 height) {
  std::string bytes = ReadText(png);
  D3dDecodedImage image;
  ASSERT_EQ(D3D_DecodeImage((const u8*)bytes.data(), (u32)bytes.size(), &image), D3D_OK) << png;
  ASSERT_EQ(image.width, width);
  ASSERT_EQ(image.height, height);
  ASSERT_EQ(image.format, (u32)D3DFMT_A8R8G8B8);
  u32 differing = 0;
  for (size_t i = 4; i + 3 < image.bits.size(); i += 4)
    differing += std::memcmp(&image.bits[i], &image.bits[0], 3) != 0;
  EXPECT_GT(differing, width * height / 100) << "the frame is (nearly) one colour: " << png;
}

void ExpectNoSanitizerReport(const RunResult& r) {
  EXPECT_EQ(r.stderrText.find("Sanitizer"), std::string::npos) << r.stderrText;
  EXPECT_EQ(r.stderrText.find("runtime error:"), std::string::npos) << r.stderrText;
}

TEST_F(StartupRun, GameArchivesRunPastTheSplashAndTheLoadingBar) {
  // The archives the build made, in an install folder of their own.
  for (const fs::directory_entry& e : fs::directory_iterator(ZB_BINARY_DIR))
    if (e.path().extension() == ".lmo") fs::copy_file(e.path(), install / e.path().filename());
  ASSERT_TRUE(fs::exists(install / "Zembricks.lmo"));
  // Full screen waits two seconds before the logo, which a click then skips; the
  // welcome page has faded in by the main loop's fortieth frame.
  fs::path shot = root / "first.png";
  WriteText(root / "script.txt", "130 down left\n131 up left\n+40 screenshot " + shot.string() + "\n+41 close\n");
  RunResult r = Run();
  ASSERT_FALSE(r.timedOut) << r.stderrText;
  ASSERT_TRUE(r.exited) << r.stderrText;
  EXPECT_EQ(r.status, 0) << r.stderrText;
  ExpectNoSanitizerReport(r);
  std::string log = Log();
  EXPECT_NE(log.find("// Log Created"), std::string::npos) << log;
  EXPECT_NE(log.find("Zembricks v1.00.1"), std::string::npos) << log;
  EXPECT_NE(log.find("Install Dir = \"" + fs::canonical(install).string() + "\""), std::string::npos) << log;
  EXPECT_NE(log.find("Data Dir = \"" + DataDir().string() + "\""), std::string::npos) << log;
  // A first run has no profile: the welcome page opens once the loading is done.
  EXPECT_NE(log.find("Loading Page : PAG_PIWELCOME"), std::string::npos) << log;
  EXPECT_NE(log.find("// Closing Log"), std::string::npos) << log;
  // The counter line comes once.
  size_t counter = log.find("TIME_Update : Using QueryPerformanceFrequency()");
  EXPECT_NE(counter, std::string::npos);
  EXPECT_EQ(log.find("TIME_Update : Using", counter + 1), std::string::npos);
  EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
  ExpectPicture(shot, 800, 600);  // the frame as presented, not blank
  EXPECT_TRUE(fs::exists(DataDir() / "Settings.txt"));
  EXPECT_TRUE(fs::exists(root / "config" / "Ostlewick" / "Zembricks" / "Registry.txt"));
  // Nothing was confirmed, so no profile was written.
  EXPECT_TRUE(fs::is_empty(DataDir() / "Players"));
}

TEST_F(StartupRun, ArchiveWithOnlyTheGameIdStopsInOrder) {
  // The archive is accepted; past the splash the start-up misses the language file and stops.
  MakeArchive("#GAMEID ZEMB\n");
  WriteText(root / "script.txt", "130 down left\n131 up left\n400 close\n");
  RunResult r = Run();
  ASSERT_FALSE(r.timedOut) << r.stderrText;
  ASSERT_TRUE(r.exited) << r.stderrText;
  EXPECT_EQ(r.status, 1) << r.stderrText;
  ExpectNoSanitizerReport(r);
  std::string log = Log();
  EXPECT_NE(log.find("// Log Created"), std::string::npos) << log;
  EXPECT_NE(log.find("Zembricks v1.00.1"), std::string::npos) << log;
  EXPECT_NE(log.find("Install Dir = \""), std::string::npos) << log;
  EXPECT_NE(log.find("Data Dir = \""), std::string::npos) << log;
  EXPECT_EQ(log.find("LM89"), std::string::npos) << log;
  EXPECT_NE(log.find("Could not find main language file."), std::string::npos) << log;
  EXPECT_TRUE(fs::exists(DataDir() / "Settings.txt"));
  EXPECT_TRUE(fs::exists(root / "config" / "Ostlewick" / "Zembricks" / "Registry.txt"));
}

TEST_F(StartupRun, DamagedArchivesStopInOrderWithTheirMessage) {
  struct Case {
    const char* name;
    std::string gameId;
    u32 patchAt;  // header field to overwrite, 0 = none
    u32 value;
    const char* message;
  } cases[] = {
      {"bad magic", "#GAMEID ZEMB\n", 0, 0, "LMO file does not match EXE"},
      {"directory past the end", "#GAMEID ZEMB\n", LMO_HEADER_DIRSIZE_AT, 0x7FFFFFF0u,
       "Get Latest Version : Invalid LMO Files Found : LM89"},
      {"wrong game id", "#GAMEID ABCD\n", 0, 0, "Get Latest Version : Invalid LMO Files Found : LM89"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root / "data");
    fs::create_directories(root / "data");
    MakeArchive(c.gameId);
    if (c.patchAt) PatchHeaderU32(c.patchAt, c.value);
    if (std::string(c.name) == "bad magic") {
      std::string bytes = ReadText(install / "Zembricks.lmo");
      bytes[0] = (char)(bytes[0] ^ 0x20);  // "LMO" no more
      WriteText(install / "Zembricks.lmo", bytes);
    }
    RunResult r = Run();
    ASSERT_FALSE(r.timedOut) << r.stderrText;
    ASSERT_TRUE(r.exited) << r.stderrText;  // no crash, no signal
    EXPECT_EQ(r.status, 1) << r.stderrText;  // start-up stopped
    ExpectNoSanitizerReport(r);
    std::string log = Log();
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_NE(log.find("Zembricks v1.00.1"), std::string::npos);
  }
}

TEST_F(StartupRun, SceneContentPreloadsAndTheShutdownLogsTheRoutineStack) {
  // The game's own main archive with a level image and a puppet animation added.
  std::vector<LmoSource> entries;
  std::string error;
  ASSERT_TRUE(LMOW_ReadManifest((fs::path(ZB_CONTENT_BUILD_DIR) / "content" / "Zembricks.manifest").c_str(), &entries,
                                &error)) << error;
  LevelImageBuilder level;
  level.text = "#SCALE 2\r\n";
  level.Add(0, "START", 1, 2, 3, "#NAME Start");
  level.Add(2, "PATH", 0, 0, 0);
  level.entities.back().points = {1, 2, 3};
  PanBuilder anim;
  anim.AddKey(0.5f, 0, "SET(IVAR1, 1)").AddKey(1.0f);
  const std::vector<u8> lvl = level.Build(), pan = anim.Build();
  entries.push_back(LMOW_FromBytes("LVL_FIXTURE", lvl.data(), lvl.size()));
  entries.push_back(LMOW_FromBytes("PAN_FIXTURE", pan.data(), pan.size()));
  ASSERT_TRUE(LMOW_Write((install / "Zembricks.lmo").c_str(), entries, &error)) << error;
  for (const fs::directory_entry& e : fs::directory_iterator(ZB_BINARY_DIR))
    if (e.path().extension() == ".lmo" && e.path().filename() != "Zembricks.lmo")
      fs::copy_file(e.path(), install / e.path().filename());
  WriteText(root / "script.txt", "130 down left\n131 up left\n+2 close\n");
  RunResult r = Run();
  ASSERT_FALSE(r.timedOut) << r.stderrText;
  ASSERT_TRUE(r.exited) << r.stderrText;
  EXPECT_EQ(r.status, 0) << r.stderrText;
  ExpectNoSanitizerReport(r);
  const std::string log = Log();
  EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
  EXPECT_EQ(log.find("refused"), std::string::npos) << log;
  const size_t stack = log.find("Maximum Stack Used : 0");
  ASSERT_NE(stack, std::string::npos) << log;
  EXPECT_LT(stack, log.find("// Closing Log")) << log;
}

}  // namespace
