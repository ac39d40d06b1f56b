// The window layer on the offscreen video driver: SDL events and scripted input
// become the window messages the game's window procedure handles.
#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/platform_internal.h"
#include "platform/script.h"
#include "platform/window.h"
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "../core/core_test_util.h"
#include <string>
#include <time.h>
#include <vector>

namespace {

std::vector<WindowMessage> g_seen;
LRESULT g_setCursorResult = 0;

LRESULT RecordProc(WindowHandle w, u32 m, WPARAM wp, LPARAM lp) {
  g_seen.push_back(WindowMessage{w, m, wp, lp});
  if (m == WM_SETCURSOR && g_setCursorResult) {
    PLAT_SetCursorNone();
    return g_setCursorResult;
  }
  return PLAT_DefWindowProc(w, m, wp, lp);
}

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    g_seen.clear();
    g_setCursorResult = 0;
    PLAT_ScriptStop();
    PLAT_WindowsWithoutGL(true);
    ASSERT_TRUE(PLAT_WindowInit());
    window = PLAT_CreateWindow("test", 0, 0, 1, 1, WS_POPUP, RecordProc);
    ASSERT_NE(window, nullptr);
    PLAT_SetBackBufferSize(window, 800, 600);
    Pump();  // whatever the system said about the new window
    g_seen.clear();
  }
  void TearDown() override {
    PLAT_ScriptStop();
    PLAT_WindowShutdown();
  }
  // One frame's drain of the queue, as the main loop does it.
  void Pump() {
    WindowMessage msg;
    while (PLAT_PeekMessage(&msg)) PLAT_DispatchMessage(&msg);
  }
  std::vector<u32> Messages() const {
    std::vector<u32> out;
    for (const WindowMessage& m : g_seen) out.push_back(m.message);
    return out;
  }
  WindowHandle window = nullptr;
};

TEST(Keys, NamesAsSdlNamesThem) {
  struct { const char* name; i32 vk; } cases[] = {
      {"Escape", VK_ESCAPE}, {"Return", VK_RETURN}, {"Z", 'Z'},       {"z", 'Z'},
      {"5", '5'},            {"Left Ctrl", VK_CONTROL}, {"Right Shift", VK_SHIFT},
      {"Left Alt", VK_MENU}, {"F1", VK_F1},     {"F4", VK_F4},       {"Space", VK_SPACE},
      {"Backspace", VK_BACK}, {"Left", VK_LEFT}, {"Delete", VK_DELETE}, {"Keypad 7", VK_NUMPAD0 + 7},
      {"Bogus Key", 0},      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(PLAT_KeyFromName(c.name), c.vk) << c.name;
}

TEST(Keys, Utf8DecodingRefusesMalformedSequences) {
  struct { const char* text; u32 cp; i32 used; } cases[] = {
      {"A", 'A', 1},
      {"\xC3\xA9", 0xE9, 2},
      {"\xE2\x82\xAC", 0x20AC, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xC0\x80", 0xFFFD, 2},          // over-long NUL
      {"\xED\xA0\x80", 0xFFFD, 3},      // a surrogate
      {"\xE2\x82", 0xFFFD, 2},          // cut short by the terminator
      {"\x80", 0xFFFD, 1},
  };
  for (const auto& c : cases) {
    u32 cp = 0;
    EXPECT_EQ(PLAT_DecodeUtf8(c.text, &cp), c.used) << c.text;
    EXPECT_EQ(cp, c.cp) << c.text;
  }
}

TEST(Script, LinesThatCannotBeRead) {
  const char* bad[] = {
      "0 close",              // frames count from 1
      "+0 close",
      "+ 3 close",
      "-3 close",
      "x close",
      "5 jump",
      "5 down sideways",
      "5 wheel 2",
      "5 keydown NoSuchKey",
      "5 move 0.5",
      "5 screenshot",
      "5 pointer",
      "5 close now",
      "5 live now",
  };
  for (const char* line : bad) EXPECT_FALSE(PLAT_ScriptLoadText(line)) << line;
  EXPECT_FALSE(PLAT_ScriptActive());
  EXPECT_TRUE(PLAT_ScriptLoadText("# a comment\n\n  \r\n3 close # trailing comment\r\n"));
  EXPECT_TRUE(PLAT_ScriptActive());
  PLAT_ScriptStop();
}

// A script file that is no plain file, or too large, is refused and the run goes on
// without a script, instead of waiting for good on a FIFO or reading a device without
// end. Each case runs in a child with an alarm.
TEST(Script, FilesThatAreNotPlainOrTooLargeAreRefused) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  WriteFile(dir / "huge", std::string(2 * 1024 * 1024, '#'));  // one comment line
  WriteFile(dir / "good", "5 close\n");
  const struct {
    std::string path;
    bool active;  // a missing file still closes the run at once
  } cases[] = {{dir / "fifo", false}, {"/dev/zero", false}, {dir / "huge", false},
               {dir / "good", true},  {dir / "missing", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      alarm(10);
      setenv("ZEMBRICKS_SCRIPT", c.path.c_str(), 1);
      PLAT_ScriptLoadFromEnvironment();
      _exit(PLAT_ScriptActive() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child hung or crashed";
    EXPECT_EQ(WEXITSTATUS(status), c.active ? 1 : 0);
  }
}

TEST_F(WindowTest, ScriptedFramesBecomeMessages) {
  ASSERT_TRUE(PLAT_ScriptLoadText(
      "1 move 0.5 0.25\n"
      "1 down left\n"
      "2 up left\n"
      "2 keydown Return\n"
      "2 text h\xC3\xA9\xF0\x9F\x98\x80\n"
      "2 wheel -1\n"
      "3 screenshot shot.png\n"
      "3 keyup Return\n"
      "5 close\n"));
  EXPECT_TRUE(PLAT_HasFocus(window));

  Pump();  // frame 1
  EXPECT_EQ(PLAT_ScriptFrame(), 1);
  ASSERT_EQ(Messages(), (std::vector<u32>{WM_SETCURSOR, WM_MOUSEMOVE, WM_LBUTTONDOWN}));
  EXPECT_EQ(PLAT_LoWord(g_seen[1].lParam), 400);
  EXPECT_EQ(PLAT_HiWord(g_seen[1].lParam), 150);
  f32 x, y;
  PLAT_GetCursorClientPos(window, &x, &y);
  EXPECT_FLOAT_EQ(x, 400.0f);
  EXPECT_FLOAT_EQ(y, 150.0f);
  EXPECT_EQ(PLAT_ScriptScreenshotPath(), nullptr);

  g_seen.clear();
  Pump();  // frame 2: the text's first character comes with the frame's events
  ASSERT_EQ(Messages(), (std::vector<u32>{WM_LBUTTONUP, WM_KEYDOWN, WM_CHAR, WM_MOUSEWHEEL, WM_CHAR}));
  EXPECT_EQ(g_seen[1].wParam, (WPARAM)VK_RETURN);
  EXPECT_EQ(g_seen[2].wParam, (WPARAM)13);
  EXPECT_EQ(PLAT_HiWord((LPARAM)g_seen[3].wParam), -120);
  EXPECT_EQ(g_seen[4].wParam, (WPARAM)'h');

  g_seen.clear();
  Pump();  // frame 3
  ASSERT_EQ(Messages(), (std::vector<u32>{WM_KEYUP, WM_CHAR}));
  EXPECT_EQ(g_seen[1].wParam, (WPARAM)0xE9);
  ASSERT_NE(PLAT_ScriptScreenshotPath(), nullptr);
  EXPECT_STREQ(PLAT_ScriptScreenshotPath(), "shot.png");

  g_seen.clear();
  Pump();  // frame 4: a character outside the basic plane is two units in one frame
  ASSERT_EQ(Messages(), (std::vector<u32>{WM_CHAR, WM_CHAR}));
  EXPECT_EQ(g_seen[0].wParam, (WPARAM)0xD83D);
  EXPECT_EQ(g_seen[1].wParam, (WPARAM)0xDE00);
  EXPECT_EQ(PLAT_ScriptScreenshotPath(), nullptr);

  g_seen.clear();
  Pump();  // frame 5
  EXPECT_EQ(Messages(), (std::vector<u32>{WM_CLOSE}));
}

// "pointer PATH" writes the pointer as the game reads it, back-buffer pixels, once that
// frame's events are in (a move of the same frame counts), and only at that frame.
TEST_F(WindowTest, ScriptedRunReportsThePointerOnceItsFrameIsIn) {
  TempDir dir;
  const std::string report = dir / "pointer.txt";
  ASSERT_TRUE(PLAT_ScriptLoadText(("2 move 0.5 0.25\n2 pointer " + report + "\n").c_str()));
  Pump();  // frame 1
  EXPECT_EQ(access(report.c_str(), F_OK), -1);
  Pump();  // frame 2
  EXPECT_EQ(ReadFile(report), "400.00 150.00\n");
  ASSERT_EQ(unlink(report.c_str()), 0);
  Pump();  // frame 3
  EXPECT_EQ(access(report.c_str(), F_OK), -1);
}

TEST_F(WindowTest, PlusLinesCountFromTheFirstMainLoopFrame) {
  ASSERT_TRUE(PLAT_ScriptLoadText("+1 keydown F1\n+2 close\n2 keydown F2\n"));
  for (int i = 0; i < 4; i++) Pump();  // a splash's frames: "+" lines wait
  EXPECT_EQ(Messages(), (std::vector<u32>{WM_KEYDOWN}));
  g_seen.clear();
  PLAT_ScriptMainLoopBegins();
  Pump();
  ASSERT_EQ(Messages(), (std::vector<u32>{WM_KEYDOWN}));
  EXPECT_EQ(g_seen[0].wParam, (WPARAM)VK_F1);
  PLAT_ScriptMainLoopBegins();  // only the first call counts
  Pump();
  EXPECT_EQ(Messages(), (std::vector<u32>{WM_KEYDOWN, WM_CLOSE}));
  EXPECT_EQ(PLAT_ScriptFrame(), 6);  // the run's own count goes on
}

TEST_F(WindowTest, ScriptedFramesLastExactlyOneSixtieth) {
  ASSERT_TRUE(PLAT_ScriptLoadText("100 close\n"));
  for (int frame = 1; frame <= 3; frame++) {
    Pump();
    u64 a = PLAT_Counter();
    Pump();
    u64 b = PLAT_Counter();
    EXPECT_DOUBLE_EQ((double)(b - a) * 1000.0 / (double)PLAT_CounterFrequency(), 1000.0 / 60.0);
  }
}

TEST_F(WindowTest, RealCounterRunsAtItsFrequency) {
  ASSERT_GT(PLAT_CounterFrequency(), 0u);
  u64 a = PLAT_Counter();
  struct timespec nap = {0, 30 * 1000 * 1000};
  while (nanosleep(&nap, &nap) != 0) {
  }
  u64 b = PLAT_Counter();
  // At least the 30 ms slept; the upper bound only catches a wrong frequency.
  const double ms = (double)(b - a) * 1000.0 / (double)PLAT_CounterFrequency();
  EXPECT_GE(ms, 30.0);
  EXPECT_LT(ms, 3000.0);
}

TEST_F(WindowTest, AcceleratorTurnsAltF4IntoItsCommand) {
  const AccelEntry rows[] = {{0, VK_F1, 40014}, {ACCEL_ALT, VK_F4, 40019}};
  const AccelTable table{rows, 2};
  ASSERT_TRUE(PLAT_ScriptLoadText(
      "1 keydown Left Alt\n1 keydown F4\n1 keyup F4\n1 keyup Left Alt\n2 keydown F4\n3 keydown F1\n"));
  auto pump = [&] {
    WindowMessage msg;
    while (PLAT_PeekMessage(&msg))
      if (!PLAT_TranslateAccelerator(window, &table, &msg)) PLAT_DispatchMessage(&msg);
  };
  pump();
  ASSERT_EQ(Messages(), (std::vector<u32>{WM_SYSKEYDOWN, WM_COMMAND, WM_SYSKEYUP, WM_SYSKEYUP}));
  EXPECT_EQ(g_seen[1].wParam & 0xFFFF, 40019u);
  g_seen.clear();
  pump();  // F4 alone is an ordinary key
  ASSERT_EQ(Messages(), (std::vector<u32>{WM_KEYDOWN}));
  g_seen.clear();
  pump();  // F1 is taken by the table: its command arrives in place of the key
  ASSERT_EQ(Messages(), (std::vector<u32>{WM_COMMAND}));
  EXPECT_EQ(g_seen[0].wParam & 0xFFFF, 40014u);
}

TEST_F(WindowTest, SdlEventsBecomeMessages) {
  u32 id = SDL_GetWindowID((SDL_Window*)PLAT_WindowHandle());
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.windowID = id;
  e.key.keysym.scancode = SDL_SCANCODE_A;
  e.key.keysym.sym = SDLK_q;  // a layout where the key at A's place types q
  e.key.repeat = 1;
  SDL_PushEvent(&e);
  e = SDL_Event{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = id;
  SDL_strlcpy(e.text.text, "\xE2\x82\xAC", sizeof e.text.text);
  SDL_PushEvent(&e);
  e = SDL_Event{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = id;
  e.wheel.y = 1;
  SDL_PushEvent(&e);
  e = SDL_Event{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.windowID = id;
  e.button.button = SDL_BUTTON_RIGHT;
  SDL_PushEvent(&e);
  e = SDL_Event{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = id;
  e.window.event = SDL_WINDOWEVENT_MINIMIZED;
  SDL_PushEvent(&e);
  e.window.event = SDL_WINDOWEVENT_MOVED;
  e.window.data1 = -20;
  e.window.data2 = 30;
  SDL_PushEvent(&e);
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&e);
  Pump();
  ASSERT_EQ(Messages(), (std::vector<u32>{WM_KEYDOWN, WM_CHAR, WM_MOUSEWHEEL, WM_RBUTTONDOWN, WM_SIZE,
                                          WM_MOVE, WM_CLOSE}));
  EXPECT_EQ(g_seen[0].wParam, (WPARAM)'Q');
  EXPECT_NE(g_seen[0].lParam & (1 << 30), 0) << "repeat bit";
  EXPECT_EQ(g_seen[1].wParam, (WPARAM)0x20AC);
  EXPECT_EQ(PLAT_HiWord((LPARAM)g_seen[2].wParam), 120);
  EXPECT_EQ(g_seen[4].wParam, SIZE_MINIMIZED);
  EXPECT_EQ(PLAT_LoWord(g_seen[5].lParam), -20);
  EXPECT_EQ(PLAT_HiWord(g_seen[5].lParam), 30);
}

// A scripted run ignores the real devices until its "live" line, then takes them too.
TEST_F(WindowTest, ScriptedRunIgnoresTheRealDevicesUntilItGoesLive) {
  ASSERT_TRUE(PLAT_ScriptLoadText("2 live\n9 close\n"));
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.windowID = SDL_GetWindowID((SDL_Window*)PLAT_WindowHandle());
  e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
  e.key.keysym.sym = SDLK_ESCAPE;
  SDL_PushEvent(&e);
  Pump();  // frame 1
  EXPECT_TRUE(g_seen.empty());
  EXPECT_FALSE(PLAT_ScriptLive());
  SDL_PushEvent(&e);
  Pump();  // frame 2
  EXPECT_TRUE(PLAT_ScriptLive());
  EXPECT_EQ(Messages(), (std::vector<u32>{WM_KEYDOWN, WM_CHAR}));
  PLAT_ScriptStop();
  EXPECT_FALSE(PLAT_ScriptLive());
}

TEST_F(WindowTest, StyleVisibilityAndPlacement) {
  EXPECT_EQ(PLAT_GetWindowStyle(window), WS_POPUP);
  u32 style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  PLAT_SetWindowStyle(window, style);
  EXPECT_EQ(PLAT_GetWindowStyle(window), style);
  EXPECT_TRUE(SDL_GetWindowFlags((SDL_Window*)PLAT_WindowHandle()) & SDL_WINDOW_SHOWN);
  PLAT_SetWindowPos(window, 10, 20, 640, 480);
  i32 w, h;
  PLAT_GetClientSize(window, &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  i32 sw, sh;
  PLAT_GetScreenSize(&sw, &sh);
  EXPECT_GT(sw, 0);
  EXPECT_GT(sh, 0);
}

TEST_F(WindowTest, CursorShowsWhileTheCountIsNotNegative) {
  EXPECT_EQ(PLAT_ShowCursor(false), -1);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  EXPECT_EQ(PLAT_ShowCursor(true), 0);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  // A window procedure that clears the shape over the window hides it until the
  // pointer moves where the default takes over again.
  g_setCursorResult = 1;
  PLAT_SendMessage(window, WM_SETCURSOR, 0, 0);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  g_setCursorResult = 0;
  PLAT_SendMessage(window, WM_SETCURSOR, 0, 0);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(WindowTest, PostedMessagesArriveInOrderAndQuitEndsGetMessage) {
  PLAT_PostMessage(window, WM_COMMAND, 40011, 0);
  PLAT_PostMessage(window, WM_QUIT, 0, 0);
  WindowMessage msg;
  ASSERT_TRUE(PLAT_GetMessage(&msg));
  EXPECT_EQ(msg.message, WM_COMMAND);
  EXPECT_FALSE(PLAT_GetMessage(&msg));
}

}  // namespace
