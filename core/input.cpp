// Keyboard and mouse input, recorded by the window procedure and polled by frames.
#include "core/input.h"
#include "core/app.h"
#include "core/config.h"
#include "core/timing.h"
#include "platform/window.h"

MouseState g_Mouse;
KeyboardState g_Keys;

// Codes outside 0..255 are dropped because both arrays hold 256 entries. A release clears only
// held, so pressed stays set until KEY_EndFrame and a key tapped and let go within one frame is
// still seen by that frame.
void KEY_Event(i32 vk, bool down) {
  if (vk < 0 || vk > 255) return;
  if (!down) {
    g_Keys.held[vk] = 0;
    return;
  }
  g_Keys.held[vk] = 1;
  g_Keys.pressed[vk] = 1;
  // Shift, Ctrl and Return reach screens only through modifiers, so holding one does not replace
  // the key a frame reports.
  if (vk != VK_SHIFT && vk != VK_CONTROL && vk != VK_RETURN) g_Keys.lastKey = vk;
}

// The hook is asked twice: once filtering for a player name and once for other text. With no hook
// both are 0. A later character in the same frame overwrites an earlier one.
void KEY_Char(u16 ch) {
  g_Keys.typedName = g_AppHooks.typedChar ? g_AppHooks.typedChar(ch, false) : 0;
  g_Keys.typedText = g_AppHooks.typedChar ? g_AppHooks.typedChar(ch, true) : 0;
}

void KEY_Modifiers() {
  // Built from held, not pressed: with Shift and Return held the result is 1 | 4 = 5.
  g_Keys.modifiers = (g_Keys.held[VK_SHIFT] ? KEYMOD_SHIFT : 0) | (g_Keys.held[VK_CONTROL] ? KEYMOD_CTRL : 0) |
                     (g_Keys.held[VK_RETURN] ? KEYMOD_RETURN : 0);
}

void KEY_EndFrame() {
  for (u8& p : g_Keys.pressed) p = 0;
  g_Keys.lastKey = 0;
  g_Keys.typedName = 0;
  g_Keys.typedText = 0;
}

// Pointers to members let one code path serve whichever of the three buttons a message names;
// kButtons is ordered left, middle, right like MouseState::latch.
struct MouseButton {
  u32 downMessage, upMessage;
  u8 MouseState::*previous;
  u8 MouseState::*down;
  u8 MouseState::*pressed;
};

static const MouseButton kButtons[3] = {
    {WM_LBUTTONDOWN, WM_LBUTTONUP, &MouseState::leftPrevious, &MouseState::leftDown, &MouseState::leftPressed},
    {WM_MBUTTONDOWN, WM_MBUTTONUP, &MouseState::middlePrevious, &MouseState::middleDown, &MouseState::middlePressed},
    {WM_RBUTTONDOWN, WM_RBUTTONUP, &MouseState::rightPrevious, &MouseState::rightDown, &MouseState::rightPressed},
};

// Two pending presses are enough for a double click inside one slow frame.
constexpr u8 kMaxPendingPresses = 2;

void MOUSE_OnButton(u32 message) {
  for (int b = 0; b < 3; b++) {
    const MouseButton& k = kButtons[b];
    if (message != k.downMessage && message != k.upMessage) continue;
    const bool press = message == k.downMessage;
    if (press) PLAT_SetCapture(g_App.window);
    else PLAT_ReleaseCapture();
    MouseState::Latch& l = g_Mouse.latch[b];
    // The down field follows the message at once, and UpdateButton later resets it frame by frame
    // from the latch.
    g_Mouse.*k.down = l.held = press ? 1 : 0;
    // A third press before the next update is dropped.
    if (press && l.presses < kMaxPendingPresses) l.presses++;
    if (!press) l.released = 1;
    return;
  }
}

// Only the last step is kept, so two notches within one frame read as one.
void MOUSE_SetWheel(i32 step) { g_Mouse.wheelPending = step; }

// A frame sees at most one change of a button, so a press and release that came
// between two updates show as one frame held and the next released. Without a
// message the down field stays as it is (a screen may have cleared it).
static void UpdateButton(int b) {
  const MouseButton& k = kButtons[b];
  u8& previous = g_Mouse.*k.previous;
  u8& down = g_Mouse.*k.down;
  MouseState::Latch& l = g_Mouse.latch[b];
  // For a click quicker than a frame, the messages leave presses 1, held 0 and released 1. This
  // update takes the second branch (down 1, released 1), and the next takes the first (down 0). A
  // double click (presses 2) shows as down, up, down, up over four updates.
  if (previous && l.released) {
    down = 0;
    l.released = 0;
  } else if (!previous && l.presses) {
    down = 1;
    l.presses--;
    // A release must be shown when another press waits, since the two need an up frame between
    // them, or when the button is no longer held.
    l.released = (l.presses || !l.held) ? 1 : 0;
  } else {
    l.presses = 0;
    l.released = 0;
  }
  g_Mouse.*k.pressed = (down && !previous) ? 1 : 0;
  previous = down;
}

void MOUSE_Update() {
  // In full screen the pointer stays off the outermost two pixels.
  if (g_Display.windowed == 0 && g_App.hasFocus)
    PLAT_ClipCursor(g_App.window, true, 2, 2, g_Display.width - 2, g_Display.height - 2);
  else
    PLAT_ClipCursor(g_App.window, false, 0, 0, 0, 0);

  f32 cx, cy;
  PLAT_GetCursorClientPos(g_App.window, &cx, &cy);
  g_Mouse.x = cx / (f32)g_Display.width;
  g_Mouse.y = cy / (f32)g_Display.height;

  // Buttons come first because the double-click test below reads leftPressed.
  for (int b = 0; b < 3; b++) UpdateButton(b);

  g_Mouse.doubleClick = 0;
  // A first left press opens a 0.3 s window, unarmed. The next frame without a new press arms it.
  // A press while it is armed and the timer is positive is a double click; it empties the timer,
  // so a third press opens a new window.
  if (g_Mouse.doubleClickTimer > 0.0f) {
    if (g_Mouse.leftPressed && g_Mouse.doubleClickArmed) {
      g_Mouse.doubleClick = 1;
      g_Mouse.doubleClickTimer = 0.0f;
    }
    if (!g_Mouse.leftPressed) g_Mouse.doubleClickArmed = 1;
    g_Mouse.doubleClickTimer -= g_Time.frameSeconds;
  } else if (g_Mouse.leftPressed) {
    g_Mouse.doubleClickTimer = 0.3f;
    g_Mouse.doubleClickArmed = 0;
  }

  g_Mouse.wheel = g_Mouse.wheelPending;
  g_Mouse.wheelPending = 0;
}

// Latches are emptied too, so messages already latched give no click after a reset. The
// double-click timer is left as it is.
void MOUSE_Reset() {
  g_Mouse.leftPrevious = g_Mouse.leftDown = g_Mouse.leftPressed = 0;
  g_Mouse.middlePrevious = g_Mouse.middleDown = g_Mouse.middlePressed = 0;
  g_Mouse.rightPrevious = g_Mouse.rightDown = g_Mouse.rightPressed = 0;
  g_Mouse.wheel = 0;
  g_Mouse.wheelPending = 0;
  for (MouseState::Latch& l : g_Mouse.latch) l = {};
  PLAT_ReleaseCapture();
}

void MOUSE_Show(bool show) {
  if (show) {
    // The call repeats until the returned value is at least 0 when showing, or at most 0 when
    // hiding.
    while (PLAT_ShowCursor(true) < 0) {
    }
  } else {
    while (PLAT_ShowCursor(false) > 0) {
    }
  }
}

void MOUSE_SetPos(f32 x, f32 y) {
  // The inputs are clamped to 0..1 and then mapped back to screen pixels: for example, x 0.5 on an
  // 800-wide display with windowX 100 gives 500.
  x = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
  y = y < 0.0f ? 0.0f : (y > 1.0f ? 1.0f : y);
  PLAT_SetCursorPos(g_App.window, (i32)(g_Display.width * x) + g_App.windowX,
                    (i32)(g_Display.height * y) + g_App.windowY);
}
