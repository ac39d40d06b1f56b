// The device's start-up, mode changes, loss and the per-frame calls, on the recording device.
#include "core/files.h"
#include "core/log.h"
#include "core/timing.h"
#include "graphics/graphics_fixture.h"
#include "platform/files.h"
#include "../core/core_test_util.h"

namespace {

class DeviceTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    D3D_SetObjectForTests(&d3d);
    savedTime_ = g_Time;
    savedApp_ = g_App;
    savedHoles_ = g_Config.testForHoles;
    g_Config.testForHoles = 0;
  }
  void TearDown() override {
    GraphicsTest::TearDown();
    D3D_SetObjectForTests(nullptr);
    LOG_Close(false);  // a fatal report reopens the log
    g_Time = savedTime_;
    g_App = savedApp_;
    g_Config.testForHoles = savedHoles_;
  }
  RecordingDevice* Init() {
    EXPECT_EQ(DEV_GameInit(), D3D_OK);
    return d3d.device;
  }
  RecordingObject d3d;
  TimeState savedTime_{};
  AppState savedApp_{};
  u8 savedHoles_ = 0;
};

TEST_F(DeviceTest, GameInitCreatesAWindowedDeviceAndReappliesTheModes) {
  RND_SetBlend(-1);
  RND_SetClamp(3);
  RND_SetCull(false);
  RecordingDevice* d = Init();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(DEV_Device(), d);
  EXPECT_STREQ(CardName, "Recording Device");
  EXPECT_EQ(d->params.windowed, 1);
  EXPECT_EQ(d->params.swapEffect, (u32)D3DSWAPEFFECT_COPY);
  EXPECT_EQ(d->params.autoDepthStencilFormat, (u32)D3DFMT_D16);
  EXPECT_EQ(d->params.backBufferWidth, 800u);
  EXPECT_EQ(d->renderStates[D3DRS_SRCBLEND], (u32)D3DBLEND_SRCALPHA);
  EXPECT_EQ(d->renderStates[D3DRS_ALPHATESTENABLE], 1u);
  EXPECT_EQ(d->stageStates[0][D3DTSS_ADDRESSU], (u32)D3DTADDRESS_CLAMP);
  EXPECT_EQ(d->renderStates[D3DRS_CULLMODE], (u32)D3DCULL_NONE);
  EXPECT_EQ(d->renderStates[D3DRS_LIGHTING], 0u);
  // The same after a reset, which starts from the device's defaults.
  g_Display.windowed = 0;
  ASSERT_EQ(DEV_ModeChange(true), D3D_OK);
  EXPECT_EQ(d->params.windowed, 0);
  EXPECT_EQ(d->params.swapEffect, (u32)D3DSWAPEFFECT_FLIP);
  EXPECT_EQ(d->params.presentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
  EXPECT_EQ(d->renderStates[D3DRS_SRCBLEND], (u32)D3DBLEND_SRCALPHA);
  EXPECT_EQ(d->renderStates[D3DRS_CULLMODE], (u32)D3DCULL_NONE);
  EXPECT_EQ(d->renderStates[D3DRS_LIGHTING], 0u);
  EXPECT_EQ(g_App.active, 1);
  EXPECT_EQ(g_App.ready, 1);
}

TEST_F(DeviceTest, FailedStartUpSetsTheQuitFlag) {
  HRESULT RecordingObject::* const fails[] = {&RecordingObject::displayModeResult,
                                              &RecordingObject::identifierResult,
                                              &RecordingObject::createResult};
  for (auto f : fails) {
    RecordingObject o;
    o.*f = E_FAIL;
    D3D_SetObjectForTests(&o);
    g_App.quit = 0;
    EXPECT_EQ(DEV_GameInit(), E_FAIL);
    EXPECT_EQ(g_App.quit, 1);
  }
  D3D_SetObjectForTests(&d3d);
}

// Windowed or full screen, a size larger than the desktop starts at one it can show,
// from the device's creation on.
TEST_F(DeviceTest, SizeIsBoundedByTheDesktop) {
  const struct {
    u32 desktopW, desktopH;
    i32 w, h, windowed;
    i32 wantW, wantH;
  } cases[] = {
      {1024, 768, 1024, 768, 1, 1024, 768}, {1024, 768, 1280, 1024, 1, 800, 600},
      {640, 480, 800, 600, 1, 640, 480},    {1024, 768, 1024, 768, 0, 1024, 768},
      {1024, 768, 8192, 8192, 0, 800, 600}, {1024, 768, 1024, 2048, 0, 800, 600},
      {640, 480, 800, 600, 0, 640, 480},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.windowed ? " windowed" : " full screen") << " on "
                                    << c.desktopW << "x" << c.desktopH);
    d3d.desktop.width = c.desktopW, d3d.desktop.height = c.desktopH;
    g_Display = {c.windowed, c.w, c.h, 0, 0};
    RecordingDevice* d = Init();
    EXPECT_EQ(d->params.backBufferWidth, (u32)c.wantW);
    ASSERT_EQ(DEV_ModeChange(true), D3D_OK);
    EXPECT_EQ(g_Display.width, c.wantW);
    EXPECT_EQ(g_Display.height, c.wantH);
    EXPECT_EQ(d->params.backBufferWidth, (u32)c.wantW);
    EXPECT_EQ(d->params.backBufferHeight, (u32)c.wantH);
    EXPECT_EQ(d->params.windowed, c.windowed);
  }
}

// The log says so, once for the start-up's creation and mode change.
TEST_F(DeviceTest, ASizeLargerThanTheDesktopIsLoggedOnce) {
  LOG_Create();  // "Log.txt" in the data folder: the test program's own scratch folder
  g_Display = {0, 8192, 8192, 0, 0};
  Init();
  ASSERT_EQ(DEV_ModeChange(true), D3D_OK);
  LOG_Close(false);
  const std::string log = ReadFile(PLAT_ToUtf8(APP_DataDir(), true) + "/Log.txt");

  const std::string line = "Display size 8192 x 8192 is larger than the desktop (1024 x 768) : using 800 x 600";
  EXPECT_NE(log.find(line), std::string::npos) << log;
  EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << log;
}

// Each mode change asks for the desktop as it is then (a laptop leaving its monitor):
// the size is fitted and the window centred for the new desktop. A desktop of unknown
// size keeps the size asked for; one too small for the window keeps its corner on the
// screen.
TEST_F(DeviceTest, EachModeChangeFitsAndCentresForTheDesktopAsItIsNow) {
  d3d.desktop.width = 1600, d3d.desktop.height = 900;
  g_Display = {1, 1024, 768, 0, 0};
  RecordingDevice* d = Init();
  const struct {
    u32 desktopW, desktopH;
    i32 wantW, wantH, wantX, wantY;
  } steps[] = {
      {1600, 900, 1024, 768, 288, 66}, {800, 600, 800, 600, 0, 0},  {1600, 900, 800, 600, 400, 150},
      {0, 0, 800, 600, 0, 0},          {600, 400, 640, 480, 0, 0},
  };
  for (const auto& c : steps) {
    SCOPED_TRACE(testing::Message() << c.desktopW << "x" << c.desktopH << " desktop");
    d3d.desktop.width = c.desktopW, d3d.desktop.height = c.desktopH;
    ASSERT_EQ(DEV_ModeChange(true), D3D_OK);
    EXPECT_EQ(g_Display.width, c.wantW);
    EXPECT_EQ(g_Display.height, c.wantH);
    EXPECT_EQ(d->params.backBufferWidth, (u32)c.wantW);
    EXPECT_EQ(g_App.windowX, c.wantX);
    EXPECT_EQ(g_App.windowY, c.wantY);
  }
  // A desktop that cannot be read leaves the last one known.
  d3d.displayModeResult = E_FAIL;
  g_Display.width = 8192, g_Display.height = 8192;
  ASSERT_EQ(DEV_ModeChange(true), D3D_OK);
  EXPECT_EQ(g_Display.width, 640);
}

// A desktop too small even for 640x480 says so once, not at every mode change; one of
// unknown size says nothing.
TEST_F(DeviceTest, ADesktopTooSmallForAnySizeIsLoggedOnce) {
  LOG_Create();
  d3d.desktop.width = 600, d3d.desktop.height = 400;
  g_Display = {1, 800, 600, 0, 0};
  Init();
  for (int i = 0; i < 3; i++) ASSERT_EQ(DEV_ModeChange(true), D3D_OK);
  d3d.desktop.width = 0, d3d.desktop.height = 0;
  g_Display.width = 1024, g_Display.height = 768;
  ASSERT_EQ(DEV_ModeChange(true), D3D_OK);
  EXPECT_EQ(g_Display.width, 1024);
  LOG_Close(false);
  const std::string log = ReadFile(PLAT_ToUtf8(APP_DataDir(), true) + "/Log.txt");
  size_t count = 0;
  for (size_t at = log.find("does not fit a window on the desktop"); at != std::string::npos;
       at = log.find("does not fit a window on the desktop", at + 1))
    count++;
  EXPECT_EQ(count, 1u) << log;
}

// Windowed, the whole window must fit the part of the monitor that windows may use:
// its client area is fitted to that less the frame, and the frame is centred in it.
// Full screen has the whole monitor.
TEST_F(DeviceTest, AWindowIsFittedAndCentredWithItsFrameInTheUsableArea) {
  struct Restore {
    ~Restore() { PLAT_SetDesktopForTests(nullptr); }
  } restore;
  const struct {
    const char* name;
    PlatDesktop desktop;
    i32 windowed, w, h;
    i32 wantW, wantH, wantX, wantY;
  } cases[] = {
      {"1024 x 768 with a title bar on a 1366 x 768 laptop", {{0, 0, 1366, 768}, {0, 0, 1366, 768}, {1, 1, 20, 5}},
       1, 1024, 768, 800, 600, 283, 91},
      {"the same full screen", {{0, 0, 1366, 768}, {0, 0, 1366, 768}, {1, 1, 20, 5}}, 0, 1024, 768, 1024, 768, 0, 0},
      {"800 x 600 with a frame on an 800 x 600 screen", {{0, 0, 800, 600}, {0, 0, 800, 600}, {4, 4, 24, 4}}, 1,
       800, 600, 640, 480, 80, 70},
      {"a panel along the top of a second monitor", {{1600, 0, 1280, 1024}, {1600, 32, 1280, 992}, {0, 0, 0, 0}}, 1,
       1024, 768, 1024, 768, 1728, 144},
      {"a frame too large for any size", {{0, 0, 800, 600}, {0, 0, 800, 600}, {0, 0, 200, 0}}, 1, 800, 600, 640,
       480, 80, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PLAT_SetDesktopForTests(&c.desktop);
    d3d.desktop.width = (u32)c.desktop.monitor.w, d3d.desktop.height = (u32)c.desktop.monitor.h;
    g_Display = {c.windowed, c.w, c.h, 0, 0};
    RecordingDevice* d = Init();
    ASSERT_EQ(DEV_ModeChange(true), D3D_OK);
    EXPECT_EQ(g_Display.width, c.wantW);
    EXPECT_EQ(g_Display.height, c.wantH);
    EXPECT_EQ(d->params.backBufferWidth, (u32)c.wantW);
    EXPECT_EQ(g_App.windowX, c.wantX);
    EXPECT_EQ(g_App.windowY, c.wantY);
  }
}

TEST_F(DeviceTest, FailedResetLeavesTheGameInactive) {
  RecordingDevice* d = Init();
  d->resetResult = D3DERR_DEVICELOST;
  EXPECT_EQ(DEV_ModeChange(true), D3DERR_DEVICELOST);
  EXPECT_EQ(g_App.active, 0);
  EXPECT_EQ(g_App.ready, 0);
}

TEST_F(DeviceTest, LostAndNotResetDevice) {
  RecordingDevice* d = Init();
  EXPECT_TRUE(DEV_CheckDevice());
  d->cooperativeResult = D3DERR_DEVICELOST;
  d->ClearLog();
  EXPECT_FALSE(DEV_CheckDevice());
  EXPECT_EQ(d->Count("Reset"), 0u);
  d->cooperativeResult = D3DERR_DEVICENOTRESET;
  EXPECT_FALSE(DEV_CheckDevice());
  EXPECT_EQ(d->Count("Reset"), 1u);
  d->cooperativeResult = D3D_OK;
  EXPECT_TRUE(DEV_CheckDevice());
}

TEST_F(DeviceTest, ClearVariants) {
  RecordingDevice* d = Init();
  d->ClearLog();
  DEV_Clear(false, -1, -1, -1);
  EXPECT_EQ(d->Count("Clear"), 0u);
  DEV_Clear(true, -1, 0, 0);
  DEV_Clear(true, 10, 20, 30);
  DEV_Clear(false, 255, 0, 0);
  std::vector<RecordedCall> c = CallsOf(*d, "Clear");
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].a, (u32)D3DCLEAR_ZBUFFER);
  EXPECT_EQ(c[1].a, (u32)(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER));
  EXPECT_EQ(c[1].b, 0xFF0A141Eu);
  EXPECT_EQ(c[2].a, (u32)D3DCLEAR_TARGET);
  EXPECT_EQ(c[2].b, 0xFFFF0000u);
}

TEST_F(DeviceTest, HolesTestAlternatesYellowAndMagenta) {
  RecordingDevice* d = Init();
  g_Config.testForHoles = 1;
  d->ClearLog();
  g_Time.gameClock = 0.25f;  // k = 2
  DEV_Clear(true, 0, 0, 0);
  g_Time.gameClock = 0.35f;  // k = 3
  DEV_Clear(true, 0, 0, 0);
  // A clear that asks for no colour gets one too, so it paints the target.
  DEV_Clear(true, -1, -1, -1);
  DEV_Clear(false, -1, -1, -1);
  g_Config.testForHoles = 0;
  std::vector<RecordedCall> c = CallsOf(*d, "Clear");
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[0].b, 0xFFFFFF00u);
  EXPECT_EQ(c[1].b, 0xFFFF00FFu);
  EXPECT_EQ(c[2].a, (u32)(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER));
  EXPECT_EQ(c[2].b, 0xFFFF00FFu);
  EXPECT_EQ(c[3].a, (u32)D3DCLEAR_TARGET);
}

TEST_F(DeviceTest, ViewportAndToWindowed) {
  RecordingDevice* d = Init();
  DEV_SetViewport(-1, -1);
  EXPECT_EQ(d->viewport.width, 800u);
  EXPECT_EQ(d->viewport.maxZ, 1.0f);
  DEV_SetViewport(320, 200);
  EXPECT_EQ(DEV_GetViewport()->height, 200u);
  d->ClearLog();
  DEV_ToWindowed();  // already windowed
  EXPECT_EQ(d->Count("Reset"), 0u);
  g_Display.windowed = 0;
  DEV_ToWindowed();
  EXPECT_EQ(g_Display.windowed, 1);
  EXPECT_EQ(d->Count("Reset"), 1u);
}

}  // namespace
