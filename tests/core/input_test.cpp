// Keyboard and mouse state: per-frame presses, modifiers, buttons, the wheel,
// double clicks and the pointer position from the window layer.
#include "screens/app.h"
#include "core/config.h"
#include "core/input.h"
#include "core/app.h"
#include "graphics/language.h"
#include "core/timing.h"
#include "platform/script.h"
#include "platform/window.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

class InputTest : public testing::Test {
 protected:
  void SetUp() override {
    memset(&g_Mouse, 0, sizeof g_Mouse);
    memset(&g_Keys, 0, sizeof g_Keys);
    g_Display.windowed = 1;
    g_Display.width = 800;
    g_Display.height = 600;
    g_Time.frameSeconds = 1.0f / 60.0f;
  }
  // One frame: the window procedure's messages, then the frame start.
  void Frame(bool leftDown) {
    g_Mouse.leftDown = leftDown ? 1 : 0;
    MOUSE_Update();
  }
};

TEST_F(InputTest, KeysPressedThisFrameAndHeld) {
  KEY_Event('A', true);
  KEY_Event(VK_SHIFT, true);
  EXPECT_TRUE(g_Keys.pressed[i32('A')] && g_Keys.held[i32('A')]);
  EXPECT_EQ(g_Keys.lastKey, 'A');  // Shift never becomes the last key
  KEY_Modifiers();
  EXPECT_EQ(g_Keys.modifiers, KEYMOD_SHIFT);
  KEY_EndFrame();
  EXPECT_FALSE(g_Keys.pressed[i32('A')]);
  EXPECT_TRUE(g_Keys.held[i32('A')]);
  EXPECT_EQ(g_Keys.lastKey, 0);

  KEY_Event('A', true);  // auto-repeat presses again
  EXPECT_TRUE(g_Keys.pressed[i32('A')]);
  KEY_Event(VK_CONTROL, true);
  KEY_Event(VK_RETURN, true);
  EXPECT_EQ(g_Keys.lastKey, 'A');
  KEY_Modifiers();
  EXPECT_EQ(g_Keys.modifiers, KEYMOD_SHIFT | KEYMOD_CTRL | KEYMOD_RETURN);
  KEY_Event('A', false);
  EXPECT_FALSE(g_Keys.held[i32('A')]);
}

TEST_F(InputTest, CodesOutsideTheTableAreIgnored) {
  KEY_Event(-1, true);
  KEY_Event(256, true);
  KEY_Event(1000, false);
  EXPECT_EQ(g_Keys.lastKey, 0);
  KEY_Event(255, true);
  EXPECT_EQ(g_Keys.lastKey, 255);
}

TEST_F(InputTest, TypedCharacterLastsOneFrame) {
  const AppHooks saved = g_AppHooks;
  KEY_Char('B');  // no filter installed: nothing is typed
  EXPECT_EQ(g_Keys.typedText, 0);
  g_AppHooks.typedChar = TXT_NameCharAllowed;
  KEY_Char('B');
  EXPECT_EQ(g_Keys.typedName, 'B');
  EXPECT_EQ(g_Keys.typedText, 'B');
  KEY_EndFrame();
  EXPECT_EQ(g_Keys.typedName, 0);
  EXPECT_EQ(g_Keys.typedText, 0);
  KEY_Char(':');  // text, but not a file name
  EXPECT_EQ(g_Keys.typedName, 0);
  EXPECT_EQ(g_Keys.typedText, ':');
  g_AppHooks = saved;
}

TEST_F(InputTest, ButtonPressIsDownNowAndNotBefore) {
  MOUSE_OnButton(WM_RBUTTONDOWN);
  MOUSE_Update();
  EXPECT_TRUE(g_Mouse.rightDown && g_Mouse.rightPressed);
  MOUSE_Update();
  EXPECT_TRUE(g_Mouse.rightDown);
  EXPECT_FALSE(g_Mouse.rightPressed);
  MOUSE_OnButton(WM_RBUTTONUP);
  EXPECT_FALSE(g_Mouse.rightDown);
}

// Messages between updates (D press, U release; one string per gap) and what each
// frame then sees: 1 held, 0 not; a capital P a new press.
TEST_F(InputTest, ClicksQuickerThanAFrameAreSeenOneChangeAFrame) {
  struct Case {
    std::vector<const char*> gaps;
    const char* frames;
  } cases[] = {
      {{"D", "", "U", ""}, "P100"},
      {{"DU", ""}, "P0"},                  // a click inside one frame
      {{"DUDU", "", "", ""}, "P0P0"},      // two: a double click
      {{"D", "UD", "", "", "U"}, "P0P10"},     // released and pressed again inside one frame
      {{"DUD", "", "", "", "U"}, "P0P10"},
      {{"DUDUDU", "", "", "", ""}, "P0P00"},  // at most two presses wait
  };
  for (const Case& c : cases) {
    SetUp();
    std::string seen;
    for (size_t f = 0; f < strlen(c.frames); f++) {
      for (const char* m = f < c.gaps.size() ? c.gaps[f] : ""; *m; m++)
        MOUSE_OnButton(*m == 'D' ? WM_MBUTTONDOWN : WM_MBUTTONUP);
      MOUSE_Update();
      seen += g_Mouse.middlePressed ? 'P' : g_Mouse.middleDown ? '1' : '0';
    }
    EXPECT_EQ(seen, c.frames) << c.gaps.size() << " gaps, first " << c.gaps[0];
  }
  // The left button's double click works from one slow frame's messages.
  SetUp();
  bool doubleClick = false;
  for (const char* gap : {"DUDU", "", "", ""}) {
    for (const char* m = gap; *m; m++) MOUSE_OnButton(*m == 'D' ? WM_LBUTTONDOWN : WM_LBUTTONUP);
    MOUSE_Update();
    doubleClick |= g_Mouse.doubleClick != 0;
  }
  EXPECT_TRUE(doubleClick);
}

// A screen that clears a held button (a fade, the pause page) keeps it cleared: the
// held button is neither down nor pressed again until it is pressed anew.
TEST_F(InputTest, ButtonClearedByAScreenStaysClearedWhileHeld) {
  MOUSE_OnButton(WM_LBUTTONDOWN);
  MOUSE_Update();
  g_Mouse.leftDown = g_Mouse.leftPressed = 0;
  MOUSE_Update();
  MOUSE_Update();
  EXPECT_FALSE(g_Mouse.leftDown || g_Mouse.leftPressed);
  MOUSE_OnButton(WM_LBUTTONUP);
  MOUSE_OnButton(WM_LBUTTONDOWN);
  MOUSE_Update();
  EXPECT_TRUE(g_Mouse.leftPressed);
}

TEST_F(InputTest, WheelStepLastsOneFrameAndTheLastStepWins) {
  MOUSE_SetWheel(1);
  MOUSE_SetWheel(-1);
  MOUSE_Update();
  EXPECT_EQ(g_Mouse.wheel, -1);
  MOUSE_Update();
  EXPECT_EQ(g_Mouse.wheel, 0);
}

TEST_F(InputTest, DoubleClickNeedsTwoPressesWithinPointThreeSeconds) {
  struct { int gapFrames; bool doubleClick; } cases[] = {{15, true}, {21, false}, {2, true}};
  for (const auto& c : cases) {
    SetUp();
    Frame(true);
    bool seen = false;
    for (int i = 1; i < c.gapFrames; i++) {
      Frame(false);
      seen |= g_Mouse.doubleClick != 0;
    }
    Frame(true);  // the second press
    seen |= g_Mouse.doubleClick != 0;
    EXPECT_EQ(seen, c.doubleClick) << c.gapFrames << " frames apart";
    EXPECT_TRUE(g_Mouse.leftPressed);
    Frame(true);
    EXPECT_FALSE(g_Mouse.doubleClick) << "one frame only";
  }
}

TEST_F(InputTest, ResetClearsButtonsAndWheel) {
  g_Mouse.leftDown = g_Mouse.leftPrevious = g_Mouse.leftPressed = 1;
  g_Mouse.rightDown = g_Mouse.middleDown = 1;
  g_Mouse.wheel = g_Mouse.wheelPending = 1;
  MOUSE_OnButton(WM_RBUTTONDOWN);  // a click no frame has seen is dropped too
  MOUSE_OnButton(WM_RBUTTONUP);
  MOUSE_Reset();
  MOUSE_Update();
  EXPECT_FALSE(g_Mouse.rightPressed);
  EXPECT_FALSE(g_Mouse.leftDown || g_Mouse.leftPrevious || g_Mouse.leftPressed || g_Mouse.rightDown ||
               g_Mouse.middleDown || g_Mouse.wheel || g_Mouse.wheelPending);
}

TEST_F(InputTest, PointerIsNormalisedToTheBackBuffer) {
  PLAT_WindowsWithoutGL(true);
  ASSERT_TRUE(PLAT_WindowInit());
  WindowHandle saved = g_App.window;
  g_App.active = 1;  // a waiting pump would never return in a scripted run without events
  g_App.window = PLAT_CreateWindow("input", 0, 0, 1, 1, WS_POPUP, APP_WndProc);
  ASSERT_NE(g_App.window, nullptr);
  PLAT_SetBackBufferSize(g_App.window, 800, 600);
  ASSERT_TRUE(PLAT_ScriptLoadText("1 move 1.0 0.5\n2 move -0.25 1.5\n"));
  APP_PumpMessages();
  MOUSE_Update();
  EXPECT_FLOAT_EQ(g_Mouse.x, 1.0f);  // the right edge gives exactly 1
  EXPECT_FLOAT_EQ(g_Mouse.y, 0.5f);
  APP_PumpMessages();
  MOUSE_Update();
  EXPECT_FLOAT_EQ(g_Mouse.x, -0.25f);  // outside the window: outside 0..1
  EXPECT_FLOAT_EQ(g_Mouse.y, 1.5f);
  MOUSE_SetPos(2.0f, 0.25f);  // clamped to the window
  MOUSE_Update();
  EXPECT_FLOAT_EQ(g_Mouse.x, 1.0f);
  EXPECT_FLOAT_EQ(g_Mouse.y, 0.25f);
  PLAT_ScriptStop();
  PLAT_DestroyWindow(g_App.window);
  PLAT_WindowShutdown();
  g_App.window = saved;
  g_App.active = 0;
}

}  // namespace
