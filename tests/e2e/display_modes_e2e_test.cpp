// The game on a real X desktop: a virtual X server (Xvfb) of its own with a window
// manager (openbox). The default full-screen start must cover the desktop with the
// back buffer scaled in, its aspect kept; windowed must be a framed window of the
// back buffer's size; and the options page's switches between them must keep both
// right. The window is read with the X tools (xwininfo, xprop, xwd).
//
// The run is held still while the window is read: the script writes a picture to an
// ordinary file and, on the next frame, to a named pipe, where the game waits until
// the test reads it.
#include "support/e2e_harness.h"
#include "support/slow_x11.h"
#include "support/x11_desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace e2e;
using Clock = std::chrono::steady_clock;

constexpr int kDesktopW = 1600, kDesktopH = 900;  // wider than 4:3, so full screen has bars
constexpr int kSettleSeconds = 20;                // the window manager's answer to a change

// Starts a program with its output going to `log` (and with fd 3 = `fd3` when set).
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, const fs::path& log,
            int fd3 = -1) {
  const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  const pid_t pid = SpawnChild(args, EnvironmentWith(extraEnv), "", out, out, fd3);
  if (out >= 0) close(out);
  return pid;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 100; i++) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// What an X tool printed on its standard output.
std::string Output(const std::vector<std::string>& args, const std::string& display) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return "";
  const pid_t pid = SpawnChild(args, EnvironmentWith({"DISPLAY=" + display}), "", fds[1], -1);
  close(fds[1]);
  std::string out;
  char buf[65536];
  ssize_t n;
  while (pid > 0 && (n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, (size_t)n);
  close(fds[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  return out;
}

// Polls until `done` holds or the time is up; true when it held.
bool WaitUntil(int seconds, const std::function<bool()>& done) {
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    if (done()) return true;
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The tools the desktop needs; empty when all are there.
std::string MissingTools() {
  std::string missing;
  for (const char* tool : {"Xvfb", "openbox", "xwininfo", "xprop", "xwd", "xrandr", "wmctrl", "xdotool"})
    if (FindTool(tool).empty()) missing += std::string(" ") + tool;
  return missing;
}

struct Area {
  int x, y, width, height;
};

int After(const std::string& text, const std::string& label) {
  size_t at = text.find(label);
  return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + label.size());
}

// A virtual X server on a free display with openbox managing it.
class Desktop {
 public:
  // With `slowManager`, openbox hears of the server's events through a link that can
  // hold them back (SlowManager).
  bool Start(const fs::path& dir, std::string* why, int width = kDesktopW, int height = kDesktopH,
             bool slowManager = false) {
    if (!StartServer(dir, why, width, height)) return false;
    if (slowManager) {
      link_ = std::make_unique<SlowX11Events>();
      if (!link_->Start(display_, why)) return false;
    }
    return StartManager(dir, why);
  }

  // The X server alone. Its screen may later shrink below this size, never grow past it.
  bool StartServer(const fs::path& dir, std::string* why, int width = kDesktopW, int height = kDesktopH) {
    dir_ = dir;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return *why = "no pipe", false;
    // -noreset: by default the server starts over whenever its last client leaves, and
    // that drops every connection still in its handshake. The readiness polls below
    // connect and leave while openbox is still connecting, so on a slow machine
    // openbox was cut off and could not open the display. (It also keeps the modes
    // that xrandr adds.)
    xvfb_ = Spawn({FindTool("Xvfb"), "-displayfd", "3", "-noreset", "-screen", "0",
                   std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp"},
                  {}, dir / "xvfb.log", fds[1]);
    close(fds[1]);
    // The server writes its display number once it accepts clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto deadline = Clock::now() + std::chrono::seconds(kStartSeconds);
    while (xvfb_ > 0 && number.find('\n') == std::string::npos && Clock::now() < deadline) {
      if (poll(&p, 1, 100) <= 0) continue;
      char c;
      if (read(fds[0], &c, 1) != 1) break;
      number += c;
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) return *why = "Xvfb did not start" + Logs(), false;
    display_ = ":" + number.substr(0, number.find('\n'));
    return true;
  }

  bool StartManager(const fs::path& dir, std::string* why) {
    fs::create_directories(dir / "wm");
    wm_ = Spawn({FindTool("openbox")}, {"DISPLAY=" + (link_ ? link_->Display() : display_), "HOME=" + (dir / "wm").string(),
                                        "XDG_CONFIG_HOME=" + (dir / "wm").string()},
                dir / "openbox.log");
    // Managing once it has announced itself on the root window.
    bool gone = false;
    if (!WaitUntil(kStartSeconds, [&] {
          if (!Alive(wm_) || !Alive(xvfb_)) return gone = true;
          return Output({FindTool("xprop"), "-root", "_NET_SUPPORTING_WM_CHECK"}, display_).find("window id") !=
                 std::string::npos;
        }) ||
        gone)
      return *why = "openbox did not start" + Logs(), false;
    // It announces itself before it manages windows: one mapped in between is left alone.
    if (!X11ManagerAnswers(display_, kStartSeconds)) return *why = "openbox does not answer" + Logs(), false;
    return true;
  }

  ~Desktop() {
    panel_.reset();
    Stop(wm_);
    link_.reset();
    Stop(xvfb_);
  }
  // From now on openbox hears of every event this much later (a slow link only).
  void SlowManager(int milliseconds) {
    if (link_) link_->SetDelay(milliseconds);
  }

  // A panel of `height` along the top, once the manager has left it out of its work area.
  bool AddPanel(int height, std::string* why) {
    panel_ = std::make_unique<X11Panel>();
    return panel_->Start(display_, height, why) &&
           HasWorkArea({0, height, Width(), Height() - height}, "leave the panel out", why);
  }

  // A second monitor to the right of the first, filling the rest of the screen: one the
  // manager counts (a RandR monitor of its own, with no output), so its work area spans
  // the whole screen, wider than the game's monitor.
  bool AddMonitorBeside(int x, std::string* why) {
    Tool("xrandr", {"--setmonitor", "beside", std::to_string(Width() - x) + "/0x" + std::to_string(Height()) +
                                                  "/0+" + std::to_string(x) + "+0",
                    "none"});
    return HasWorkArea({0, 0, Width(), Height()}, "span both monitors", why);
  }
  const std::string& Display() const { return display_; }

  // Runs an X tool on this display; its output.
  std::string Tool(const char* name, std::vector<std::string> args) const {
    args.insert(args.begin(), FindTool(name));
    return Output(args, display_);
  }

  // Gives the one monitor a new mode of its own (made and added first) and the screen
  // a size: the monitor's, or a larger screen of which it shows a part. Empty when done.
  std::string SetMonitor(int width, int height, int screenW = 0, int screenH = 0) const {
    const std::string listing = Tool("xrandr", {});
    const size_t connected = listing.find(" connected");
    if (connected == std::string::npos) return "no monitor: " + listing;
    const std::string output = listing.substr(listing.rfind('\n', connected) + 1,
                                              connected - listing.rfind('\n', connected) - 1);
    const std::string mode = std::to_string(width) + "x" + std::to_string(height);
    Tool("xrandr", {"--newmode", mode, "0", std::to_string(width), "0", "0", "0", std::to_string(height), "0", "0",
                    "0"});
    Tool("xrandr", {"--addmode", output, mode});
    std::vector<std::string> set;
    if (screenW > 0) set = {"--fb", std::to_string(screenW) + "x" + std::to_string(screenH)};
    set.insert(set.end(), {"--output", output, "--mode", mode});
    Tool("xrandr", set);
    const std::string after = Tool("xrandr", {});
    const std::string want = output + " connected " + mode + "+0+0";
    if (after.find(want) == std::string::npos) return "xrandr did not set " + want + ":\n" + after;
    return "";
  }

 private:
  static constexpr int kStartSeconds = 60;

  // False once the process has ended (it is reaped then, and its id forgotten).
  static bool Alive(pid_t& pid) {
    if (pid <= 0) return false;
    if (waitpid(pid, nullptr, WNOHANG) != pid) return true;
    pid = -1;
    return false;
  }
  // For a failure message: the display, which programs are still running, their logs.
  std::string Logs() {
    const bool server = Alive(xvfb_), manager = Alive(wm_);
    return " (display " + (display_.empty() ? std::string("not announced") : display_) + ", Xvfb " +
           (server ? "running" : "ended") + ", openbox " + (manager ? "running" : "not running") +
           ")\n--- xvfb.log:\n" + ReadText(dir_ / "xvfb.log") + "--- openbox.log:\n" +
           ReadText(dir_ / "openbox.log");
  }

  int Width() const { return After(Tool("xwininfo", {"-root"}), "Width:"); }
  int Height() const { return After(Tool("xwininfo", {"-root"}), "Height:"); }

  // Waits for the manager's work area of the first desktop to be `a`.
  bool HasWorkArea(const Area& a, const char* what, std::string* why) const {
    const std::string want = "= " + std::to_string(a.x) + ", " + std::to_string(a.y) + ", " +
                             std::to_string(a.width) + ", " + std::to_string(a.height);
    std::string area;
    if (WaitUntil(kSettleSeconds, [&] {
          area = Tool("xprop", {"-root", "_NET_WORKAREA"});
          return area.find(want) != std::string::npos;
        }))
      return true;
    return *why = std::string("the work area does not ") + what + ": " + area, false;
  }

  pid_t xvfb_ = -1, wm_ = -1;
  std::unique_ptr<SlowX11Events> link_;
  std::unique_ptr<X11Panel> panel_;
  std::string display_;
  fs::path dir_;
};

// The game's window as the X server and the window manager see it.
struct WindowState {
  std::string id;  // empty: no managed window
  bool viewable = false;
  int x = 0, y = 0, width = 0, height = 0;  // the client area on the screen
  bool fullScreenState = false, maximisedState = false;
  int frame[4] = {0, 0, 0, 0};  // left, right, top, bottom decoration
  int minW = 0, minH = 0, maxW = 0, maxH = 0;  // size hints; 0 when not given
  std::string text;  // what the tools printed, for the failure messages
};

void SizeHint(const std::string& hints, const std::string& label, int* w, int* h) {
  size_t at = hints.find(label);
  if (at == std::string::npos) return;
  std::sscanf(hints.c_str() + at + label.size(), " %d by %d", w, h);
}

WindowState ReadWindow(const std::string& display) {
  WindowState s;
  const std::string clients = Output({FindTool("xprop"), "-root", "_NET_CLIENT_LIST"}, display);
  const size_t hash = clients.find("# ");
  if (hash == std::string::npos) return s.text = clients, s;
  // The last window mapped: the game's (a panel the test made comes first).
  const size_t last = std::max(hash + 2, clients.rfind(", ") + 2);
  s.id = clients.substr(last, clients.find_first_of(",\n", last) - last);
  if (s.id.rfind("0x", 0) != 0) return s.id.clear(), s.text = clients, s;
  const std::string info = Output({FindTool("xwininfo"), "-id", s.id}, display);
  const std::string props =
      Output({FindTool("xprop"), "-id", s.id, "_NET_WM_STATE", "_NET_FRAME_EXTENTS", "WM_NORMAL_HINTS"}, display);
  s.text = info + props;
  s.viewable = info.find("Map State: IsViewable") != std::string::npos;
  s.x = After(info, "Absolute upper-left X:");
  s.y = After(info, "Absolute upper-left Y:");
  s.width = After(info, "Width:");
  s.height = After(info, "Height:");
  s.fullScreenState = props.find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
  s.maximisedState = props.find("_NET_WM_STATE_MAXIMIZED") != std::string::npos;
  size_t extents = props.find("_NET_FRAME_EXTENTS(CARDINAL) =");
  if (extents != std::string::npos)
    std::sscanf(props.c_str() + extents + 30, " %d, %d, %d, %d", &s.frame[0], &s.frame[1], &s.frame[2],
                &s.frame[3]);
  SizeHint(props, "program specified minimum size:", &s.minW, &s.minH);
  SizeHint(props, "program specified maximum size:", &s.maxW, &s.maxH);
  return s;
}

struct Mode {
  const char* name;
  bool fullScreen;
  int width, height;  // the back buffer
  bool placedByTheGame = true;  // windowed: not since moved by the manager or the player
};

// The monitor that shows the window and the part of it that windows may use.
struct Screen {
  Area monitor, usable;
};
constexpr Screen Whole(int width, int height) { return {{0, 0, width, height}, {0, 0, width, height}}; }
constexpr Screen kDesktop = Whole(kDesktopW, kDesktopH);

// What is wrong with the window for the mode; empty when nothing is.
// Full screen: the whole monitor, marked full screen, free for the manager to size.
// Windowed: the back buffer's size, framed, never smaller, wholly in the usable area,
// title bar included, and centred there with its frame to the pixel, as the game places it.
std::string Problems(const WindowState& s, const Mode& m, Screen screen = kDesktop) {
  std::ostringstream out;
  auto want = [&](bool ok, const char* what) {
    if (!ok) out << what << "; ";
  };
  want(!s.id.empty(), "no managed window");
  if (s.id.empty()) return out.str();
  want(s.viewable, "not viewable");
  if (m.fullScreen) {
    const Area& a = screen.monitor;
    want(s.fullScreenState, "no _NET_WM_STATE_FULLSCREEN");
    want(s.x == a.x && s.y == a.y && s.width == a.width && s.height == a.height, "does not cover the monitor");
    // A size limit must leave the monitor's size allowed.
    want(s.maxW == 0 || (s.maxW >= a.width && s.maxH >= a.height), "held smaller than the monitor");
    return out.str();
  }
  want(!s.fullScreenState, "marked full screen");
  want(!s.maximisedState, "maximised");
  want(s.width == m.width && s.height == m.height, "not the back buffer's size");
  want(s.frame[2] > 0, "no title bar");
  want(s.minW == m.width && s.minH == m.height, "may be made smaller than the back buffer");
  const Area& u = screen.usable;
  want(s.x - s.frame[0] >= u.x && s.y - s.frame[2] >= u.y && s.x + s.width + s.frame[1] <= u.x + u.width &&
           s.y + s.height + s.frame[3] <= u.y + u.height,
       "not wholly in the usable area");
  const int cx = u.x + s.frame[0] + std::max(0, (u.width - s.frame[0] - s.frame[1] - s.width) / 2),
            cy = u.y + s.frame[2] + std::max(0, (u.height - s.frame[2] - s.frame[3] - s.height) / 2);
  if (m.placedByTheGame && (s.x != cx || s.y != cy))
    out << "not centred: the client area at " << s.x << "," << s.y << ", centred it is at " << cx << "," << cy
        << "; ";
  return out.str();
}

struct Pixel {
  int x, y;
};

// Where a point of the back buffer (0..1 across and down) is drawn on the screen: the
// back buffer is scaled into the client area with its aspect kept, centred.
Pixel OnTheScreen(const WindowState& s, const Mode& m, Point p) {
  const double scale = std::fmin((double)s.width / m.width, (double)s.height / m.height);
  return {s.x + (int)std::lround((s.width - m.width * scale) / 2 + p.x * m.width * scale),
          s.y + (int)std::lround((s.height - m.height * scale) / 2 + p.y * m.height * scale)};
}

// The real pointer on the screen, as the X server has it.
Pixel RealPointer(const Desktop& desktop) {
  const std::string at = desktop.Tool("xdotool", {"getmouselocation"});
  return {After(at, "x:"), After(at, "y:")};
}

// A window's picture from xwd: R, G, B, A bytes, top row first.
Picture ReadXwd(const std::string& bytes, std::string* why) {
  Picture out;
  auto u32At = [&](size_t i) {
    const u8* b = (const u8*)bytes.data() + 4 * i;
    return (u32)b[0] << 24 | (u32)b[1] << 16 | (u32)b[2] << 8 | b[3];  // the header is big-endian
  };
  if (bytes.size() < 100) return *why = "no xwd output", out;
  const u32 headerSize = u32At(0), format = u32At(2), width = u32At(4), height = u32At(5), byteOrder = u32At(7),
            bpp = u32At(11), stride = u32At(12), masks[3] = {u32At(14), u32At(15), u32At(16)}, colours = u32At(19);
  if (format != 2 || bpp != 32) return *why = "xwd: not a 32-bit ZPixmap", out;
  const size_t data = (size_t)headerSize + (size_t)colours * 12;
  if (width == 0 || height == 0 || data + (size_t)stride * height > bytes.size() || stride < width * 4)
    return *why = "xwd: truncated", out;
  out.width = width;
  out.height = height;
  out.rgba.resize((size_t)width * height * 4);
  for (u32 y = 0; y < height; y++)
    for (u32 x = 0; x < width; x++) {
      const u8* p = (const u8*)bytes.data() + data + (size_t)y * stride + x * 4;
      const u32 v = byteOrder == 0 ? (u32)p[3] << 24 | (u32)p[2] << 16 | (u32)p[1] << 8 | p[0]
                                   : (u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | p[3];
      for (int c = 0; c < 3; c++) {
        u32 m = masks[c], shift = 0;
        while (m && !(m & 1)) m >>= 1, shift++;
        out.rgba[((size_t)y * width + x) * 4 + c] = (u8)(m ? ((v >> shift) & m) * 255 / m : 0);
      }
      out.rgba[((size_t)y * width + x) * 4 + 3] = 255;
    }
  return out;
}

// The back buffer's colour at a point between its pixel centres (linear filtering).
void Sample(const Picture& p, double u, double v, double rgb[3]) {
  u = std::fmax(0.0, std::fmin(u, p.width - 1.0));
  v = std::fmax(0.0, std::fmin(v, p.height - 1.0));
  const u32 x0 = (u32)u, y0 = (u32)v, x1 = std::min(x0 + 1, p.width - 1), y1 = std::min(y0 + 1, p.height - 1);
  const double fx = u - x0, fy = v - y0;
  for (int c = 0; c < 3; c++) {
    auto at = [&](u32 x, u32 y) { return (double)p.rgba[((size_t)y * p.width + x) * 4 + c]; };
    rgb[c] = (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) + (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
  }
}

// The window shows the back buffer as large as fits with its aspect kept, centred,
// and black around it.
void ExpectScaledIn(const Picture& window, const Picture& back) {
  ASSERT_FALSE(back.rgba.empty());
  ASSERT_FALSE(window.rgba.empty());
  const double s = std::fmin((double)window.width / back.width, (double)window.height / back.height);
  const double w = back.width * s, h = back.height * s;
  const double left = (window.width - w) / 2, top = (window.height - h) / 2;
  u32 bars = 0, barsLit = 0, inside = 0, differing = 0;
  for (u32 y = 0; y < window.height; y += 3)
    for (u32 x = 0; x < window.width; x += 3) {
      const u8* px = &window.rgba[((size_t)y * window.width + x) * 4];
      const bool out = x + 2 < left || x > left + w + 1 || y + 2 < top || y > top + h + 1;
      const bool edge = !out && (x < left + 2 || x + 2 > left + w || y < top + 2 || y + 2 > top + h);
      if (out) {
        bars++;
        barsLit += px[0] > 8 || px[1] > 8 || px[2] > 8;
      } else if (!edge) {
        double rgb[3];
        Sample(back, (x + 0.5 - left) / s - 0.5, (y + 0.5 - top) / s - 0.5, rgb);
        inside++;
        differing += std::fabs(px[0] - rgb[0]) > 24 || std::fabs(px[1] - rgb[1]) > 24 || std::fabs(px[2] - rgb[2]) > 24;
      }
    }
  EXPECT_EQ(barsLit, 0u) << "of " << bars << " points outside the picture";
  EXPECT_LT(differing, inside / 50) << "of " << inside << " points inside the picture";
}

// The window manager's own switches: `requests` are wmctrl's changes of the full-screen
// state, a third of a second apart, made while the game runs.
struct ManagerSwitch {
  const char* name;  // a test name
  bool startWindowed;
  std::vector<std::string> requests;
  bool slowManager;
};
void PrintTo(const ManagerSwitch& c, std::ostream* out) { *out << c.name; }

class DisplayModesRun : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    const std::string missing = MissingTools();
    if (!missing.empty()) GTEST_SKIP() << "needs an X desktop to run on; missing:" << missing;
    CopyBuiltArchives();
  }
  void WriteSettings(bool windowed, int width, int height) {
    fs::create_directories(DataDir());
    WriteText(DataDir() / "Settings.txt", "#WINDOWED(" + std::string(windowed ? "1" : "0") + ")\r\n#WIDTH(" +
                                              std::to_string(width) + ")\r\n#HEIGHT(" + std::to_string(height) +
                                              ")\r\n");
  }
  // The game on the desktop, past the logo; from the first frame the real pointer,
  // keys and window events count too.
  std::unique_ptr<Game> StartOn(const Desktop& desktop, const Script& s) {
    return Start("1 live\n130 down left\n131 up left\n" + s.Text(),
                 {"SDL_VIDEODRIVER=x11", "DISPLAY=" + desktop.Display()});
  }
  // The run ends by itself, with success and no sanitizer report.
  void ExpectAnOrdinaryEnd(Game& game) {
    const RunResult r = game.Wait();
    EXPECT_FALSE(r.timedOut) << r.stderrText;
    EXPECT_TRUE(r.exited && r.status == 0) << r.stderrText;
    ExpectNoSanitizerReport(r);
  }
  // A new player made on the welcome page, then Options from the main menu.
  Script OnTheOptionsPage() {
    Script s(30, true);
    s.Type("Ann");
    s.Click(At("PAG_PIWELCOME", "create"));
    s.Wait(10);
    s.Click(At("PAG_MAINMENU", "options"));
    s.Wait(10);
    return s;
  }
  // The window once it is as the mode wants (or as it is when the time is up).
  WindowState Settled(const Desktop& desktop, const Mode& m, Screen screen = kDesktop) {
    WindowState state;
    WaitUntil(kSettleSeconds, [&] { return Problems(state = ReadWindow(desktop.Display()), m, screen).empty(); });
    return state;
  }
  // Creates the pipe and writes the two script lines of a stop.
  void AddStop(Script& s, const std::string& name) {
    ASSERT_EQ(mkfifo((root / (name + ".pipe")).c_str(), 0600), 0);
    s.Line(s.Frame(), "screenshot " + (root / (name + ".png")).string());
    s.Line(s.Frame() + 1, "screenshot " + (root / (name + ".pipe")).string());
    s.Wait(2);
  }
  // A script line that has the game write its pointer, as it reads it, to <name>.txt.
  void AddReport(Script& s, const std::string& name) {
    s.Line(s.Frame(), "pointer " + (root / (name + ".txt")).string());
    s.Wait(2);
  }
  // The pointer the game wrote (back-buffer pixels, rounded); -1, -1 when it wrote none.
  Pixel Report(const std::string& name) {
    float x = -1, y = -1;
    const std::string text = ReadText(root / (name + ".txt"));
    if (std::sscanf(text.c_str(), "%f %f", &x, &y) != 2) ADD_FAILURE() << "no pointer report: " << text;
    return {(int)std::lround(x), (int)std::lround(y)};
  }
  // The window manager switches the game in or out of full screen by itself, with the
  // game on the Options page. Once everything is at rest the window, the game's mode (its
  // Full Screen box as drawn), Settings.txt and the real pointer must agree, and a new
  // start must come up in that mode.
  void RunManagerSwitch(const ManagerSwitch& c);
  // True once the game has reached the stop: it cannot go on until Release. The stop's
  // picture is whole by then (it ends with its closing chunk), so it can be read at once.
  bool Reached(Game& game, const std::string& name) {
    const fs::path png = root / (name + ".png");
    static const char kEnd[] = "IEND\xAE\x42\x60\x82";
    return game.WaitFor([&] {
      std::ifstream in(png, std::ios::binary);
      char tail[8] = {};
      return in && in.seekg(-8, std::ios::end) && in.read(tail, 8) && std::memcmp(tail, kEnd, 8) == 0;
    });
  }
  // Lets the game past the stop by reading its picture from the pipe.
  bool Release(Game& game, const std::string& name) {
    int fd = open((root / (name + ".pipe")).c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    bool gotData = false;
    const bool done = game.WaitFor([&] {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) return false;
      char buf[65536];
      ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) gotData = true;
      return n == 0 && gotData;  // the game closed its end
    });
    close(fd);
    return done;
  }
};

// A client that has connected but not yet sent its handshake (a window manager on a
// busy machine) must still be served after another client has come and gone.
class DesktopServer : public RunTest {};

TEST_F(DesktopServer, KeepsAConnectionInItsHandshakeWhenAnotherClientLeaves) {
  const std::string missing = MissingTools();
  if (!missing.empty()) GTEST_SKIP() << "needs an X desktop to run on; missing:" << missing;
  Desktop desktop;
  std::string why;
  ASSERT_TRUE(desktop.StartServer(root, &why)) << why;

  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  snprintf(addr.sun_path, sizeof addr.sun_path, "/tmp/.X11-unix/X%s", desktop.Display().c_str() + 1);
  ASSERT_EQ(connect(fd, (const sockaddr*)&addr, sizeof addr), 0) << desktop.Display();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the server takes the connection in
  // Another client connects, asks and leaves: the only one that had finished its handshake.
  EXPECT_NE(Output({FindTool("xprop"), "-root"}, desktop.Display()), "");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  // The handshake: little-endian, protocol 11.0, no authorisation.
  const u8 hello[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const bool sent = send(fd, hello, sizeof hello, MSG_NOSIGNAL) == (ssize_t)sizeof hello;
  u8 status = 0xFF;
  pollfd p{fd, POLLIN, 0};
  const bool answered = sent && poll(&p, 1, 30000) == 1 && recv(fd, &status, 1, 0) == 1;
  close(fd);
  EXPECT_TRUE(answered) << "the server dropped the connection; display " << desktop.Display() << "\n"
                        << ReadText(root / "xvfb.log");
  EXPECT_EQ(status, 1) << "1 is success";
}

TEST_F(DisplayModesRun, FullScreenCoversTheDesktopAndWindowedIsTheBackBufferBothWays) {

  Desktop desktop;
  std::string why;
  ASSERT_TRUE(desktop.Start(root, &why)) << why;

  const Mode modes[] = {
      {"full screen at the start", true, 800, 600},
      {"windowed from the options page", false, 800, 600},
      {"windowed at the higher resolution", false, 1024, 768},
      {"full screen again from the options page", true, 1024, 768},
  };
  const std::string options = "PAG_OPTIONS";
  // Per mode a stop to read the window, then, ten frames drawn later, one to read its
  // picture. The main loop starts once the logo is skipped and the loading is done.
  Script s(30, true);  // the welcome page fades in
  for (int i = 0; i < 4; i++) {
    if (i == 1) {
      s.Type("Ann");
      s.Click(At("PAG_PIWELCOME", "create"));
      s.Wait(10);
      s.Click(At("PAG_MAINMENU", "options"));
      s.Wait(10);
      s.Click(At(options, "full"));
    } else if (i == 2) {
      s.Click(At(options, "high"));
    } else if (i == 3) {
      s.Click(At(options, "full"));
    }
    AddStop(s, "window" + std::to_string(i));
    s.Wait(10);
    AddStop(s, "picture" + std::to_string(i));
  }
  s.Click(At(options, "done"));
  s.Click(At("PAG_MAINMENU", "quit"));
  s.Wait(30);
  s.Close();  // only reached when the quit did not work
  ASSERT_FALSE(HasFatalFailure());

  std::unique_ptr<Game> game = Start("130 down left\n131 up left\n" + s.Text(), {"SDL_VIDEODRIVER=x11", "DISPLAY=" + desktop.Display()});
  ASSERT_TRUE(game->Started());
  for (int i = 0; i < 4; i++) {
    const Mode& m = modes[i];
    SCOPED_TRACE(m.name);
    const std::string stop = "window" + std::to_string(i), shot = "picture" + std::to_string(i);
    ASSERT_TRUE(Reached(*game, stop)) << ReadText(root / "stderr.txt");
    // The manager answers a change in its own time: the game waits meanwhile.
    WindowState state;
    WaitUntil(kSettleSeconds, [&] { return Problems(state = ReadWindow(desktop.Display()), m).empty(); });
    EXPECT_EQ(Problems(state, m), "") << state.text;
    ASSERT_FALSE(state.id.empty());
    ASSERT_TRUE(Release(*game, stop)) << game->Stopped();

    ASSERT_TRUE(Reached(*game, shot)) << ReadText(root / "stderr.txt");
    const Picture window = ReadXwd(Output({FindTool("xwd"), "-id", state.id, "-silent"}, desktop.Display()), &why);
    ASSERT_TRUE(Release(*game, shot)) << game->Stopped();
    ASSERT_FALSE(window.rgba.empty()) << why;
    ExpectNotBlank(root / (shot + ".png"), m.width, m.height);
    const Picture back = ReadPicture(root / (shot + ".png"));
    ExpectScaledIn(window, back);
  }

  ExpectAnOrdinaryEnd(*game);
  const std::string log = Log();
  EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
  // The last mode is what the settings keep.
  const std::string settings = ReadText(DataDir() / "Settings.txt");
  EXPECT_NE(settings.find("#WINDOWED(0)\r\n#WIDTH(1024)\r\n#HEIGHT(768)"), std::string::npos) << settings;
}

// A windowed size that fits its room only without the window's frame falls back to the
// next size down, and the whole window, title bar included, is centred in the usable
// part of its monitor, which a panel's strut or a second monitor make smaller than the
// screen and than the manager's work area.
TEST_F(DisplayModesRun, AWindowedSizeIsFittedWithItsFrameAndIsWhollyInTheUsableArea) {
  const struct {
    int screenW, screenH;
    int monitorW, monitorH;  // 0: the screen's size
    int panel;               // the height of a panel along the top; 0: none
    int savedW, savedH;
    Mode want;
    bool refitted;  // the saved size does not fit
  } cases[] = {
      {1366, 768, 0, 0, 0, 1024, 768, {"1024 x 768 on a 1366 x 768 screen", false, 800, 600}, true},
      {800, 600, 0, 0, 0, 800, 600, {"800 x 600 on an 800 x 600 screen", false, 640, 480}, true},
      {1600, 900, 1024, 768, 0, 1024, 768,
       {"1024 x 768 on a 1024 x 768 monitor beside another on a 1600 x 900 screen", false, 800, 600}, true},
      {1600, 900, 0, 0, 100, 1024, 768, {"1024 x 768 under a 100-pixel panel", false, 1024, 768}, false},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.want.name);
    Desktop desktop;
    std::string why;
    ASSERT_TRUE(desktop.Start(root / ("desktop" + std::to_string(i)), &why, c.screenW, c.screenH)) << why;
    Screen screen = Whole(c.screenW, c.screenH);
    if (c.monitorW > 0) {
      ASSERT_EQ(desktop.SetMonitor(c.monitorW, c.monitorH, c.screenW, c.screenH), "");
      ASSERT_TRUE(desktop.AddMonitorBeside(c.monitorW, &why)) << why;
      screen = Whole(c.monitorW, c.monitorH);
    }
    if (c.panel > 0) {
      ASSERT_TRUE(desktop.AddPanel(c.panel, &why)) << why;
      screen.usable = {0, c.panel, screen.monitor.width, screen.monitor.height - c.panel};
    }
    fs::remove_all(DataDir());
    WriteSettings(true, c.savedW, c.savedH);
    const std::string stop = "fitted" + std::to_string(i);
    Script s(30, true);
    AddStop(s, stop);
    s.Wait(5);
    s.Close();
    ASSERT_FALSE(HasFatalFailure());
    std::unique_ptr<Game> game = StartOn(desktop, s);
    ASSERT_TRUE(game->Started());
    ASSERT_TRUE(Reached(*game, stop)) << ReadText(root / "stderr.txt");
    const WindowState state = Settled(desktop, c.want, screen);
    EXPECT_EQ(Problems(state, c.want, screen), "") << state.text;
    ASSERT_TRUE(Release(*game, stop)) << game->Stopped();
    ExpectAnOrdinaryEnd(*game);
    EXPECT_EQ(Log().find("does not fit a window on the desktop") != std::string::npos, c.refitted) << Log();
  }
}

// The window manager frames a window that leaves full screen in its own time: the window
// lands where the game places it however late the manager hears of the change. Here the
// manager hears of every event a fifth of a second late (while it still answers at once
// what it is asked), so the game has placed the window long before it is framed again.
TEST_F(DisplayModesRun, AWindowLeavingFullScreenLandsWhereItIsPlacedWhenTheManagerIsSlow) {
  const Mode modes[] = {{"windowed 800 x 600 from full screen", false, 800, 600},
                        {"windowed 1024 x 768 from full screen", false, 1024, 768}};
  const std::string options = "PAG_OPTIONS";
  for (size_t i = 0; i < sizeof modes / sizeof modes[0]; i++) {
    const Mode& m = modes[i];
    SCOPED_TRACE(m.name);
    Desktop desktop;
    std::string why;
    ASSERT_TRUE(desktop.Start(root / ("desktop" + std::to_string(i)), &why, kDesktopW, kDesktopH, true)) << why;
    fs::remove_all(DataDir());
    WriteSettings(false, m.width, m.height);
    const std::string n = std::to_string(i), before = "before" + n, placed = "placed" + n;
    Script s = OnTheOptionsPage();
    AddStop(s, before);
    s.Click(At(options, "full"));
    AddStop(s, placed);
    s.Wait(5);
    s.Close();
    ASSERT_FALSE(HasFatalFailure());
    std::unique_ptr<Game> game = StartOn(desktop, s);
    ASSERT_TRUE(game->Started());

    ASSERT_TRUE(Reached(*game, before)) << ReadText(root / "stderr.txt");
    const Mode full{"full screen", true, m.width, m.height};
    WindowState state = Settled(desktop, full);
    ASSERT_EQ(Problems(state, full), "") << state.text;
    desktop.SlowManager(200);
    ASSERT_TRUE(Release(*game, before)) << game->Stopped();

    ASSERT_TRUE(Reached(*game, placed)) << ReadText(root / "stderr.txt");
    state = Settled(desktop, m);
    EXPECT_EQ(Problems(state, m), "") << state.text;
    desktop.SlowManager(0);
    ASSERT_TRUE(Release(*game, placed)) << game->Stopped();
    ExpectAnOrdinaryEnd(*game);
  }
}

// Leaving full screen puts the real pointer at the centre of the window's client area,
// whenever the manager places the window (at once, or a fifth of a second late), and the
// game's pointer is where the real one is: a click made without a move acts there. When
// the window is then moved under the still pointer, the game's pointer follows it.
TEST_F(DisplayModesRun, LeavingFullScreenPutsThePointerAtTheCentreAndTheGameFollowsTheWindowUnderIt) {
  const struct {
    Mode mode;
    bool slowManager;
  } cases[] = {
      {{"windowed 800 x 600 from full screen", false, 800, 600}, false},
      {{"windowed 1024 x 768 from full screen", false, 1024, 768}, false},
      {{"windowed 800 x 600 from full screen, the manager slowed", false, 800, 600}, true},
      {{"windowed 1024 x 768 from full screen, the manager slowed", false, 1024, 768}, true},
  };
  const std::string options = "PAG_OPTIONS";
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    const Mode& m = cases[i].mode;
    SCOPED_TRACE(m.name);
    Desktop desktop;
    std::string why;
    ASSERT_TRUE(desktop.Start(root / ("desktop" + std::to_string(i)), &why, kDesktopW, kDesktopH,
                              cases[i].slowManager))
        << why;
    fs::remove_all(DataDir());
    WriteSettings(false, m.width, m.height);
    const std::string n = std::to_string(i), aimed = "aimed" + n, pressed = "pressed" + n, placed = "placed" + n,
                      heard = "heard" + n, followed = "followed" + n;
    Script s = OnTheOptionsPage();
    AddStop(s, aimed);
    AddStop(s, pressed);
    s.Wait(20);
    AddStop(s, placed);
    AddReport(s, heard);
    AddStop(s, heard);
    AddReport(s, followed);
    AddStop(s, followed);
    s.Wait(5);
    s.Close();
    ASSERT_FALSE(HasFatalFailure());
    std::unique_ptr<Game> game = StartOn(desktop, s);
    ASSERT_TRUE(game->Started());

    // The player puts the pointer on the Full Screen box and presses.
    ASSERT_TRUE(Reached(*game, aimed)) << ReadText(root / "stderr.txt");
    const Mode full{"full screen", true, m.width, m.height};
    WindowState state = Settled(desktop, full);
    ASSERT_EQ(Problems(state, full), "") << state.text;
    const Pixel box = OnTheScreen(state, full, At(options, "full"));
    desktop.Tool("xdotool", {"mousemove", std::to_string(box.x), std::to_string(box.y), "mousedown", "1"});
    ASSERT_TRUE(Release(*game, aimed)) << game->Stopped();
    // ... and lets go: the game leaves full screen, the manager perhaps a fifth of a second late.
    ASSERT_TRUE(Reached(*game, pressed)) << ReadText(root / "stderr.txt");
    if (cases[i].slowManager) desktop.SlowManager(200);
    desktop.Tool("xdotool", {"mouseup", "1"});
    ASSERT_TRUE(Release(*game, pressed)) << game->Stopped();

    ASSERT_TRUE(Reached(*game, placed)) << ReadText(root / "stderr.txt");
    state = Settled(desktop, m);
    ASSERT_EQ(Problems(state, m), "") << state.text;
    const Pixel centre{state.x + m.width / 2, state.y + m.height / 2};
    Pixel real = RealPointer(desktop);
    EXPECT_EQ(real.x, centre.x) << "the real pointer is not at the client area's centre";
    EXPECT_EQ(real.y, centre.y);
    desktop.SlowManager(0);
    ASSERT_TRUE(Release(*game, placed)) << game->Stopped();

    ASSERT_TRUE(Reached(*game, heard)) << ReadText(root / "stderr.txt");
    Pixel seen = Report(heard);
    EXPECT_EQ(seen.x, real.x - state.x) << "the game's pointer (client pixels) is not the real one";
    EXPECT_EQ(seen.y, real.y - state.y);
    // The window moved under the still pointer, as a player drags it by its title bar.
    const int dx = -m.width / 8, dy = m.height / 8;
    desktop.Tool("wmctrl", {"-i", "-r", state.id, "-e",
                            "0," + std::to_string(state.x - state.frame[0] + dx) + "," +
                                std::to_string(state.y - state.frame[2] + dy) + ",-1,-1"});
    const int wasX = state.x, wasY = state.y;
    WaitUntil(kSettleSeconds, [&] {
      state = ReadWindow(desktop.Display());
      return state.x != wasX && state.y != wasY;
    });
    ASSERT_NE(state.x, wasX) << "the window did not move\n" << state.text;
    ASSERT_TRUE(Release(*game, heard)) << game->Stopped();

    ASSERT_TRUE(Reached(*game, followed)) << ReadText(root / "stderr.txt");
    real = RealPointer(desktop);
    seen = Report(followed);
    EXPECT_EQ(seen.x, real.x - state.x) << "the game's pointer did not follow the window";
    EXPECT_EQ(seen.y, real.y - state.y);
    ASSERT_TRUE(Release(*game, followed)) << game->Stopped();
    ExpectAnOrdinaryEnd(*game);
  }
}

// The window manager may maximise the window (its request, a double click on the title
// bar): the game goes full screen and saves it. A dragged edge springs back, so the
// client area stays the back buffer.
TEST_F(DisplayModesRun, AMaximiseGoesFullScreenAndADraggedEdgeSpringsBack) {
  const Mode windowed{"windowed", false, 800, 600}, full{"full screen", true, 800, 600};
  const struct {
    const char* name;
    bool doubleClick;  // else the manager's request
  } ways[] = {{"the window manager's maximise request", false}, {"a double click on the title bar", true}};
  for (size_t i = 0; i < sizeof ways / sizeof ways[0]; i++) {
    SCOPED_TRACE(ways[i].name);
    Desktop desktop;
    std::string why;
    ASSERT_TRUE(desktop.Start(root / ("desktop" + std::to_string(i)), &why)) << why;
    WriteSettings(true, 800, 600);
    const std::string n = std::to_string(i), dragged = "dragged" + n, maximised = "maximised" + n,
                      after = "after" + n, centred = "centred" + n;
    Script s(30, true);
    AddStop(s, dragged);
    s.Wait(20);
    AddStop(s, maximised);
    s.Wait(20);
    AddStop(s, after);
    AddReport(s, centred);
    s.Wait(5);
    s.Close();
    ASSERT_FALSE(HasFatalFailure());
    std::unique_ptr<Game> game = StartOn(desktop, s);
    ASSERT_TRUE(game->Started());

    ASSERT_TRUE(Reached(*game, dragged)) << ReadText(root / "stderr.txt");
    WindowState state = Settled(desktop, windowed);
    ASSERT_EQ(Problems(state, windowed), "") << state.text;
    // An edge dragged: the manager resizes the window as far as the game lets it.
    desktop.Tool("wmctrl", {"-i", "-r", state.id, "-e", "0,-1,-1,1000,750"});
    WaitUntil(3, [&] { return ReadWindow(desktop.Display()).width == 1000; });
    ASSERT_TRUE(Release(*game, dragged)) << game->Stopped();

    ASSERT_TRUE(Reached(*game, maximised)) << ReadText(root / "stderr.txt");
    // The manager kept the larger window on the screen by moving it up: a move that stays.
    const Mode draggedBack{"windowed after a drag", false, 800, 600, false};
    state = Settled(desktop, draggedBack);
    EXPECT_EQ(Problems(state, draggedBack), "") << "after the drag\n" << state.text;
    if (ways[i].doubleClick) {
      const int x = state.x + state.width / 2, y = state.y - std::max(1, state.frame[2] / 2);
      desktop.Tool("xdotool", {"mousemove", std::to_string(x), std::to_string(y), "click", "--repeat", "2",
                               "--delay", "80", "1"});
    } else {
      desktop.Tool("wmctrl", {"-i", "-r", state.id, "-b", "add,maximized_vert,maximized_horz"});
    }
    // The manager has acted before the game sees it.
    WaitUntil(5, [&] {
      const WindowState now = ReadWindow(desktop.Display());
      return now.maximisedState || now.fullScreenState;
    });
    ASSERT_TRUE(Release(*game, maximised)) << game->Stopped();

    ASSERT_TRUE(Reached(*game, after)) << ReadText(root / "stderr.txt");
    state = Settled(desktop, full);
    EXPECT_EQ(Problems(state, full), "") << state.text;
    // The pointer is at the centre of the picture, which is the monitor's, for the game too.
    const Pixel real = RealPointer(desktop);
    EXPECT_EQ(real.x, kDesktopW / 2);
    EXPECT_EQ(real.y, kDesktopH / 2);
    ASSERT_TRUE(Release(*game, after)) << game->Stopped();
    ExpectAnOrdinaryEnd(*game);
    const Pixel seen = Report(centred);
    EXPECT_EQ(seen.x, full.width / 2);
    EXPECT_EQ(seen.y, full.height / 2);
    const std::string settings = ReadText(DataDir() / "Settings.txt");
    EXPECT_NE(settings.find("#WINDOWED(0)\r\n#WIDTH(800)\r\n#HEIGHT(600)"), std::string::npos) << settings;
  }
}

// Full screen chosen after the desktop changed (the screen made smaller; a monitor
// showing part of a larger screen) covers the monitor as it is now, shows the whole
// picture, and a click with the real pointer lands where a control is drawn.
TEST_F(DisplayModesRun, FullScreenAfterTheDesktopChangesCoversTheMonitorAndAClickLands) {
  const struct {
    const char* name;
    int monitorW, monitorH, screenW, screenH;  // screen 0 x 0: the monitor's size
  } cases[] = {
      {"the screen made 1024 x 768", 1024, 768, 0, 0},
      {"a 1024 x 768 monitor on a 1600 x 900 screen", 1024, 768, 1600, 900},
  };
  const Mode full{"full screen", true, 1024, 768};
  const std::string menu = "PAG_MAINMENU", options = "PAG_OPTIONS";
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    Desktop desktop;
    std::string why;
    ASSERT_TRUE(desktop.Start(root / ("desktop" + std::to_string(i)), &why)) << why;
    fs::remove_all(DataDir());
    WriteSettings(true, 1024, 768);
    const std::string n = std::to_string(i), before = "before" + n, shown = "shown" + n, picture = "picture" + n,
                      pressed = "pressed" + n;
    Script s = OnTheOptionsPage();
    AddStop(s, before);
    s.Click(At(options, "full"));
    AddStop(s, shown);
    s.Wait(10);
    AddStop(s, picture);
    s.Wait(6);
    AddStop(s, pressed);
    s.Wait(30);
    s.Click(At(menu, "quit"));
    s.Wait(30);
    s.Close();
    ASSERT_FALSE(HasFatalFailure());
    std::unique_ptr<Game> game = StartOn(desktop, s);
    ASSERT_TRUE(game->Started());

    ASSERT_TRUE(Reached(*game, before)) << ReadText(root / "stderr.txt");
    ASSERT_EQ(desktop.SetMonitor(c.monitorW, c.monitorH, c.screenW, c.screenH), "");
    ASSERT_TRUE(Release(*game, before)) << game->Stopped();

    ASSERT_TRUE(Reached(*game, shown)) << ReadText(root / "stderr.txt");
    const Screen monitor = Whole(c.monitorW, c.monitorH);
    const WindowState state = Settled(desktop, full, monitor);
    EXPECT_EQ(Problems(state, full, monitor), "") << state.text;
    ASSERT_FALSE(state.id.empty());
    ASSERT_TRUE(Release(*game, shown)) << game->Stopped();

    ASSERT_TRUE(Reached(*game, picture)) << ReadText(root / "stderr.txt");
    const Picture window = ReadXwd(desktop.Tool("xwd", {"-id", state.id, "-silent"}), &why);
    // The real pointer goes to Done as it is drawn, and presses.
    const Pixel done = OnTheScreen(state, full, At(options, "done"));
    desktop.Tool("xdotool", {"mousemove", std::to_string(done.x), std::to_string(done.y), "mousedown", "1"});
    ASSERT_TRUE(Release(*game, picture)) << game->Stopped();
    ASSERT_FALSE(window.rgba.empty()) << why;
    ExpectScaledIn(window, ReadPicture(root / (picture + ".png")));

    ASSERT_TRUE(Reached(*game, pressed)) << ReadText(root / "stderr.txt");
    desktop.Tool("xdotool", {"mouseup", "1"});
    ASSERT_TRUE(Release(*game, pressed)) << game->Stopped();
    ExpectAnOrdinaryEnd(*game);
    // Done led back to the main menu, whose Quit then ended the run.
    const std::string log = Log();
    const size_t opened = log.find("Loading Page : " + options);
    ASSERT_NE(opened, std::string::npos) << log;
    EXPECT_NE(log.find("Loading Page : " + menu, opened), std::string::npos) << "the click on Done missed\n" << log;
  }
}

// The Full Screen box as drawn: its tick is the one green on the page.
bool Ticked(const Picture& p, Point box) {
  int green = 0;
  const int cx = (int)(box.x * p.width), cy = (int)(box.y * p.height), r = (int)p.width / 40;
  for (int y = std::max(0, cy - r); y < std::min((int)p.height, cy + r); y++)
    for (int x = std::max(0, cx - r); x < std::min((int)p.width, cx + r); x++) {
      const u8* px = &p.rgba[((size_t)y * p.width + x) * 4];
      green += px[1] > 60 && px[1] > px[0] + 20 && px[1] > px[2] + 20;
    }
  return green > r * r / 8;
}

// 1: the saved mode is windowed, 0: full screen, -1: none saved.
int SavedWindowed(const std::string& settings) {
  const size_t at = settings.find("#WINDOWED(");
  return at == std::string::npos ? -1 : std::atoi(settings.c_str() + at + 10);
}

void DisplayModesRun::RunManagerSwitch(const ManagerSwitch& c) {
  Desktop desktop;
  std::string why;
  ASSERT_TRUE(desktop.Start(root, &why, kDesktopW, kDesktopH, c.slowManager)) << why;
  fs::remove_all(DataDir());
  WriteSettings(c.startWindowed, 800, 600);
  const Mode start{"the saved mode", !c.startWindowed, 800, 600};
  // The game runs on between stops, where the test looks at it; it is at rest once the
  // manager has handled everything asked of it and all agree.
  const int kLooks = 150;
  const std::string before = "before";
  auto look = [](int i) { return "look" + std::to_string(i); };
  Script s = OnTheOptionsPage();
  AddStop(s, before);
  for (int i = 0; i < kLooks; i++) {
    s.Wait(6);
    AddReport(s, look(i));
    AddStop(s, look(i));
  }
  s.Wait(5);
  s.Close();
  ASSERT_FALSE(HasFatalFailure());
  // A slow manager is slow from the start: it answers the game's own switch into its
  // saved mode after the script's run has gone live.
  if (c.slowManager) desktop.SlowManager(200);
  std::unique_ptr<Game> game = StartOn(desktop, s);
  ASSERT_TRUE(game->Started());

  ASSERT_TRUE(Reached(*game, before)) << ReadText(root / "stderr.txt");
  WindowState state = Settled(desktop, start);
  ASSERT_EQ(Problems(state, start), "") << state.text;
  X11FrameWatch frame;
  ASSERT_TRUE(frame.Start(desktop.Display(), state.id, &why)) << why;
  std::atomic<bool> asked{false};
  std::thread manager([&] {
    for (const std::string& request : c.requests) {
      desktop.Tool("wmctrl", {"-i", "-r", state.id, "-b", request + ",fullscreen"});
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // It has handled the requests once it answers one asked after them.
    X11ManagerAnswers(desktop.Display(), kSettleSeconds);
    asked = true;
  });
  ASSERT_TRUE(Release(*game, before)) << game->Stopped();

  const Point box = At("PAG_OPTIONS", "full");
  bool rest = false;
  int at = 0;
  std::string seen;
  for (; at < kLooks && !rest; at++) {
    if (!Reached(*game, look(at))) break;
    if (asked) {
      // The game is held here: once the manager has answered, nothing is left in flight.
      X11ManagerAnswers(desktop.Display(), kSettleSeconds);
      state = ReadWindow(desktop.Display());
      const Mode m{"at rest", state.fullScreenState, 800, 600};
      const int saved = SavedWindowed(ReadText(DataDir() / "Settings.txt"));
      const bool ticked = Ticked(ReadPicture(root / (look(at) + ".png")), box);
      seen = "window " + std::string(m.fullScreen ? "full screen" : "windowed") + " (" + Problems(state, m) +
             "), Settings.txt WINDOWED(" + std::to_string(saved) + "), the box " + (ticked ? "ticked" : "unticked");
      rest = Problems(state, m).empty() && saved == (m.fullScreen ? 0 : 1) && ticked == m.fullScreen;
      if (rest) break;
    }
    ASSERT_TRUE(Release(*game, look(at))) << game->Stopped();
  }
  manager.join();
  ASSERT_TRUE(rest) << "the window, the game's mode and Settings.txt never agreed; last seen: " << seen << "\n"
                    << state.text;
  // Windowed, the game sends its window nowhere but its place (a switch to full screen
  // made by the manager on the way would keep any other place to come back to). A window
  // started full screen is first placed by the manager, at the corner it was made at.
  for (const X11FrameWatch::Place& p : frame.Seen()) {
    EXPECT_TRUE(!c.startWindowed || p.width >= kDesktopW || (p.x >= 0 && p.y >= 0))
        << "the frame went off the screen: " << p.width << "x" << p.height << " at " << p.x << "," << p.y;
  }
  const Mode m{state.fullScreenState ? "full screen" : "windowed", state.fullScreenState, 800, 600};
  SCOPED_TRACE(m.name);
  // The pointer is at the picture's centre, for the player and the game. The game reads
  // it as the frame's events are in: the next look's report is made at rest.
  ASSERT_TRUE(Release(*game, look(at))) << game->Stopped();
  ASSERT_LT(++at, kLooks);
  ASSERT_TRUE(Reached(*game, look(at))) << ReadText(root / "stderr.txt");
  const Pixel real = RealPointer(desktop), seenByTheGame = Report(look(at));
  const Pixel centre = OnTheScreen(state, m, {0.5f, 0.5f});
  EXPECT_EQ(real.x, centre.x) << "the real pointer is not at the picture's centre";
  EXPECT_EQ(real.y, centre.y);
  EXPECT_EQ(seenByTheGame.x, m.width / 2) << "the game's pointer is not the real one";
  EXPECT_EQ(seenByTheGame.y, m.height / 2);
  // Closed by the title bar's button (the manager's close).
  desktop.SlowManager(0);
  desktop.Tool("wmctrl", {"-i", "-c", state.id});
  ASSERT_TRUE(Release(*game, look(at))) << game->Stopped();
  for (at++; at < kLooks && Reached(*game, look(at)); at++) ASSERT_TRUE(Release(*game, look(at)));
  ExpectAnOrdinaryEnd(*game);
  const std::string settings = ReadText(DataDir() / "Settings.txt");
  EXPECT_EQ(SavedWindowed(settings), m.fullScreen ? 0 : 1) << settings;

  // Started again, the game comes up as it was left.
  const std::string again = "again";
  Script next(30, true);
  AddStop(next, again);
  next.Wait(5);
  next.Close();
  ASSERT_FALSE(HasFatalFailure());
  game = StartOn(desktop, next);
  ASSERT_TRUE(game->Started());
  ASSERT_TRUE(Reached(*game, again)) << ReadText(root / "stderr.txt");
  state = Settled(desktop, m);
  EXPECT_EQ(Problems(state, m), "") << "started again\n" << state.text;
  ASSERT_TRUE(Release(*game, again)) << game->Stopped();
  ExpectAnOrdinaryEnd(*game);
}

// The desktop's own full-screen switch (a key, a menu entry, another program's request)
// is the player's choice of mode, as the Full Screen box is: the game goes full screen or
// back to a window by its own way, and keeps the choice. Quick switches, which the game
// answers while the manager makes the next, end with everything agreeing whatever order
// the answers cross in.
class ManagerSwitchRun : public DisplayModesRun, public testing::WithParamInterface<ManagerSwitch> {};

TEST_P(ManagerSwitchRun, IsThePlayersChoiceOfModeAndEverythingAgreesAtRest) { RunManagerSwitch(GetParam()); }

const std::vector<std::string> kFiveToggles(5, "toggle");
INSTANTIATE_TEST_SUITE_P(
    DisplayModes, ManagerSwitchRun,
    testing::Values(ManagerSwitch{"IntoFullScreen", true, {"add"}, false},
                    ManagerSwitch{"IntoFullScreenSlowed", true, {"add"}, true},
                    ManagerSwitch{"OutOfFullScreen", false, {"remove"}, false},
                    ManagerSwitch{"OutOfFullScreenSlowed", false, {"remove"}, true},
                    ManagerSwitch{"FiveQuickToggles", true, kFiveToggles, false},
                    ManagerSwitch{"FiveQuickTogglesSlowed", true, kFiveToggles, true}),
    [](const testing::TestParamInfo<ManagerSwitch>& info) { return std::string(info.param.name); });

}  // namespace
