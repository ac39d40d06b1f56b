// Whole-program runs of build/zembricks for the end-to-end suites: a sandbox of
// install, data, configuration and home folders, the script of frame-numbered input,
// the run itself with a watchdog, and the checks of the pictures a run writes.
// Click positions come from the built pages, read with the game's own page reader.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/types.h"

namespace e2e {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& p);
// A program's full path found through PATH; empty when it is not there.
std::string FindTool(const char* name);
void WriteText(const fs::path& p, const std::string& text);

// The built main archive's entries: content id -> the file that was packed.
std::map<std::string, std::string> Manifest();

struct Point {
  float x, y;
};

// An item's centre on a built page as the game reads it; false when the page has no
// such item.
bool ItemCentre(const std::string& page, const char* item, Point* out);
// The centre of the text button with that id on a built page (for buttons the page
// gives no name); false when there is none.
bool ButtonCentre(const std::string& page, int id, Point* out);
// The height of a text item (0 when there is none).
float ItemSizeY(const std::string& page, const char* item);

// The first frame after the click past the logo and the loading bar, with a margin.
int StartupFrames();

// Builds a script of frame-numbered events with room between the steps. Frames count
// from the run's start, or with `mainLoop` from the main loop's first frame.
class Script {
 public:
  explicit Script(int start, bool mainLoop = false) : frame_(start), mainLoop_(mainLoop) {}
  void Line(int at, const std::string& what);
  void Move(Point p, int at);
  void Click(Point p, int wait = 12);
  void DoubleClick(Point p);
  void Type(const std::string& s);
  void Key(const std::string& key, int wait = 12);
  void Shot(const fs::path& p);
  void Wait(int frames) { frame_ += frames; }
  void Close() { Line(frame_, "close"); }
  int Frame() const { return frame_; }
  const std::string& Text() const { return text_; }

 private:
  int frame_;
  bool mainLoop_;
  std::string text_;
};

// Starts a program (argv[0] a path) with exactly `env`, in `cwd` when given, with
// standard input from /dev/null, standard output and error on the given descriptors
// (-1: /dev/null) and, when `fd3` is set, that descriptor as 3. The child is killed
// when the test process ends, so a test that dies leaves no program behind (a game
// waiting on a pipe would wait for good). -1 when it could not be started.
pid_t SpawnChild(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& cwd,
                 int outFd, int errFd, int fd3 = -1);
// The environment of the test process with `extra` entries ("NAME=value") replacing
// those of the same name.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra);

// The watchdog of a run: it ends a game that has made no progress (its main thread
// used no processor time and it wrote no file in its sandbox, so it drew no frame and
// logged no line) for kStallSeconds, or that is still running after kRunLimitSeconds,
// far above what a run under the sanitizers on a busy machine takes.
constexpr int kStallSeconds = 120;
constexpr int kRunLimitSeconds = 540;

struct RunResult {
  bool started = false;
  bool timedOut = false;  // the watchdog ended it
  bool exited = false;    // ended by exit, not by a signal
  int status = -1;        // the exit status when it exited
  std::string stderrText;  // ends with the watchdog's reason when it ended the game
};

// A started game. Ending the object kills a game that is still running.
class Game {
 public:
  // `sandbox`: the folder whose files count as the game's output (none when empty).
  Game(pid_t pid, fs::path stderrPath, fs::path sandbox = {});
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;
  ~Game();
  bool Started() const { return pid_ > 0; }
  // False once the process has ended (it is reaped then).
  bool Running();
  // Polls until `done` holds (true), or until the game ends or the watchdog ends it.
  bool WaitFor(const std::function<bool()>& done);
  // Waits for the end; the watchdog kills a game that stalls or runs too long.
  RunResult Wait();
  // Other watchdog limits than the defaults (the harness's own tests).
  void SetLimits(int stallSeconds, int limitSeconds) { stallSeconds_ = stallSeconds, limitSeconds_ = limitSeconds; }
  // Why the watchdog ended the game; empty while it has not.
  const std::string& Stopped() const { return stopped_; }

 private:
  // Ends the game when it has stalled or run too long; true when it did.
  bool Watchdog();

  pid_t pid_;
  fs::path stderrPath_, sandbox_;
  bool ended_ = false;
  int status_ = 0;
  std::string stopped_;
  int stallSeconds_ = kStallSeconds, limitSeconds_ = kRunLimitSeconds;
  std::chrono::steady_clock::time_point started_, lastProgress_, lastLook_;
  std::string progress_;  // what was seen at the last look
};

// A fixture with fresh folders under /tmp: install (the current folder of the game),
// data, config and home. ZB_KEEP_E2E=1 keeps them after the test.
class RunTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The archives the build made, into the install folder.
  void CopyBuiltArchives();
  // Starts the game with the script; `env` entries ("NAME=value") replace the
  // defaults (offscreen video, no audio device, the sandbox's folders).
  std::unique_ptr<Game> Start(const std::string& script, const std::vector<std::string>& env = {});
  // Starts it and waits for the end.
  RunResult Run(const std::string& script, const std::vector<std::string>& env = {});

  std::string Log() const { return ReadText(DataDir() / "Log.txt"); }
  fs::path DataDir() const { return root / "data" / "Ostlewick" / "Zembricks"; }
  fs::path ConfigDir() const { return root / "config" / "Ostlewick" / "Zembricks"; }
  Point At(const std::string& page, const char* item);

  fs::path root, install;
};

// A picture file read as R, G, B, A bytes, top row first; empty when unreadable.
struct Picture {
  u32 width = 0, height = 0;
  std::vector<u8> rgba;
};
Picture ReadPicture(const fs::path& png);

// Fails unless the file is a picture of that size with more than one colour in it.
void ExpectNotBlank(const fs::path& png, u32 width, u32 height);
// Compares the picture with the stored one (tests/data/<name>.png): channels may differ
// by 8, and at most `budget` pixels by more.
void ExpectStoredPicture(const fs::path& png, const char* name, u32 budget);
void ExpectNoSanitizerReport(const RunResult& r);

}  // namespace e2e
