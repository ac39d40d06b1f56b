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

// The monitor that holds the window (the one it overlaps most, else the primary) and
// the part of it that windows may use, asked of the X server now; false when the
// window is not on X11 or the server does not answer.
bool PLAT_X11Monitor(void* sdlWindow, PlatRect* monitor, PlatRect* usable);
// The frame (left, right, top, bottom) the window manager has put round the window;
// false until it has framed it.
bool PLAT_X11WindowFrame(void* sdlWindow, i32 frame[4]);
// The frame the window manager says it would put round a window like ours (0 without a
// manager); false when it cannot be told. It may take the manager up to half a second.
bool PLAT_X11AskFrame(void* sdlWindow, i32 frame[4]);
// The window's client area as the X server has it now: SDL's own size of a full-screen
// window is the display mode it saw when its video started.
bool PLAT_X11ClientSize(void* sdlWindow, i32* width, i32* height);
// The pointer in the window's client pixels as the X server has it now (outside the
// window too); false when it is on another screen or the window is not on X11.
bool PLAT_X11Pointer(void* sdlWindow, i32* x, i32* y);
// Puts the pointer at a position on the screen, wherever the window is; false when the
// window is not on X11.
bool PLAT_X11WarpPointer(void* sdlWindow, i32 x, i32 y);
// Without a window manager nobody sizes a full-screen window to the monitor that holds
// it as it is now: this does.
void PLAT_X11CoverMonitor(void* sdlWindow);

// The window manager's full-screen state of the window: 1 full screen, 0 not, -1 not
// known (not on X11, or no manager keeps it).
int PLAT_X11ManagerFullScreen(void* sdlWindow);
// A fence: the manager answers it once it has handled every request the window made
// before it (it handles them in order), so a change of state heard before the answer may
// be its answer to the game's own request. 0 when the manager gives no such answers.
unsigned long PLAT_X11SendFence(void* sdlWindow);
void PLAT_X11DropFence(void* sdlWindow, unsigned long fence);
// What an X event (an SDL_SysWMmsg) tells the window: its manager state changed, or a
// fence was answered (*fence).
enum PlatHeard { PLAT_HEARD_NOTHING, PLAT_HEARD_STATE, PLAT_HEARD_FENCE };
PlatHeard PLAT_X11Heard(void* sdlWindow, const void* sysWmMsg, unsigned long* fence);
