// The start-up splash and the loading screen on a recording device, driven by scripted
// frames of exactly 1/60 s: how long the logo runs, the click that skips it, a close
// request, and the loading bar's fill for each preloaded entry.
#include "core/app.h"
#include "core/archive.h"
#include "core/archive_format.h"
#include "core/archive_write.h"
#include "core/config.h"
#include "core/input.h"
#include "core/log.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/timing.h"
#include "graphics/batch.h"
#include "graphics/device.h"
#include "graphics/quad.h"
#include "platform/d3d/recording.h"
#include "platform/script.h"
#include "platform/window.h"
#include "screens/app.h"
#include "screens/splash.h"
#include "../core/core_test_util.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class SplashTest : public testing::Test {
 protected:
  void SetUp() override {
    savedApp = g_App;
    savedHooks = g_AppHooks;
    savedSink = LMO_GetContentSink();
    savedTime = g_Time;
    savedDisplay = g_Display;
    memset(&g_App, 0, sizeof g_App);
    memset(&g_Mouse, 0, sizeof g_Mouse);
    memset(&g_Keys, 0, sizeof g_Keys);
    MEM_F_Restart();  // fresh scratch, the old chain freed
    QUAD_Reset();
    g_Display = {1, 800, 600, 0, 0};
    APP_InstallHooks();
    PLAT_WindowsWithoutGL(true);
    ASSERT_TRUE(PLAT_WindowInit());
    g_App.window = PLAT_CreateWindow("splash", 0, 0, 1, 1, WS_POPUP, APP_WndProc);
    ASSERT_NE(g_App.window, nullptr);
    g_App.active = g_App.ready = 1;
    DEV_SetDeviceForTests(&dev);
    cwd = std::make_unique<ScopedCwd>(install.path());
    ASSERT_TRUE(LMO_FindArchives("ZEMB"));  // none: the splash draws without its textures
  }
  void TearDown() override {
    PLAT_ScriptStop();
    LMO_FindArchives("ZEMB");
    LOG_Close(false);
    APP_ResetPaths();  // the preload test's data folder goes with its test
    cwd.reset();
    DEV_SetDeviceForTests(nullptr);
    PLAT_DestroyWindow(g_App.window);
    PLAT_WindowShutdown();
    memset(&g_Mouse, 0, sizeof g_Mouse);
    memset(&g_Keys, 0, sizeof g_Keys);
    g_App = savedApp;
    g_AppHooks = savedHooks;
    LMO_SetContentSink(savedSink);
    g_Time = savedTime;
    g_Display = savedDisplay;
  }
  // Quads drawn in each presented frame, in order.
  std::vector<int> DrawsPerFrame() const {
    std::vector<int> frames;
    int draws = 0;
    for (const RecordedCall& c : dev.calls) {
      if (c.name == "BeginScene") draws = 0;
      if (c.name == "DrawPrimitiveUP") draws++;
      if (c.name == "Present") frames.push_back(draws);
    }
    return frames;
  }
  // The screen rectangle of every quad drawn, in pixels: x0, y0, x1, y1, and u1 (the
  // right edge's texture column).
  struct Drawn {
    f32 x0, y0, x1, y1, u1;
  };
  std::vector<Drawn> Quads() const {
    std::vector<Drawn> out;
    for (const RecordedCall& c : dev.calls) {
      if (c.name != "DrawPrimitiveUP" || c.data.size() < 4 * sizeof(ScreenVertex)) continue;
      ScreenVertex v[4];
      memcpy(v, c.data.data(), sizeof v);
      out.push_back({v[0].x, v[0].y, v[3].x, v[3].y, v[1].u});
    }
    return out;
  }

  RecordingDevice dev;
  TempDir install, data;
  std::unique_ptr<ScopedCwd> cwd;
  AppState savedApp;
  AppHooks savedHooks;
  LmoContentSink savedSink;
  TimeState savedTime;
  DisplaySettings savedDisplay;
};

// Nothing is drawn until the start delay has passed (half a second in a window, two in
// full screen); then the logo plays for five seconds and the splash ends by itself.
TEST_F(SplashTest, LogoPlaysFiveSecondsAfterTheStartDelay) {
  struct { u8 windowed; int delayFrames; } cases[] = {{1, 30}, {0, 120}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.windowed ? "windowed" : "full screen");
    dev.ClearLog();
    g_Display.windowed = c.windowed;
    ASSERT_TRUE(PLAT_ScriptLoadText(""));
    ASSERT_TRUE(SPLASH_Run());
    EXPECT_GT(SPLASH_LogoClock(), 5.0f);
    const std::vector<int> frames = DrawsPerFrame();
    int blank = 0;
    while (blank < (int)frames.size() && frames[blank] == 0) blank++;
    EXPECT_NEAR(blank, c.delayFrames, 2);
    // Every frame after the delay shows the logo, for five seconds.
    for (size_t i = blank; i + 1 < frames.size(); i++) EXPECT_GT(frames[i], 0) << "frame " << i;
    EXPECT_NEAR((int)frames.size() - blank, 300, 3);
  }
}

TEST_F(SplashTest, ClickSkipsTheRestOfTheLogo) {
  ASSERT_TRUE(PLAT_ScriptLoadText("60 down left\n61 up left\n"));
  ASSERT_TRUE(SPLASH_Run());
  EXPECT_EQ(SPLASH_LogoClock(), 5.0f);
  EXPECT_NEAR((int)DrawsPerFrame().size(), 61, 2);
  EXPECT_EQ(g_Mouse.leftPressed, 0);  // the click is not left over for the first screen
}

// Clicks made while the splash and the loading bar ran, even ones no frame has seen yet,
// are not left over for the first screen; a button still held stays held.
TEST_F(SplashTest, ForgottenInputLeavesNoClickWaiting) {
  struct { const char* name; std::vector<u32> messages; u8 held; } cases[] = {
      {"a click", {WM_LBUTTONDOWN, WM_LBUTTONUP}, 0},
      {"a press", {WM_LBUTTONDOWN}, 1},
      {"two clicks", {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}, 0},
  };
  for (const auto& c : cases) {
    MOUSE_Reset();
    for (u32 m : c.messages) MOUSE_OnButton(m);
    SPLASH_ForgetInput();
    for (int frame = 0; frame < 3; frame++) {
      MOUSE_Update();
      EXPECT_EQ(g_Mouse.leftPressed, 0) << c.name << " frame " << frame;
    }
    EXPECT_EQ(g_Mouse.leftDown, c.held) << c.name;
  }
  MOUSE_Reset();
}

TEST_F(SplashTest, CloseRequestStopsTheSplash) {
  ASSERT_TRUE(PLAT_ScriptLoadText("40 close\n"));
  EXPECT_FALSE(SPLASH_Run());
  EXPECT_EQ(g_App.quit, 1);
  EXPECT_LT(DrawsPerFrame().size(), 40u);
}

// The bar's frame spans 0.38..0.62 of the width; the fill covers the same share of it,
// and of the texture's columns, as the progress (kept within 0..1).
TEST_F(SplashTest, LoadingFrameFillsTheBarByProgress) {
  const f32 left = 0.38f * 800, full = 0.24f * 800;
  struct { f32 progress, shown; } cases[] = {{0.0f, 0.0f}, {0.25f, 0.25f}, {1.0f, 1.0f}, {1.7f, 1.0f}, {-0.5f, 0.0f}};
  for (const auto& c : cases) {
    dev.ClearLog();
    LOADING_Draw(c.progress);
    ASSERT_EQ(DrawsPerFrame(), std::vector<int>{4}) << c.progress;  // backdrop, frame, fill, logo
    const std::vector<Drawn> q = Quads();
    EXPECT_NEAR(q[1].x0, left, 0.01f);
    EXPECT_NEAR(q[1].x1 - q[1].x0, full, 0.01f);
    EXPECT_NEAR(q[2].x0, left, 0.01f) << c.progress;
    EXPECT_NEAR(q[2].x1 - q[2].x0, full * c.shown, 0.01f) << c.progress;
    EXPECT_NEAR(q[2].u1, c.shown, 1e-6f) << c.progress;
  }
  dev.ClearLog();
  dev.beginSceneResult = D3DERR_DEVICELOST;  // a lost scene skips the frame
  LOADING_Draw(0.5f);
  EXPECT_TRUE(DrawsPerFrame().empty());
  EXPECT_EQ(dev.Count("DrawPrimitiveUP"), 0u);
}

// The preload draws one loading frame per counted entry, the bar a step further each time.
TEST_F(SplashTest, PreloadFillsTheBarOneEntryAtATime) {
  std::string error;
  ASSERT_TRUE(LMOW_Write((install.path() + "/Zembricks.lmo").c_str(),
                         {LMOW_FromText(LMO_GAMEID_CID, "#GAMEID ZEMB\n"), LMOW_FromText("TXT_A", "a"),
                          LMOW_FromText("TXT_B", "b"), LMOW_FromText("TXT_C", "c")},
                         &error))
      << error;
  // The archive named after the program is the one preloaded.
  const char* home = getenv("XDG_DATA_HOME");
  const std::string savedHome = home ? home : "";
  setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  const bool paths = APP_InitPaths("Zembricks");
  if (home) setenv("XDG_DATA_HOME", savedHome.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
  ASSERT_TRUE(paths);
  ASSERT_TRUE(LMO_FindArchives("ZEMB"));
  ASSERT_TRUE(PLAT_ScriptLoadText(""));
  dev.ClearLog();
  ASSERT_TRUE(LMO_PreloadAll());
  ASSERT_EQ(DrawsPerFrame(), (std::vector<int>{4, 4, 4, 4}));
  const std::vector<Drawn> q = Quads();
  for (int i = 0; i < 4; i++) EXPECT_NEAR(q[4 * i + 2].x1 - q[4 * i + 2].x0, 0.24f * 800 * i / 4, 0.01f) << i;
}

}  // namespace
