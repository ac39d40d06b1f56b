/*
 * Gives end-to-end tests what they need to drive the built game: click positions read from built
 * pages with the game's page reader, a Script that collects frame-numbered input lines, and a
 * fork-and-exec spawner. RunTest makes a temporary sandbox, writes the script into it, builds the
 * child's environment and starts the game. The Game it returns polls the child, and its watchdog
 * kills the game when neither the main thread's processor time nor the sandbox's files change.
 * Wait then collects the exit status and the captured standard error, which the sanitizer check
 * reads.
 */
#include "support/e2e_harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/d3d/image.h"
#include "support/screenshot.h"
#include "ui/page.h"

extern char** environ;

namespace e2e {

std::string FindTool(const char* name) {
  const char* path = getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty PATH entry stands for the current folder, as the shell treats it.
    const fs::path p = fs::path(dir.empty() ? "." : dir) / name;
    if (access(p.c_str(), X_OK) == 0) return p.string();
  }
  return "";
}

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

std::map<std::string, std::string> Manifest() {
  std::map<std::string, std::string> out;
  std::istringstream in(ReadText(fs::path(ZB_CONTENT_BUILD_DIR) / "content" / "Zembricks.manifest"));
  std::string cid, path;
  while (in >> cid >> path) out[cid] = path;
  return out;
}

bool ItemCentre(const std::string& page, const char* item, Point* out) {
  std::string text = ReadText(Manifest()[page]);
  // Every slot is cleared and the page is parsed into slot 0, so the lookups below see only this
  // page; text items are searched before pictures.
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

bool ButtonCentre(const std::string& page, int id, Point* out) {
  std::string text = ReadText(Manifest()[page]);
  PAG_ResetAll();
  PAG_Select(0);
  PAG_Parse(text.data(), (u32)text.size());
  // Only text items are searched for the button id, in the record that was just parsed into slot
  // 0.
  const PageRecord* record = PAG_Slot(0);
  for (i32 i = 0; i < record->textCount; i++)
    if (record->texts[i].buttonId == id) {
      *out = {record->texts[i].x, record->texts[i].y};
      return true;
    }
  return false;
}

float ItemSizeY(const std::string& page, const char* item) {
  Point unused;
  if (!ItemCentre(page, item, &unused)) return 0.0f;
  // ItemCentre has just parsed the page into slot 0, so this lookup reads the same record; an item
  // that is only a picture gives 0.
  const PageTextItem* t = PAG_FindText(item, 0);
  return t ? t->sizeY : 0.0f;
}

int StartupFrames() {
  int entries = (int)Manifest().size();
  // With 50 manifest entries this gives 130 + 100 + 60 = 290 frames.
  return 130 + 2 * entries + 60;  // the click past the logo, loading frames, a margin
}

void Script::Line(int at, const std::string& what) {
  // The "+" prefix marks a frame as counted from the main loop's first frame rather than from the
  // run's start.
  text_ += (mainLoop_ ? "+" : "") + std::to_string(at) + " " + what + "\n";
}

void Script::Move(Point p, int at) { Line(at, "move " + std::to_string(p.x) + " " + std::to_string(p.y)); }

// The pointer moves on frame_, is pressed two frames later and released one frame after that; the
// default wait of 12 leaves room after the release at frame_ + 3.
void Script::Click(Point p, int wait) {
  Move(p, frame_);
  Line(frame_ + 2, "down left");
  Line(frame_ + 3, "up left");
  frame_ += wait;
}

void Script::DoubleClick(Point p) {
  Move(p, frame_);
  Line(frame_ + 2, "down left");
  Line(frame_ + 3, "up left");
  Line(frame_ + 5, "down left");
  Line(frame_ + 6, "up left");
  frame_ += 16;
}

// Typing takes one frame per character plus 4, so "abc" advances frame_ by 7.
void Script::Type(const std::string& s) {
  Line(frame_, "text " + s);
  frame_ += (int)s.size() + 4;
}

void Script::Key(const std::string& key, int wait) {
  Line(frame_, "keydown " + key);
  Line(frame_ + 1, "keyup " + key);
  frame_ += wait;
}

void Script::Shot(const fs::path& p) {
  Line(frame_, "screenshot " + p.string());
  frame_ += 2;
}

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; e++) {
    const std::string kv = *e;
    bool replaced = false;
    // An entry is dropped when its "NAME=" prefix, '=' included, matches that of any extra, so an
    // extra "PATH=..." replaces PATH but leaves PATHX alone.
    for (const std::string& x : extra) replaced |= kv.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0;
    if (!replaced) env.push_back(kv);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

pid_t SpawnChild(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& cwd,
                 int outFd, int errFd, int fd3) {
  if (args.empty()) return -1;
  // Everything the child needs is made before the fork: after it, only system calls.
  std::vector<std::string> argv = args, envs = env;
  std::vector<char*> argp, envp;
  for (std::string& a : argv) argp.push_back(&a[0]);
  argp.push_back(nullptr);
  for (std::string& e : envs) envp.push_back(&e[0]);
  envp.push_back(nullptr);
  const std::string dir = cwd.string();
  // The parent's id is taken before the fork so that the child can tell whether the parent died
  // before PR_SET_PDEATHSIG took effect.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid < 0 ? -1 : pid;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);  // the test ended already
  const int null = open("/dev/null", O_RDWR);
  if (null < 0) _exit(127);
  // Onto their numbers; a descriptor already there keeps its place across the exec.
  const int from[4] = {null, outFd >= 0 ? outFd : null, errFd >= 0 ? errFd : null, fd3};
  for (int to = 0; to < 4; to++) {
    if (from[to] < 0) continue;
    if (from[to] == to) fcntl(to, F_SETFD, 0);
    else if (dup2(from[to], to) < 0) _exit(127);
  }
  if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
  // execve does not search PATH, so argv[0] must be a path; 127 is the exit status for any failure
  // in the child.
  execve(argp[0], argp.data(), envp.data());
  _exit(127);
}

namespace {

// The processor time the process's main thread has used, in clock ticks ("" when it
// is gone). The main thread runs the frames; other threads (the sound mixer) keep
// running while it is held up, in a message box for instance.
std::string CpuTicks(pid_t pid) {
  const std::string id = std::to_string(pid);
  // The task whose id equals the pid is the main thread, so only that thread's time is read, not
  // the whole process's.
  const std::string stat = ReadText("/proc/" + id + "/task/" + id + "/stat");
  // Fields after the command name (which may hold spaces): state is the 3rd, utime
  // the 14th and stime the 15th.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return "";
  std::istringstream in(stat.substr(close + 1));
  std::string field, utime, stime;
  // Counting starts at 3 because the first field after ")" is the state.
  for (int i = 3; i <= 15 && in >> field; i++) {
    if (i == 14) utime = field;
    if (i == 15) stime = field;
  }
  // This gives a value such as "1520+37"; a vanished process leaves the stat file empty, so the
  // function has already returned "" above.
  return utime + "+" + stime;
}

// Every file of the folder with its size and time of change.
std::string Files(const fs::path& dir) {
  std::string out;
  std::error_code ec;
  if (dir.empty()) return out;
  // A failure of the walk itself ends the listing quietly, while each entry's own errors go to e2,
  // so one unreadable file does not stop it.
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    if (!it->is_regular_file(e2)) continue;
    const auto size = it->file_size(e2);
    const auto time = it->last_write_time(e2).time_since_epoch().count();
    out += it->path().string() + " " + std::to_string(size) + " " + std::to_string(time) + "\n";
  }
  return out;
}

}  // namespace

Game::Game(pid_t pid, fs::path stderrPath, fs::path sandbox)
    : pid_(pid), stderrPath_(std::move(stderrPath)), sandbox_(std::move(sandbox)) {
  // All three clocks start at construction, so both limits count from here.
  started_ = lastProgress_ = lastLook_ = std::chrono::steady_clock::now();
}

Game::~Game() {
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    // Reaping after SIGKILL leaves no zombie behind.
    waitpid(pid_, &status_, 0);
  }
}

bool Game::Running() {
  if (pid_ <= 0 || ended_) return false;
  // WNOHANG returns 0 while the child runs; once it is reaped, ended_ stops any later call from
  // waiting on a pid that is gone.
  if (waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
  return !ended_;
}

bool Game::Watchdog() {
  using namespace std::chrono;
  const auto now = steady_clock::now();
  if (now - lastLook_ < seconds(1)) return false;  // a look walks the sandbox
  lastLook_ = now;
  // Progress is any change in the main thread's processor ticks or in any sandbox file's path,
  // size or time of change.
  const std::string seen = CpuTicks(pid_) + "\n" + Files(sandbox_);
  if (seen != progress_) {
    progress_ = seen;
    lastProgress_ = now;
  }
  const long stalled = (long)duration_cast<seconds>(now - lastProgress_).count();
  const long running = (long)duration_cast<seconds>(now - started_).count();
  // With the defaults, a game is killed after 120 s without progress or after 540 s in all; when
  // both hold, the stall is given as the reason.
  if (stalled < stallSeconds_ && running < limitSeconds_) return false;
  stopped_ = stalled >= stallSeconds_
                 ? "no progress for " + std::to_string(stalled) + " s (main thread idle, no file written)"
                 : "still running after " + std::to_string(running) + " s";
  kill(pid_, SIGKILL);
  waitpid(pid_, &status_, 0);
  ended_ = true;
  // Said where every failure message already looks.
  std::ofstream(stderrPath_, std::ios::app) << "\n[e2e watchdog] killed the game: " << stopped_ << "\n";
  return true;
}

bool Game::WaitFor(const std::function<bool()>& done) {
  for (;;) {
    if (done()) return true;
    // done is checked first, so a condition that already holds returns true even if the game has
    // ended; otherwise, a game that ended on its own returns false before the watchdog looks.
    if (!Running() || Watchdog()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

RunResult Game::Wait() {
  RunResult r;
  if (pid_ <= 0) return r;
  r.started = true;
  // A condition that never holds waits until the game ends or the watchdog kills it.
  WaitFor([] { return false; });
  r.timedOut = !stopped_.empty();
  // A game the watchdog killed counts as timed out and not as exited, so its status stays -1.
  r.exited = !r.timedOut && WIFEXITED(status_);
  r.status = r.exited ? WEXITSTATUS(status_) : -1;
  r.stderrText = ReadText(stderrPath_);
  return r;
}

void RunTest::SetUp() {
  char tmpl[] = "/tmp/zembricks-e2e-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so root takes the name it made.
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  root = tmpl;
  install = root / "install";
  for (const char* d : {"install", "data", "config", "home"}) fs::create_directories(root / d);
}

void RunTest::TearDown() {
  std::error_code ec;
  if (!getenv("ZB_KEEP_E2E")) fs::remove_all(root, ec);
}

void RunTest::CopyBuiltArchives() {
  for (const fs::directory_entry& e : fs::directory_iterator(ZB_BINARY_DIR))
    if (e.path().extension() == ".lmo") fs::copy_file(e.path(), install / e.path().filename());
}

std::unique_ptr<Game> RunTest::Start(const std::string& script, const std::vector<std::string>& extra) {
  WriteText(root / "script.txt", script);
  std::vector<std::string> env;
  // Entries are matched by their "NAME=" prefix; the dropped names come back from the defaults or
  // from extra, so the host's display, home and data folders do not reach the run.
  static const char* const kDrop[] = {"XDG_DATA_HOME=", "XDG_CONFIG_HOME=", "ZEMBRICKS_SCRIPT=", "DISPLAY=",
                                      "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=", "HOME=",
                                      "ASAN_OPTIONS="};
  for (char** e = environ; *e; e++) {
    std::string kv = *e;
    bool drop = false;
    for (const char* d : kDrop) drop |= kv.rfind(d, 0) == 0;
    if (!drop) env.push_back(kv);
  }
  // In the sanitizer build: content blocks that loaders keep live until the process
  // ends by design, so only memory errors and undefined behaviour are reported.
  const char* asan = getenv("ASAN_OPTIONS");
  const std::vector<std::string> defaults{
      "XDG_DATA_HOME=" + (root / "data").string(), "XDG_CONFIG_HOME=" + (root / "config").string(),
      "ZEMBRICKS_SCRIPT=" + (root / "script.txt").string(), "HOME=" + (root / "home").string(),
      "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
      std::string("ASAN_OPTIONS=") + (asan && asan[0] ? std::string(asan) + ":" : "") + "detect_leaks=0"};
  for (const std::string& kv : defaults) {
    const std::string name = kv.substr(0, kv.find('=') + 1);
    bool replaced = false;
    // A default is left out when an extra starts with the same "NAME="; the extras are appended
    // after the defaults.
    for (const std::string& mine : extra) replaced |= mine.rfind(name, 0) == 0;
    if (!replaced) env.push_back(kv);
  }
  env.insert(env.end(), extra.begin(), extra.end());

  const fs::path errPath = root / "stderr.txt";
  // O_CLOEXEC keeps this descriptor out of other children; SpawnChild dup2s it onto 2, and the
  // copy does not carry the flag.
  int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // The game finds its install folder as the current folder.
  pid_t pid = SpawnChild({std::string(ZB_BINARY_DIR) + "/zembricks"}, env, install, -1, err);
  if (err >= 0) close(err);
  // A failed spawn still gives a Game, with pid -1, so Started is false and Wait returns a result
  // with started false.
  return std::make_unique<Game>(pid, errPath, root);
}

RunResult RunTest::Run(const std::string& script, const std::vector<std::string>& env) {
  return Start(script, env)->Wait();
}

Point RunTest::At(const std::string& page, const char* item) {
  // When the item is missing, the test is marked failed but goes on with the point (-1, -1).
  Point p{-1, -1};
  EXPECT_TRUE(ItemCentre(page, item, &p)) << page << " " << item;
  return p;
}

Picture ReadPicture(const fs::path& png) {
  Picture out;
  const std::string bytes = ReadText(png);
  D3dDecodedImage image;
  // Only A8R8G8B8 images are accepted; any other format gives an empty picture.
  if (bytes.empty() || D3D_Failed(D3D_DecodeImage((const u8*)bytes.data(), (u32)bytes.size(), &image)) ||
      image.format != (u32)D3DFMT_A8R8G8B8)
    return out;
  out.width = image.width;
  out.height = image.height;
  out.rgba.resize(image.bits.size());
  // Bytes 0 and 2 of each pixel swap places to give R, G, B order, and alpha is forced to 255.
  for (size_t i = 0; i + 3 < out.rgba.size(); i += 4) {
    out.rgba[i] = image.bits[i + 2];
    out.rgba[i + 1] = image.bits[i + 1];
    out.rgba[i + 2] = image.bits[i];
    out.rgba[i + 3] = 255;
  }
  return out;
}

void ExpectNotBlank(const fs::path& png, u32 width, u32 height) {
  const Picture p = ReadPicture(png);
  ASSERT_FALSE(p.rgba.empty()) << "not a picture: " << png;
  ASSERT_EQ(p.width, width);
  ASSERT_EQ(p.height, height);
  u32 differing = 0;
  // Counts the pixels whose colour differs from the first pixel's; at 800 x 600, more than 4800
  // must differ.
  for (size_t i = 4; i + 3 < p.rgba.size(); i += 4) differing += std::memcmp(&p.rgba[i], &p.rgba[0], 3) != 0;
  EXPECT_GT(differing, width * height / 100) << "the frame is (nearly) one colour: " << png;
}

void ExpectStoredPicture(const fs::path& png, const char* name, u32 budget) {
  const Picture p = ReadPicture(png);
  ASSERT_FALSE(p.rgba.empty()) << "not a picture: " << png;
  // 8 is the tolerance for each channel.
  ScreenshotResult r = SCREENSHOT_Compare(name, p.rgba.data(), p.width, p.height, 8, budget);
  EXPECT_TRUE(r.matches) << r.message;
}

void ExpectNoSanitizerReport(const RunResult& r) {
  // "Sanitizer" matches the headers of sanitizer reports, and "runtime error:" matches the
  // undefined-behaviour checker's lines.
  EXPECT_EQ(r.stderrText.find("Sanitizer"), std::string::npos) << r.stderrText;
  EXPECT_EQ(r.stderrText.find("runtime error:"), std::string::npos) << r.stderrText;
}

}  // namespace e2e
