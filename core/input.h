// Keyboard and mouse input: recorded by the window procedure, turned into
// per-frame state at the start of each frame and cleared at its end.
#pragma once
#include "core/types.h"

struct MouseState {
  f32 x, y;  // pointer / back-buffer size: 0..1 inside the window
  u8 leftPrevious, leftDown, leftPressed;
  u8 middlePrevious, middleDown, middlePressed;
  u8 rightPrevious, rightDown, rightPressed;
  u8 doubleClick;
  u8 doubleClickArmed;
  f32 doubleClickTimer;
  i32 wheel;         // +1, -1 or 0 this frame
  i32 wheelPending;  // the last step given since the previous update
  // Per button (left, middle, right): what the messages since the previous update
  // said, so that a click quicker than one frame is still seen by a frame.
  struct Latch {
    u8 held;      // the button's state as the last message gave it
    u8 presses;   // presses no frame has seen yet
    u8 released;  // a release no frame has seen yet
  } latch[3];
};

struct KeyboardState {
  u8 pressed[256];  // per virtual-key code: went down (or repeated) this frame
  u8 held[256];
  i32 lastKey;      // last key pressed this frame other than Shift, Ctrl, Return; 0 none
  u16 typedName;    // last character typed this frame as allowed in a player name, else 0
  u16 typedText;    // the same for other text
  i32 modifiers;    // Shift 1, Ctrl 2, Return 4
};

constexpr i32 KEYMOD_SHIFT = 1;
constexpr i32 KEYMOD_CTRL = 2;
constexpr i32 KEYMOD_RETURN = 4;

extern MouseState g_Mouse;
extern KeyboardState g_Keys;

void KEY_Event(i32 vk, bool down);
void KEY_Char(u16 ch);
void KEY_Modifiers();
void KEY_EndFrame();

// message: WM_LBUTTONDOWN/UP, WM_MBUTTONDOWN/UP, WM_RBUTTONDOWN/UP.
void MOUSE_OnButton(u32 message);
void MOUSE_SetWheel(i32 step);
void MOUSE_Update();
void MOUSE_Reset();
void MOUSE_Show(bool show);
void MOUSE_SetPos(f32 x, f32 y);
