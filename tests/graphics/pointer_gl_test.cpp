// Where the pointer lands after a mode change and MOUSE_SetPos, in full screen and
// windowed, on desktops smaller and larger than the back buffer, real and scripted.
#include <gtest/gtest.h>

#include "core/app.h"
#include "core/config.h"
#include "core/input.h"
#include "graphics/device.h"
#include "platform/script.h"
#include "platform/window.h"

namespace {

// What the game's window procedure does with a move; everything else is left alone.
LRESULT Proc(WindowHandle w, u32 m, WPARAM wp, LPARAM lp) {
  if (m == WM_MOVE) {
    g_App.windowX = PLAT_LoWord(lp);
    g_App.windowY = PLAT_HiWord(lp);
  }
  return PLAT_DefWindowProc(w, m, wp, lp);
}

class PointerTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) {
      ASSERT_TRUE(PLAT_ScriptLoadText("100000 close\n"));
    }
    ASSERT_TRUE(PLAT_WindowInit());
    // One window for every run of the test: the window table is small, and the device
    // made on a window needs it for as long as it lives.
    static WindowHandle window = PLAT_CreateWindow("pointer", 0, 0, 1, 1, WS_POPUP, Proc);
    g_App.window = window;
    ASSERT_NE(g_App.window, nullptr);
    D3D_SetObjectForTests(nullptr);
    g_Display = {1, 800, 600, 0, 0};
    ASSERT_EQ(DEV_GameInit(), D3D_OK);
  }
  void TearDown() override {
    PLAT_ScriptStop();
    PLAT_SetScreenSizeForTests(0, 0);
  }
  void Pump() {
    WindowMessage msg;
    while (PLAT_PeekMessage(&msg)) PLAT_DispatchMessage(&msg);
  }
  void ExpectCentre(const char* what) {
    Pump();
    MOUSE_Update();
    EXPECT_NEAR(g_Mouse.x, 0.5f, 0.002f) << what;
    EXPECT_NEAR(g_Mouse.y, 0.5f, 0.002f) << what;
  }
};

TEST_P(PointerTest, ModeChangesAndSetPosLeaveThePointerAtTheCentre) {
  const struct {
    i32 desktopW, desktopH, width, height, xOffset, yOffset;
  } cases[] = {
      {1024, 768, 800, 600, 0, 0},  {1024, 768, 1024, 768, 0, 0},   {1920, 1080, 800, 600, 0, 0},
      {1920, 1080, 1024, 768, 0, 0}, {1920, 1080, 800, 600, -5, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.desktopW << "x" << c.desktopH << " desktop, " << c.width << "x"
                                    << c.height << " offset " << c.xOffset << "," << c.yOffset);
    PLAT_SetScreenSizeForTests(c.desktopW, c.desktopH);
    for (i32 windowed : {0, 1, 0}) {
      SCOPED_TRACE(windowed ? "windowed" : "full screen");
      g_Display = {windowed, c.width, c.height, c.xOffset, c.yOffset};
      ASSERT_EQ(DEV_ModeChange(true), D3D_OK);
      ExpectCentre("placed by the mode change");
      MOUSE_SetPos(0.1f, 0.9f);
      Pump();
      MOUSE_Update();
      EXPECT_NEAR(g_Mouse.x, 0.1f, 0.002f);
      EXPECT_NEAR(g_Mouse.y, 0.9f, 0.002f);
      MOUSE_SetPos(0.5f, 0.5f);
      ExpectCentre("MOUSE_SetPos");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(RealAndScripted, PointerTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Scripted" : "Real"; });

}  // namespace
