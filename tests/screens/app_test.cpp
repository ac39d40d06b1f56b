// The window procedure and the message pump: what each message records, and that
// a quit ends the wait of a minimised window.
#include "screens/app.h"
#include "screens/options.h"
#include "core/archive.h"
#include "core/config.h"
#include "core/error.h"
#include "core/core_test_util.h"
#include "core/files.h"
#include "core/log.h"
#include "graphics/device.h"
#include "platform/d3d/recording.h"
#include "core/input.h"
#include "core/timing.h"
#include "platform/script.h"
#include "platform/window.h"
#include "core/memory.h"
#include "screens/state.h"
#include "support/app_state.h"
#include <gtest/gtest.h>
#include <cstring>

namespace {

class AppTest : public testing::Test {
 protected:
  void SetUp() override {
    saved = g_App;
    savedHooks = g_AppHooks;
    savedSink = LMO_GetContentSink();
    memset(&g_App, 0, sizeof g_App);
    memset(&g_Mouse, 0, sizeof g_Mouse);
    memset(&g_Keys, 0, sizeof g_Keys);
    g_Display.windowed = 1;
    PLAT_ScriptStop();
    APP_InstallHooks();
    PLAT_WindowsWithoutGL(true);
    ASSERT_TRUE(PLAT_WindowInit());
    g_App.window = PLAT_CreateWindow("app", 0, 0, 1, 1, WS_POPUP, APP_WndProc);
    ASSERT_NE(g_App.window, nullptr);
  }
  void TearDown() override {
    PLAT_ScriptStop();
    PLAT_DestroyWindow(g_App.window);
    PLAT_WindowShutdown();
    g_App = saved;
    g_AppHooks = savedHooks;
    LMO_SetContentSink(savedSink);
  }
  LRESULT Send(u32 message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return APP_WndProc(g_App.window, message, wParam, lParam);
  }
  AppState saved;
  AppHooks savedHooks;
  LmoContentSink savedSink;
};

TEST_F(AppTest, MoveRecordsTheSignedClientPosition) {
  Send(WM_MOVE, 0, PLAT_MakeLParam(-20, 300));
  EXPECT_EQ(g_App.windowX, -20);
  EXPECT_EQ(g_App.windowY, 300);
}

TEST_F(AppTest, SizeSetsActiveUnlessMinimisedOrHidden) {
  struct { WPARAM kind; u8 active; } cases[] = {
      {SIZE_RESTORED, 1}, {SIZE_MINIMIZED, 0}, {SIZE_MAXIMIZED, 1}, {SIZE_MAXHIDE, 0}, {3, 1}};
  for (const auto& c : cases) {
    Send(WM_SIZE, c.kind, 0);
    EXPECT_EQ(g_App.active, c.active) << c.kind;
  }
}

TEST_F(AppTest, CloseCommandsAndAltF4SetQuitWithoutDestroyingTheWindow) {
  struct { u32 message; WPARAM wParam; } cases[] = {
      {WM_CLOSE, 0}, {WM_COMMAND, APP_CMD_CLOSE}, {WM_COMMAND, APP_CMD_QUIT | (1u << 16)}};
  for (const auto& c : cases) {
    g_App.quit = 0;
    Send(c.message, c.wParam, 0);
    EXPECT_EQ(g_App.quit, 1) << c.message << " " << c.wParam;
    EXPECT_EQ(g_App.closed, 1) << c.message << " " << c.wParam;
  }
  g_App.quit = g_App.closed = 0;
  Send(WM_COMMAND, APP_CMD_HELP);
  Send(WM_COMMAND, APP_CMD_F2);
  EXPECT_EQ(g_App.quit, 0);
  EXPECT_EQ(g_App.closed, 0);
  EXPECT_NE(PLAT_WindowHandle(), nullptr);
}

TEST_F(AppTest, KeysCharactersButtonsAndWheelReachTheInputState) {
  Send(WM_KEYDOWN, 'Z');
  EXPECT_TRUE(g_Keys.pressed[i32('Z')] && g_Keys.held[i32('Z')]);
  Send(WM_KEYUP, 'Z');
  EXPECT_FALSE(g_Keys.held[i32('Z')]);
  Send(WM_CHAR, 'q');
  EXPECT_EQ(g_Keys.typedText, 'q');
  Send(WM_LBUTTONDOWN);
  EXPECT_EQ(g_Mouse.leftDown, 1);
  Send(WM_LBUTTONUP);
  EXPECT_EQ(g_Mouse.leftDown, 0);
  struct { i32 delta; i32 step; } wheels[] = {{120, 1}, {-120, -1}, {0, -1}, {1, 1}};
  for (const auto& w : wheels) {
    EXPECT_EQ(Send(WM_MOUSEWHEEL, (WPARAM)(u16)(i16)w.delta << 16), 0);
    EXPECT_EQ(g_Mouse.wheelPending, w.step) << w.delta;
  }
}

TEST_F(AppTest, CursorHiddenOnlyStrictlyInsideTheClientArea) {
  struct { f32 x, y; LRESULT result; } cases[] = {
      {0.5f, 0.5f, 1}, {0.0f, 0.5f, 0}, {1.0f, 0.5f, 0}, {0.5f, 1.0f, 0}, {-0.1f, 0.5f, 0}, {0.999f, 0.001f, 1}};
  for (const auto& c : cases) {
    g_Mouse.x = c.x;
    g_Mouse.y = c.y;
    EXPECT_EQ(Send(WM_SETCURSOR), c.result) << c.x << "," << c.y;
  }
}

TEST_F(AppTest, MenuAndDragLoopsFreezeTheFrameTime) {
  g_Time.rawMs = 16.0;
  Send(WM_ENTERSIZEMOVE);
  EXPECT_EQ(g_Time.fixedStepMs, 16.0);
  Send(WM_EXITSIZEMOVE);
  EXPECT_EQ(g_Time.fixedStepMs, 0.0);
  Send(WM_ENTERMENULOOP);
  EXPECT_EQ(g_App.inMenuLoop, 1);
  g_Time.rawMs = 40.0;
  Send(WM_EXITSIZEMOVE);  // ignored inside a menu loop
  EXPECT_EQ(g_Time.fixedStepMs, 16.0);
  Send(WM_EXITMENULOOP);
  EXPECT_EQ(g_App.inMenuLoop, 0);
  EXPECT_EQ(g_Time.fixedStepMs, 0.0);
}

// Maximise is the switch to full screen, and restore (the window manager taking the game
// out of full screen) the switch to a window: the device is reset for it and the choice
// is saved at once, as the player's; in the mode it asks for it does nothing.
TEST_F(AppTest, MaximiseAndRestoreSwitchTheModeAndSaveIt) {
  ScopedAppPaths appPaths;
  TempDir install, data;
  setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  ScopedCwd cwd(install.path());
  ASSERT_TRUE(APP_InitPaths("Zembricks"));
  const std::string settings = data.path() + "/Ostlewick/Zembricks/Settings.txt";
  RecordingObject d3d;
  D3D_SetObjectForTests(&d3d);
  g_Display = {1, 800, 600, 0, 0};
  ASSERT_EQ(DEV_GameInit(), D3D_OK);
  RecordingDevice* dev = d3d.device;
  ASSERT_NE(dev, nullptr);
  ASSERT_EQ(dev->params.windowed, 1u);
  unlink(settings.c_str());  // whatever the start-up wrote

  EXPECT_EQ(Send(WM_SYSCOMMAND, SC_MAXIMIZE), 1);
  EXPECT_EQ(g_Display.windowed, 0);
  EXPECT_EQ(dev->Count("Reset"), 1u);
  EXPECT_EQ(dev->params.windowed, 0u);
  EXPECT_EQ(g_App.ready, 1);  // the mode change went through
  EXPECT_EQ(ReadFile(settings), "#WINDOWED(0)\r\n#WIDTH(800)\r\n#HEIGHT(600)\r\n");
  g_Display.windowed = 1;  // what the next start would read back
  ASSERT_TRUE(CFG_ReadSettings());
  EXPECT_EQ(g_Display.windowed, 0);

  unlink(settings.c_str());
  EXPECT_EQ(Send(WM_SYSCOMMAND, SC_MAXIMIZE), 1);
  EXPECT_EQ(dev->Count("Reset"), 1u);
  EXPECT_FALSE(Exists(settings));

  EXPECT_EQ(Send(WM_SYSCOMMAND, SC_RESTORE), 1);
  EXPECT_EQ(g_Display.windowed, 1);
  EXPECT_EQ(dev->Count("Reset"), 2u);
  EXPECT_EQ(dev->params.windowed, 1u);
  EXPECT_EQ(ReadFile(settings), "#WINDOWED(1)\r\n#WIDTH(800)\r\n#HEIGHT(600)\r\n");
  unlink(settings.c_str());
  EXPECT_EQ(Send(WM_SYSCOMMAND, SC_RESTORE), 1);
  EXPECT_EQ(dev->Count("Reset"), 2u);
  EXPECT_FALSE(Exists(settings));

  // On the options page a switch of the desktop's is the player's latest choice: leaving
  // the page keeps it, not the one made on the page before.
  OPTIONS_ReloadSettings();
  OptionsCopies before = OPTIONS_Current(), after = before;
  after.fullScreen = 1;
  OPTIONS_Apply(before, after);
  OPTIONS_ApplyDeferred();
  EXPECT_EQ(g_Display.windowed, 0);
  EXPECT_EQ(Send(WM_SYSCOMMAND, SC_RESTORE), 1);
  OPTIONS_SaveSettings();
  EXPECT_EQ(ReadFile(settings), "#WINDOWED(1)\r\n#WIDTH(800)\r\n#HEIGHT(600)\r\n");
  unlink(settings.c_str());

  // A saved size this desktop cannot show (shown at 800x600) stays saved: only the
  // windowed flag is the maximise's.
  g_Display.windowed = 1;
  WriteFile(settings, "#WINDOWED(1)\r\n#WIDTH(1600)\r\n#HEIGHT(1200)\r\n");
  EXPECT_EQ(Send(WM_SYSCOMMAND, SC_MAXIMIZE), 1);
  EXPECT_EQ(g_Display.width, 800);
  EXPECT_EQ(ReadFile(settings), "#WINDOWED(0)\r\n#WIDTH(1600)\r\n#HEIGHT(1200)\r\n");

  LOG_Close(false);
  DEV_SetDeviceForTests(nullptr);
  D3D_SetObjectForTests(nullptr);
  g_Display.windowed = 1;
}

TEST_F(AppTest, SuspendIsGrantedAndFullScreenHitsTheClient) {
  EXPECT_EQ(Send(WM_POWERBROADCAST, PBT_APMQUERYSUSPEND), 1);
  EXPECT_EQ(Send(WM_POWERBROADCAST, PBT_APMRESUMESUSPEND), 1);
  g_Display.windowed = 0;
  EXPECT_EQ(Send(WM_NCHITTEST), HTCLIENT);
  g_Display.windowed = 1;
  MinMaxInfo info{0, 0};
  Send(WM_GETMINMAXINFO, 0, (LPARAM)&info);
  EXPECT_EQ(info.minTrackWidth, 100);
  EXPECT_EQ(info.minTrackHeight, 100);
}

TEST_F(AppTest, QuitEndsTheWaitOfAMinimisedWindow) {
  g_App.active = 0;
  g_App.quit = 1;
  APP_PumpMessages();  // returns at once: nothing would ever arrive
  g_App.quit = 0;
  PLAT_PostMessage(g_App.window, WM_CLOSE, 0, 0);
  APP_PumpMessages();  // the close arrives while waiting and ends the wait
  EXPECT_EQ(g_App.quit, 1);
}

TEST_F(AppTest, RestoreWakesAMinimisedWindow) {
  g_App.active = 0;
  PLAT_PostMessage(g_App.window, WM_SIZE, SIZE_RESTORED, 0);
  PLAT_PostMessage(g_App.window, WM_KEYDOWN, 'A', 0);
  APP_PumpMessages();
  EXPECT_EQ(g_App.active, 1);
  EXPECT_TRUE(g_Keys.held[i32('A')]);
}

TEST_F(AppTest, AcceleratorsTakeF1AndF2AndAltF4Quits) {
  ASSERT_TRUE(PLAT_ScriptLoadText("1 keydown F1\n1 keydown F2\n1 keydown F4\n2 keydown Left Alt\n2 keydown F4\n"
                                  "3 keyup Left Alt\n"));
  g_App.active = 1;
  g_App.accelerators = APP_LoadAccelerators();
  APP_PumpMessages();
  EXPECT_FALSE(g_Keys.pressed[VK_F1] || g_Keys.pressed[VK_F2]);  // taken by the table, doing nothing
  EXPECT_TRUE(g_Keys.pressed[VK_F4]);
  EXPECT_EQ(g_App.quit, 0);
  APP_PumpMessages();
  EXPECT_EQ(g_App.quit, 1);
  APP_PumpMessages();  // Alt let go: the scripted keyboard holds it across tests otherwise
}

// A key pressed in a frame whose scene could not begin is still cleared at its end, so
// it cannot reach the next frame that draws.
TEST_F(AppTest, RunClearsTheFramesKeysWhetherOrNotTheSceneBegins) {
  struct { HRESULT beginScene; size_t presents; } cases[] = {{D3D_OK, 1}, {D3DERR_DEVICELOST, 0}};
  const ScreenState savedScreen = g_Screen;
  const TimeState savedTime = g_Time;
  memset(&g_Screen, 0, sizeof g_Screen);  // no screen yet: the frame pass draws nothing of its own
  MEM_F_Restart();
  for (const auto& c : cases) {
    RecordingDevice dev;
    dev.beginSceneResult = c.beginScene;
    DEV_SetDeviceForTests(&dev);
    g_App.quit = 0;
    g_App.active = g_App.ready = 1;
    ASSERT_TRUE(PLAT_ScriptLoadText("1 keydown A\n1 close\n"));  // the last frame runs before the loop ends
    EXPECT_EQ(APP_Run(), 1);
    DEV_SetDeviceForTests(nullptr);
    EXPECT_EQ(dev.Count("Present"), c.presents) << c.beginScene;
    EXPECT_FALSE(g_Keys.pressed[i32('A')]) << c.beginScene;
    EXPECT_EQ(g_Keys.lastKey, 0) << c.beginScene;
  }
  g_Screen = savedScreen;
  g_Time = savedTime;
}

// A start-up that stopped is a failure unless the player's close stopped it with nothing
// reported.
TEST_F(AppTest, AStoppedStartUpFailsUnlessOnlyThePlayerStoppedIt) {
  g_App.quit = 1;  // as a missing language file stops it
  EXPECT_TRUE(APP_StartFailed());
  g_App.quit = 0;
  Send(WM_CLOSE);
  EXPECT_FALSE(APP_StartFailed());
  g_App.quit = g_App.closed = 0;
  ERROR_BadResources("Invalid LMO Files Found");
  Send(WM_CLOSE);
  EXPECT_TRUE(APP_StartFailed());
  ERROR_Reset();
}

// The main loop runs only after a whole start-up that nothing stopped. A step that
// stopped it without the quit flag is a failure too; a close during the start-up is an
// ordinary quit, without the main loop (and so without the save that follows it).
TEST_F(AppTest, WhatFollowsTheStartUp) {
  const struct {
    const char* name;
    bool loaded, close, report;
    AppStartOutcome outcome;
  } cases[] = {
      {"whole start-up", true, false, false, APP_START_RUN},
      {"a step stopped it, quit not set", false, false, false, APP_START_FAILED},
      {"closed on the splash or while loading", false, true, false, APP_START_QUIT},
      {"closed in the start-up's last steps", true, true, false, APP_START_QUIT},
      {"a report stopped it", false, false, true, APP_START_FAILED},
      {"closed after a report", false, true, true, APP_START_FAILED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_App.quit = g_App.closed = 0;
    if (c.report) ERROR_BadResources("Invalid LMO Files Found");
    if (c.close) Send(WM_CLOSE);
    EXPECT_EQ(APP_AfterStart(c.loaded), c.outcome);
    ERROR_Reset();
  }
}

TEST_F(AppTest, RunReturnsAtOnceWhenQuitIsAlreadySet) {
  g_App.quit = 1;
  EXPECT_EQ(APP_Run(), 1);
}

}  // namespace
