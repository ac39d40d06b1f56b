// The program's one window and its message queue, on SDL2. SDL events are
// translated into window messages (numbered as the Windows ones, since the
// window procedure switches on them) and handed to the window procedure.
#pragma once
#include "core/types.h"
#include "platform/keys.h"
#include <cstdint>

typedef std::intptr_t LRESULT;
typedef std::uintptr_t WPARAM;
typedef std::intptr_t LPARAM;
typedef struct PlatWindow* WindowHandle;  // opaque
typedef LRESULT (*WindowProc)(WindowHandle window, u32 message, WPARAM wParam, LPARAM lParam);

struct WindowMessage {
  WindowHandle window;
  u32 message;
  WPARAM wParam;
  LPARAM lParam;
};

// Messages.
constexpr u32 WM_MOVE = 0x0003;            // lParam: client x (low word), y (high word)
constexpr u32 WM_SIZE = 0x0005;            // wParam: SIZE_*; lParam: client width, height
constexpr u32 WM_CLOSE = 0x0010;
constexpr u32 WM_QUIT = 0x0012;
constexpr u32 WM_SETCURSOR = 0x0020;       // the pointer moved over the window
constexpr u32 WM_GETMINMAXINFO = 0x0024;   // lParam: MinMaxInfo*
constexpr u32 WM_NCHITTEST = 0x0084;
constexpr u32 WM_KEYDOWN = 0x0100;         // wParam: virtual-key code; lParam bit 30: repeat
constexpr u32 WM_KEYUP = 0x0101;
constexpr u32 WM_CHAR = 0x0102;            // wParam: one UTF-16 unit
constexpr u32 WM_SYSKEYDOWN = 0x0104;      // keys with Alt held, and F10
constexpr u32 WM_SYSKEYUP = 0x0105;
constexpr u32 WM_COMMAND = 0x0111;         // wParam low word: command id
constexpr u32 WM_SYSCOMMAND = 0x0112;      // wParam: SC_*
constexpr u32 WM_MOUSEMOVE = 0x0200;       // lParam: client x, y
constexpr u32 WM_LBUTTONDOWN = 0x0201;
constexpr u32 WM_LBUTTONUP = 0x0202;
constexpr u32 WM_RBUTTONDOWN = 0x0204;
constexpr u32 WM_RBUTTONUP = 0x0205;
constexpr u32 WM_MBUTTONDOWN = 0x0207;
constexpr u32 WM_MBUTTONUP = 0x0208;
constexpr u32 WM_MOUSEWHEEL = 0x020A;      // wParam high word: signed delta (120 a step)
constexpr u32 WM_ENTERMENULOOP = 0x0211;
constexpr u32 WM_EXITMENULOOP = 0x0212;
constexpr u32 WM_POWERBROADCAST = 0x0218;
constexpr u32 WM_ENTERSIZEMOVE = 0x0231;
constexpr u32 WM_EXITSIZEMOVE = 0x0232;

constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;
constexpr WPARAM SIZE_MAXHIDE = 4;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_RESTORE = 0xF120;
constexpr WPARAM PBT_APMQUERYSUSPEND = 0;
constexpr WPARAM PBT_APMRESUMESUSPEND = 7;
constexpr LRESULT HTCLIENT = 1;
constexpr i32 WHEEL_DELTA = 120;

// Window styles (the bits DEV_PlaceWindow sets).
constexpr u32 WS_POPUP = 0x80000000u;
constexpr u32 WS_VISIBLE = 0x10000000u;
constexpr u32 WS_CAPTION = 0x00C00000u;
constexpr u32 WS_SYSMENU = 0x00080000u;
constexpr u32 WS_MINIMIZEBOX = 0x00020000u;
constexpr u32 WS_MAXIMIZEBOX = 0x00010000u;

struct MinMaxInfo {
  i32 minTrackWidth, minTrackHeight;
};

// Accelerator rows: a key with or without Alt becomes a WM_COMMAND.
constexpr u8 ACCEL_ALT = 0x10;
struct AccelEntry {
  u8 flags;  // ACCEL_ALT or 0
  u16 key;   // virtual-key code
  u16 command;
};
struct AccelTable {
  const AccelEntry* rows;
  i32 count;
};

inline i32 PLAT_LoWord(LPARAM v) { return (i16)(u16)(v & 0xFFFF); }
inline i32 PLAT_HiWord(LPARAM v) { return (i16)(u16)((v >> 16) & 0xFFFF); }
inline LPARAM PLAT_MakeLParam(i32 lo, i32 hi) {
  return (LPARAM)(u32)(((u32)(u16)lo) | ((u32)(u16)hi << 16));
}

// Starts the video system and, when ZEMBRICKS_SCRIPT names a file, loads the script.
// False when no video driver could be started.
bool PLAT_WindowInit();
// Creates the window, hidden until a style with WS_VISIBLE is set. Null on failure.
WindowHandle PLAT_CreateWindow(const char* title, i32 x, i32 y, i32 width, i32 height, u32 style,
                               WindowProc proc);
void PLAT_DestroyWindow(WindowHandle window);
// Destroys every window and stops the video system. The game never calls it: the GL
// driver stays loaded until the process ends (unloading it would lose track of
// memory it still holds).
void PLAT_WindowShutdown();
// Tests that need no drawing: later windows get no OpenGL surface, which keeps the
// GL driver (and its memory) out of the sanitizer runs.
void PLAT_WindowsWithoutGL(bool on);

u32 PLAT_GetWindowStyle(WindowHandle window);
// WS_VISIBLE shows the window, WS_CAPTION gives it a frame, WS_POPUP none.
void PLAT_SetWindowStyle(WindowHandle window, u32 style);
// Places the client area at screen x, y with the given size (windowed); x, y become
// the window's origin.
void PLAT_SetWindowPos(WindowHandle window, i32 x, i32 y, i32 width, i32 height);
// The screen position the game counts the client area from, without moving anything
// (full screen, where the back buffer is the screen).
void PLAT_SetWindowOrigin(WindowHandle window, i32 x, i32 y);
// Full screen: a desktop-sized window in which the back buffer is scaled to fit.
void PLAT_SetFullscreen(WindowHandle window, bool fullscreen);
// The size of the monitor that holds the game's window as it is now (it may change
// while the game runs); 800x600 before the video starts.
void PLAT_GetScreenSize(i32* width, i32* height);
struct PlatRect {
  i32 x, y, w, h;
};
// Where a window can go as the desktop is now: the monitor that holds the window, the
// part of it that windows may use (panels left out) and the frame the window manager
// puts round a windowed window (left, right, top, bottom).
struct PlatDesktop {
  PlatRect monitor, usable;
  i32 frame[4];
};
// False when nothing is known (no video, no window): the caller keeps its own idea.
bool PLAT_GetDesktop(WindowHandle window, PlatDesktop* out);
// Tests: the desktop both calls above report; null restores the real one. The size
// alone sets a monitor at 0, 0 with no panels and no frame (0, 0 restores).
void PLAT_SetDesktopForTests(const PlatDesktop* desktop);
void PLAT_SetScreenSizeForTests(i32 width, i32 height);
// The size the game draws at; pointer positions are given in its pixels.
void PLAT_SetBackBufferSize(WindowHandle window, i32 width, i32 height);
void PLAT_GetClientSize(WindowHandle window, i32* width, i32* height);

// The message queue. PeekMessage takes the next message without waiting (false when
// there is none); GetMessage waits for one (false for WM_QUIT). The window manager's own
// switch into or out of full screen arrives as WM_SYSCOMMAND SC_MAXIMIZE or SC_RESTORE,
// once the manager has answered the game's own requests.
bool PLAT_PeekMessage(WindowMessage* msg);
bool PLAT_GetMessage(WindowMessage* msg);
LRESULT PLAT_DispatchMessage(const WindowMessage* msg);
LRESULT PLAT_SendMessage(WindowHandle window, u32 message, WPARAM wParam, LPARAM lParam);
// What the window procedure returns for a message it leaves to the system.
LRESULT PLAT_DefWindowProc(WindowHandle window, u32 message, WPARAM wParam, LPARAM lParam);
// True when the message was a key of the table: its command went to the window.
bool PLAT_TranslateAccelerator(WindowHandle window, const AccelTable* table, const WindowMessage* msg);
// Puts a message on the queue (tests, and the platform's own requests).
void PLAT_PostMessage(WindowHandle window, u32 message, WPARAM wParam, LPARAM lParam);

// True when the window has the keyboard focus (always in a scripted run).
bool PLAT_HasFocus(WindowHandle window);
// Keeps the screen saver and display power saving from starting while the game runs.
void PLAT_KeepDisplayAwake();

// Cursor. ShowCursor keeps a display count as Windows does and returns it; the
// cursor shows while the count is 0 or more.
i32 PLAT_ShowCursor(bool show);
// No cursor shape over the window until the pointer next moves (WM_SETCURSOR).
void PLAT_SetCursorNone();
// Keeps the pointer inside the rectangle (back-buffer pixels) while on; off releases it.
// A scripted run's pointer is held only once the script is live.
void PLAT_ClipCursor(WindowHandle window, bool on, i32 left, i32 top, i32 right, i32 bottom);
void PLAT_SetCapture(WindowHandle window);
void PLAT_ReleaseCapture();
// The pointer in back-buffer pixels of the window's client area (outside the window
// the values leave 0..size). On X11 it is read once each drain of the queue, and a
// change seen there (the window moved under a still pointer) comes as a WM_MOUSEMOVE.
// A scripted run reads its own pointer until it is live, then the real one as a
// player's run does (its moves move the real pointer).
void PLAT_GetCursorClientPos(WindowHandle window, f32* x, f32* y);
// Puts the pointer at a screen position (window origin + back-buffer pixels), mapped
// through the scaling of the back buffer into the window. On X11 it goes to where the
// game has put the client area, however late the window manager moves the window
// there. A scripted run not yet live moves its own pointer the same way; a live one
// moves the real pointer.
void PLAT_SetCursorPos(WindowHandle window, i32 screenX, i32 screenY);
// The window's origin: the client area's screen position as the game counts it (kept
// up to date as the window is moved).
void PLAT_GetWindowOrigin(WindowHandle window, i32* x, i32* y);

// Platform code only (the OpenGL device): the SDL_Window* of the program's window
// (the last one created), null when none exists.
void* PLAT_WindowHandle();
