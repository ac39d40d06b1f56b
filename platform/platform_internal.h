// Shared between the platform's own files only (never included by game code).
#pragma once
#include "platform/window.h"

// One input event of a scripted frame, before it becomes window messages.
enum ScriptEventKind { SEV_MOVE, SEV_DOWN, SEV_UP, SEV_WHEEL, SEV_KEYDOWN, SEV_KEYUP, SEV_CHAR, SEV_CLOSE };
struct ScriptEvent {
  ScriptEventKind kind;
  f32 x, y;     // SEV_MOVE: 0..1 of the back buffer
  i32 value;    // button 0 left, 1 right, 2 middle; wheel step; virtual key; UTF-32 character
};

// Advances a scripted run to its next frame and hands that frame's events, in file
// order, to emit.
void PLAT_ScriptBeginFrame(void (*emit)(const ScriptEvent& ev));
// Loads ZEMBRICKS_SCRIPT when it is set; an unreadable script ends the run at frame 1.
void PLAT_ScriptLoadFromEnvironment();

// SDL keycode -> virtual-key code (0 when the key has none).
i32 PLAT_KeyFromSdl(i32 sdlKeycode, i32 sdlScancode);

// UTF-8 -> code points; returns the number of bytes used (at least 1), *cp = U+FFFD
// for a malformed sequence.
i32 PLAT_DecodeUtf8(const char* s, u32* cp);

// The desktop's size asked of the X server now (one display only); false when the
// window is not on X11 or the server does not answer.
bool PLAT_X11DesktopSize(void* sdlWindow, i32* width, i32* height);
