// The window and its message queue on SDL2. SDL events (or, in a scripted run, the
// script's events) become window messages for the window procedure.
#include "platform/window.h"
#include "platform/platform_internal.h"
#include "platform/script.h"
#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>

constexpr int kMaxFences = 16;

struct PlatWindow {
  SDL_Window* sdl;
  WindowProc proc;
  u32 style;
  i32 backWidth, backHeight;  // 0 until the device sets them
  bool fullscreen;
  i32 originX, originY;  // the client area's screen position as the game counts it
  bool frameKnown;       // frame holds what the manager frames the window with
  i32 frame[4];
  bool pointerRead;      // the X server has told where the pointer is
  i32 pointerX, pointerY;  // the real pointer in client pixels, as last heard or read
  // The window manager's own full-screen switch. The fences still unanswered, oldest
  // first: until they are, a change of its state may be its answer to the game.
  unsigned long fences[kMaxFences];
  i32 fenceCount;
  bool awaitingEcho;  // a manager without fences: the state asked for is not seen yet
  bool stateHeard;    // its state may differ from the game's mode
};

namespace {

const i32 kMaxWindows = 4;
PlatWindow s_windows[kMaxWindows];
PlatWindow* s_main = nullptr;  // the last window created
std::deque<WindowMessage> s_queue;
bool s_videoStarted = false;
bool s_frameDrained = true;  // scripted: the next peek starts a new frame
i32 s_cursorCount = 0;       // Windows' display count: shown while >= 0
bool s_cursorNone = false;   // the window procedure cleared the shape
f32 s_scriptX = 0, s_scriptY = 0;  // the pointer of a script not yet live, back-buffer pixels
bool s_scriptAlt = false;
bool s_withoutGL = false;
bool s_testDesktopSet = false;  // a desktop set by a test
PlatDesktop s_testDesktop;

PlatWindow* FromSdlId(u32 id) {
  for (PlatWindow& w : s_windows)
    if (w.sdl && SDL_GetWindowID(w.sdl) == id) return &w;
  return nullptr;
}

void BackSize(const PlatWindow* w, i32* bw, i32* bh) {
  *bw = w->backWidth;
  *bh = w->backHeight;
  if (*bw > 0 && *bh > 0) return;
  SDL_GetWindowSize(w->sdl, bw, bh);
  if (*bw <= 1 || *bh <= 1) {  // not placed yet
    *bw = 800;
    *bh = 600;
  }
}

// The client area as it is: what the picture is drawn into and pointer positions count in.
void ClientSize(const PlatWindow* w, i32* width, i32* height) {
  if (!PLAT_X11ClientSize(w->sdl, width, height)) SDL_GetWindowSize(w->sdl, width, height);
}

// The monitor that holds the window and its usable part, as they are now.
bool Monitor(const PlatWindow* window, PlatRect* monitor, PlatRect* usable) {
  if (!s_videoStarted || !window || !window->sdl) return false;
  if (PLAT_X11Monitor(window->sdl, monitor, usable)) return true;
  const int index = std::max(0, SDL_GetWindowDisplayIndex(window->sdl));
  SDL_Rect b, u;
  if (SDL_GetDisplayBounds(index, &b) != 0) return false;
  if (SDL_GetDisplayUsableBounds(index, &u) != 0) u = b;
  *monitor = {b.x, b.y, b.w, b.h};
  *usable = {u.x, u.y, u.w, u.h};
  return true;
}

// The frame round the window when windowed: left, right, top, bottom (0 when unknown).
// The window's own once the manager has framed it; until then (full screen, not yet
// shown, or just back from full screen, which the manager frames in its own time) the
// frame it last had or was promised, so placing it never waits on a busy manager.
void Frame(PlatWindow* window, i32 frame[4]) {
  const Uint32 flags = SDL_GetWindowFlags(window->sdl);
  const bool framedNow = !window->fullscreen && (flags & SDL_WINDOW_SHOWN) && !(flags & SDL_WINDOW_BORDERLESS);
  if ((framedNow && PLAT_X11WindowFrame(window->sdl, window->frame)) ||
      (!window->frameKnown && PLAT_X11AskFrame(window->sdl, window->frame)))
    window->frameKnown = true;
  if (window->frameKnown) {
    std::copy(window->frame, window->frame + 4, frame);
    return;
  }
  frame[0] = frame[1] = frame[2] = frame[3] = 0;
  int top = 0, left = 0, bottom = 0, right = 0;
  if (framedNow && SDL_GetWindowBordersSize(window->sdl, &top, &left, &bottom, &right) == 0)
    frame[0] = left, frame[1] = right, frame[2] = top, frame[3] = bottom;
}

// The fit of the back buffer in a client area of ww x wh: scale and offset, aspect kept.
void FitIn(const PlatWindow* w, i32 ww, i32 wh, f32* scale, f32* ox, f32* oy) {
  i32 bw, bh;
  BackSize(w, &bw, &bh);
  if (ww <= 1 || wh <= 1 || (ww == bw && wh == bh)) {
    *scale = 1;
    *ox = *oy = 0;
    return;
  }
  *scale = std::min((f32)ww / bw, (f32)wh / bh);
  *ox = (ww - bw * *scale) * 0.5f;
  *oy = (wh - bh * *scale) * 0.5f;
}

// The fit in the client area as it is.
void Fit(const PlatWindow* w, f32* scale, f32* ox, f32* oy) {
  i32 ww, wh;
  ClientSize(w, &ww, &wh);
  FitIn(w, ww, wh, scale, ox, oy);
}

// Where the game has put the client area on the screen, whether or not the window
// manager has moved it there yet: windowed, the back buffer at the window's origin;
// full screen, the monitor it covers.
bool Placed(const PlatWindow* w, PlatRect* client) {
  if (w->fullscreen) {
    PlatRect usable;
    return Monitor(w, client, &usable);
  }
  if (w->backWidth <= 0 || w->backHeight <= 0) return false;
  *client = {w->originX, w->originY, w->backWidth, w->backHeight};
  return true;
}

void WindowToBack(const PlatWindow* w, f32 wx, f32 wy, f32* bx, f32* by) {
  f32 s, ox, oy;
  Fit(w, &s, &ox, &oy);
  *bx = (wx - ox) / s;
  *by = (wy - oy) / s;
}

void BackToWindow(const PlatWindow* w, f32 bx, f32 by, f32* wx, f32* wy) {
  f32 s, ox, oy;
  Fit(w, &s, &ox, &oy);
  *wx = ox + bx * s;
  *wy = oy + by * s;
}

void Post(PlatWindow* w, u32 message, WPARAM wParam, LPARAM lParam) {
  s_queue.push_back(WindowMessage{w, message, wParam, lParam});
}

LPARAM PointParam(f32 x, f32 y) { return PLAT_MakeLParam((i32)x, (i32)y); }

const u32 kButtonDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
const u32 kButtonUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};

// Key messages as the system sends them: Alt combinations and F10 are system keys
// (bit 29 of lParam marks Alt); Backspace, Tab, Return and Escape also type a character.
void PostKey(PlatWindow* w, i32 vk, bool down, bool repeat, bool alt) {
  bool sys = alt || vk == VK_MENU || vk == VK_F10;
  u32 msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  LPARAM lp = 1 | (alt ? (1 << 29) : 0) | (repeat ? (1 << 30) : 0) | (down ? 0 : (LPARAM)(1u << 31));
  Post(w, msg, (WPARAM)vk, lp);
  if (!down || sys) return;
  if (vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE) Post(w, WM_CHAR, (WPARAM)vk, lp);
}

void PostCodePoint(PlatWindow* w, u32 cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    Post(w, WM_CHAR, 0xD800 + (cp >> 10), 1);
    Post(w, WM_CHAR, 0xDC00 + (cp & 0x3FF), 1);
  } else {
    Post(w, WM_CHAR, cp, 1);
  }
}

void PostPointer(PlatWindow* w, f32 bx, f32 by) {
  Post(w, WM_SETCURSOR, 0, 0);
  Post(w, WM_MOUSEMOVE, 0, PointParam(bx, by));
}

void MoveRealPointer(PlatWindow* window, f32 bx, f32 by);

void EmitScripted(const ScriptEvent& ev) {
  PlatWindow* w = s_main;
  if (!w) return;
  i32 bw, bh;
  BackSize(w, &bw, &bh);
  f32 x, y;
  PLAT_GetCursorClientPos(w, &x, &y);
  switch (ev.kind) {
    case SEV_MOVE:
      // A live script moves the real pointer, and the game hears of it as of a player's.
      if (PLAT_ScriptLive()) {
        MoveRealPointer(w, ev.x * bw, ev.y * bh);
        break;
      }
      s_scriptX = ev.x * bw;
      s_scriptY = ev.y * bh;
      PostPointer(w, s_scriptX, s_scriptY);
      break;
    case SEV_DOWN: Post(w, kButtonDown[ev.value], 0, PointParam(x, y)); break;
    case SEV_UP: Post(w, kButtonUp[ev.value], 0, PointParam(x, y)); break;
    case SEV_WHEEL:
      Post(w, WM_MOUSEWHEEL, (WPARAM)(u32)((u16)(i16)(ev.value * WHEEL_DELTA)) << 16, PointParam(x, y));
      break;
    case SEV_KEYDOWN:
    case SEV_KEYUP: {
      bool down = ev.kind == SEV_KEYDOWN;
      if (ev.value == VK_MENU) s_scriptAlt = down;
      PostKey(w, ev.value, down, false, s_scriptAlt && ev.value != VK_MENU);
      break;
    }
    case SEV_CHAR: PostCodePoint(w, (u32)ev.value); break;
    case SEV_CLOSE: Post(w, WM_CLOSE, 0, 0); break;
  }
}

void TranslateWindowEvent(PlatWindow* w, const SDL_WindowEvent& e) {
  i32 cw, ch;
  ClientSize(w, &cw, &ch);
  LPARAM size = PLAT_MakeLParam(cw, ch);
  switch (e.event) {
    case SDL_WINDOWEVENT_MOVED:
      // A full-screen window does not move: its origin is the one the game gave it.
      if (w->fullscreen) break;
      w->originX = e.data1;
      w->originY = e.data2;
      Post(w, WM_MOVE, 0, PLAT_MakeLParam(e.data1, e.data2));
      break;
    case SDL_WINDOWEVENT_MINIMIZED: Post(w, WM_SIZE, SIZE_MINIMIZED, 0); break;
    case SDL_WINDOWEVENT_HIDDEN: Post(w, WM_SIZE, SIZE_MAXHIDE, 0); break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      const Uint32 flags = SDL_GetWindowFlags(w->sdl);
      // Windowed, the client area is the back buffer: a dragged edge springs back. The
      // manager's own full screen is followed instead (FollowManager).
      if (!w->fullscreen && w->backWidth > 0 && !(flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) &&
          (cw != w->backWidth || ch != w->backHeight) && PLAT_X11ManagerFullScreen(w->sdl) != 1)
        SDL_SetWindowSize(w->sdl, w->backWidth, w->backHeight);
      if (!(flags & SDL_WINDOW_MINIMIZED)) Post(w, WM_SIZE, SIZE_RESTORED, size);
      break;
    }
    case SDL_WINDOWEVENT_MAXIMIZED:
      // The system never maximises the window: the request goes to the window
      // procedure, which may switch to full screen instead.
      if (!w->fullscreen) {
        SDL_RestoreWindow(w->sdl);
        Post(w, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
      }
      break;
    case SDL_WINDOWEVENT_CLOSE: Post(w, WM_CLOSE, 0, 0); break;
    default: break;
  }
}

// Forgets the oldest n fences.
void DropFences(PlatWindow* w, i32 n) {
  for (i32 k = 0; k < n; k++) PLAT_X11DropFence(w->sdl, w->fences[k]);
  std::copy(w->fences + n, w->fences + w->fenceCount, w->fences);
  w->fenceCount -= n;
}

// Every request that may change the manager's state of the window is fenced, in every
// run: a scripted run that goes live after its window is shown must still know which of
// the game's own requests the manager has not handled yet.
void Fence(PlatWindow* w) {
  if (w->fenceCount == kMaxFences) DropFences(w, 1);  // a manager that stopped answering: keep the latest
  const unsigned long fence = PLAT_X11SendFence(w->sdl);
  if (fence) w->fences[w->fenceCount++] = fence;
  else w->awaitingEcho = true;
}

void HeardFromManager(PlatWindow* w, const void* msg) {
  unsigned long fence = 0;
  switch (PLAT_X11Heard(w->sdl, msg, &fence)) {
    case PLAT_HEARD_STATE: w->stateHeard = true; break;
    case PLAT_HEARD_FENCE:
      // Answered in order: this one and every one before it.
      for (i32 i = 0; i < w->fenceCount; i++) {
        if (w->fences[i] != fence) continue;
        DropFences(w, i + 1);
        w->stateHeard = true;
        break;
      }
      break;
    default: break;
  }
}

void Translate(const SDL_Event& e) {
  PlatWindow* w = nullptr;
  switch (e.type) {
    case SDL_SYSWMEVENT:
      if (s_main && s_main->sdl) HeardFromManager(s_main, e.syswm.msg);
      return;
    case SDL_QUIT:
      if (s_main) Post(s_main, WM_CLOSE, 0, 0);  // e.g. the terminal's interrupt
      return;
    case SDL_WINDOWEVENT:
      if ((w = FromSdlId(e.window.windowID))) TranslateWindowEvent(w, e.window);
      return;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (!(w = FromSdlId(e.key.windowID))) w = s_main;
      if (!w) return;
      i32 vk = PLAT_KeyFromSdl(e.key.keysym.sym, e.key.keysym.scancode);
      if (!vk) return;
      bool alt = (e.key.keysym.mod & KMOD_ALT) != 0 && vk != VK_MENU;
      PostKey(w, vk, e.type == SDL_KEYDOWN, e.key.repeat != 0, alt);
      return;
    }
    case SDL_TEXTINPUT: {
      if (!(w = FromSdlId(e.text.windowID))) w = s_main;
      if (!w) return;
      const char* t = e.text.text;
      while (*t) {
        u32 cp;
        t += PLAT_DecodeUtf8(t, &cp);
        PostCodePoint(w, cp);
      }
      return;
    }
    case SDL_MOUSEMOTION: {
      if (!(w = FromSdlId(e.motion.windowID))) return;
      w->pointerX = e.motion.x;
      w->pointerY = e.motion.y;
      f32 bx, by;
      WindowToBack(w, (f32)e.motion.x, (f32)e.motion.y, &bx, &by);
      PostPointer(w, bx, by);
      return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (!(w = FromSdlId(e.button.windowID))) return;
      i32 b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
            : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
      if (b < 0) return;
      f32 bx, by;
      WindowToBack(w, (f32)e.button.x, (f32)e.button.y, &bx, &by);
      Post(w, e.type == SDL_MOUSEBUTTONDOWN ? kButtonDown[b] : kButtonUp[b], 0, PointParam(bx, by));
      return;
    }
    case SDL_MOUSEWHEEL: {
      if (!(w = FromSdlId(e.wheel.windowID))) return;
      i32 y = e.wheel.y;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
      if (y == 0) return;  // sideways scrolling has no message here
      i32 delta = std::max(-32767, std::min(32767, y * WHEEL_DELTA));
      Post(w, WM_MOUSEWHEEL, (WPARAM)(u32)((u16)(i16)delta) << 16, 0);
      return;
    }
    default: return;
  }
}

// Moves pending SDL events into the queue; in a scripted run the real devices are
// drained and ignored until the script goes live (the manager's answers to the fences
// are kept track of all along).
void Gather() {
  SDL_Event e;
  if (!s_videoStarted) return;
  while (SDL_PollEvent(&e))
    if (e.type == SDL_SYSWMEVENT || !PLAT_ScriptActive() || PLAT_ScriptLive()) Translate(e);
}

// The headless drivers keep only a window-relative pointer (their global state is it).
bool HeadlessVideo() {
  const char* d = SDL_GetCurrentVideoDriver();
  return d && (!strcmp(d, "offscreen") || !strcmp(d, "dummy"));
}

void ApplyCursor() {
  if (!s_videoStarted) return;
  SDL_ShowCursor((s_cursorCount >= 0 && !s_cursorNone) ? SDL_ENABLE : SDL_DISABLE);
}

// The X server sends no motion when the window moves or changes size under a pointer
// that stays still (a mode change, the manager moving it, a desktop change): the
// pointer is read once the events are in, and a change is heard as a move.
void FollowPointer() {
  PlatWindow* w = s_main;
  if (!w || !w->sdl || (PLAT_ScriptActive() && !PLAT_ScriptLive())) return;
  i32 x, y;
  if (!PLAT_X11Pointer(w->sdl, &x, &y)) return;
  if (w->pointerRead && x == w->pointerX && y == w->pointerY) return;
  w->pointerRead = true;
  w->pointerX = x;
  w->pointerY = y;
  f32 bx, by;
  WindowToBack(w, (f32)x, (f32)y, &bx, &by);
  PostPointer(w, bx, by);
}

// The window manager may switch the window in or out of full screen by itself (a key
// of the desktop's, a menu entry, another program's request). Once it has answered the
// game's own requests, a state unlike the game's mode is its own switch, which goes to
// the window procedure as the desktop's request: maximise for full screen, restore for
// a window.
void FollowManager() {
  PlatWindow* w = s_main;
  if (!w || !w->sdl || !w->stateHeard || w->fenceCount > 0 || (PLAT_ScriptActive() && !PLAT_ScriptLive())) return;
  w->stateHeard = false;
  if (!(SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_SHOWN)) return;
  const int full = PLAT_X11ManagerFullScreen(w->sdl);
  if (full < 0) return;
  if (w->awaitingEcho) {
    w->awaitingEcho = (full == 1) != w->fullscreen;
    return;
  }
  if ((full == 1) != w->fullscreen) Post(w, WM_SYSCOMMAND, full == 1 ? SC_MAXIMIZE : SC_RESTORE, 0);
}

// A scripted run's report of the pointer as the game reads it, once the frame's events
// are in: back-buffer pixels, "x y".
void ReportPointer() {
  const char* path = PLAT_ScriptTakePointerReport();
  if (!path || !s_main) return;
  f32 x, y;
  PLAT_GetCursorClientPos(s_main, &x, &y);
  if (std::FILE* f = std::fopen(path, "w")) {
    std::fprintf(f, "%.2f %.2f\n", x, y);
    std::fclose(f);
  }
}

// Puts the real pointer at a back-buffer position. On X11 it goes to its place on the
// screen, where the client area will be however late the window manager moves it there
// (a pointer warped into the window as it still is would land off the mark).
void MoveRealPointer(PlatWindow* window, f32 bx, f32 by) {
  if (!window->sdl) return;
  f32 s, ox, oy, px, py;
  PlatRect client;
  if (Placed(window, &client)) {
    FitIn(window, client.w, client.h, &s, &ox, &oy);
    // A pointer held in the full-screen window would not be let out.
    if (SDL_GetWindowMouseRect(window->sdl)) SDL_SetWindowMouseRect(window->sdl, nullptr);
    if (PLAT_X11WarpPointer(window->sdl, client.x + (i32)std::lround(ox + bx * s),
                            client.y + (i32)std::lround(oy + by * s)))
      return;
  }
  BackToWindow(window, bx, by, &px, &py);
  SDL_WarpMouseInWindow(window->sdl, (int)std::lround(px), (int)std::lround(py));
}

}  // namespace

bool PLAT_WindowInit() {
  PLAT_ScriptLoadFromEnvironment();
  if (!s_videoStarted) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
    s_videoStarted = true;
  }
  // The window manager's changes of the window's state are heard in the X events.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  // The visual is chosen when the window is made: ask for what the device needs.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  PLAT_KeepDisplayAwake();
  return true;
}

void PLAT_WindowShutdown() {
  for (PlatWindow& w : s_windows)
    if (w.sdl) PLAT_DestroyWindow(&w);
  s_queue.clear();
  if (s_videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  s_videoStarted = false;
  s_frameDrained = true;
  s_cursorCount = 0;
  s_cursorNone = false;
}

WindowHandle PLAT_CreateWindow(const char* title, i32 x, i32 y, i32 width, i32 height, u32 style,
                               WindowProc proc) {
  if (!s_videoStarted) return nullptr;
  PlatWindow* slot = nullptr;
  for (PlatWindow& w : s_windows)
    if (!w.sdl) { slot = &w; break; }
  if (!slot) return nullptr;
  u32 flags = (s_withoutGL ? 0 : SDL_WINDOW_OPENGL) | SDL_WINDOW_HIDDEN;
  if (!(style & WS_CAPTION)) flags |= SDL_WINDOW_BORDERLESS;
  SDL_Window* sdl = SDL_CreateWindow(title, x, y, std::max(1, width), std::max(1, height), flags);
  if (!sdl) return nullptr;
  *slot = PlatWindow{sdl, proc, style & ~WS_VISIBLE, 0, 0, false, x, y, false, {0, 0, 0, 0}, false, 0, 0, {}, 0,
                     false, false};
  s_main = slot;
  // The manager is asked for its frame now, while it has nothing else to do: a later
  // switch from full screen then places the window without waiting on it.
  if (!s_testDesktopSet) {
    i32 frame[4];
    Frame(slot, frame);
  }
  // The window procedure may ask for a smallest size.
  MinMaxInfo limits{0, 0};
  PLAT_SendMessage(slot, WM_GETMINMAXINFO, 0, (LPARAM)&limits);
  if (limits.minTrackWidth > 0 && limits.minTrackHeight > 0)
    SDL_SetWindowMinimumSize(sdl, limits.minTrackWidth, limits.minTrackHeight);
  if (style & WS_VISIBLE) PLAT_SetWindowStyle(slot, style);
  return slot;
}

void PLAT_DestroyWindow(WindowHandle window) {
  if (!window || !window->sdl) return;
  DropFences(window, window->fenceCount);
  SDL_DestroyWindow(window->sdl);
  window->sdl = nullptr;
  for (auto it = s_queue.begin(); it != s_queue.end();)
    it = (it->window == window) ? s_queue.erase(it) : it + 1;
  if (s_main == window) s_main = nullptr;
}

u32 PLAT_GetWindowStyle(WindowHandle window) { return window ? window->style : 0; }

void PLAT_SetWindowStyle(WindowHandle window, u32 style) {
  if (!window || !window->sdl) return;
  SDL_SetWindowBordered(window->sdl, (style & WS_CAPTION) ? SDL_TRUE : SDL_FALSE);
  // A window manager maximises only a window it may resize: the maximise button, a
  // double click on the title bar and its shortcut then reach the window procedure
  // (which goes full screen), and a dragged edge springs back.
  if (!window->fullscreen)
    SDL_SetWindowResizable(window->sdl, (style & (WS_CAPTION | WS_MAXIMIZEBOX)) == (WS_CAPTION | WS_MAXIMIZEBOX)
                                            ? SDL_TRUE
                                            : SDL_FALSE);
  const bool shown = (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_SHOWN) != 0;
  if (style & WS_VISIBLE) SDL_ShowWindow(window->sdl);
  else SDL_HideWindow(window->sdl);
  window->style = style;
  // The manager sets the state of a window it starts to manage.
  if ((style & WS_VISIBLE) && !shown) Fence(window);
}

void PLAT_SetWindowPos(WindowHandle window, i32 x, i32 y, i32 width, i32 height) {
  if (!window || !window->sdl) return;
  // No smaller than its client area; larger springs back (see the size events). SDL
  // sends a resizable window to where it last heard the window was when it sets the
  // limit, which after full screen may be the monitor's corner; a switch to full screen
  // made by the manager in between would keep that place to come back to. So the limit
  // is set only when it changes.
  const int minW = std::max(1, width), minH = std::max(1, height);
  int oldW = 0, oldH = 0;
  SDL_GetWindowMinimumSize(window->sdl, &oldW, &oldH);
  if (oldW != minW || oldH != minH) SDL_SetWindowMinimumSize(window->sdl, minW, minH);
  SDL_SetWindowSize(window->sdl, minW, minH);
  // The request places the frame's corner, so the frame the window will be shown with
  // comes off. SDL takes off the frame it last heard of as well (none, or the one its
  // full-screen state had, until the manager has framed the window again): that is
  // given back, so the client area goes to x, y whatever SDL has heard.
  i32 frame[4] = {0, 0, 0, 0};
  int top = 0, left = 0, bottom = 0, right = 0;
  if (!window->fullscreen) {
    if (s_testDesktopSet) std::copy(s_testDesktop.frame, s_testDesktop.frame + 4, frame);
    else Frame(window, frame);
    if (SDL_GetWindowBordersSize(window->sdl, &top, &left, &bottom, &right) != 0) top = left = 0;
  }
  SDL_SetWindowPosition(window->sdl, x - frame[0] + left, y - frame[2] + top);
  window->originX = x;
  window->originY = y;
}

void PLAT_SetWindowOrigin(WindowHandle window, i32 x, i32 y) {
  if (!window) return;
  window->originX = x;
  window->originY = y;
}

void PLAT_SetFullscreen(WindowHandle window, bool fullscreen) {
  if (!window || !window->sdl) return;
  const bool change = fullscreen != window->fullscreen;
  SDL_SetWindowFullscreen(window->sdl, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  window->fullscreen = fullscreen;
  if (change) Fence(window);
  if (fullscreen) PLAT_X11CoverMonitor(window->sdl);
}

void PLAT_GetScreenSize(i32* width, i32* height) {
  PlatRect monitor, usable;
  if (s_testDesktopSet) monitor = s_testDesktop.monitor;
  if (s_testDesktopSet || Monitor(s_main, &monitor, &usable)) {
    *width = monitor.w;
    *height = monitor.h;
    return;
  }
  SDL_DisplayMode mode;
  if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    *width = mode.w;
    *height = mode.h;
  } else {
    *width = 800;
    *height = 600;
  }
}

bool PLAT_GetDesktop(WindowHandle window, PlatDesktop* out) {
  if (s_testDesktopSet) {
    *out = s_testDesktop;
    return true;
  }
  *out = PlatDesktop{};
  if (!Monitor(window, &out->monitor, &out->usable)) return false;
  Frame(window, out->frame);
  return true;
}

void PLAT_SetDesktopForTests(const PlatDesktop* desktop) {
  s_testDesktopSet = desktop != nullptr;
  if (desktop) s_testDesktop = *desktop;
}

void PLAT_SetScreenSizeForTests(i32 width, i32 height) {
  const PlatDesktop d{{0, 0, width, height}, {0, 0, width, height}, {0, 0, 0, 0}};
  PLAT_SetDesktopForTests(width > 0 && height > 0 ? &d : nullptr);
}

void PLAT_SetBackBufferSize(WindowHandle window, i32 width, i32 height) {
  if (!window) return;
  window->backWidth = width;
  window->backHeight = height;
}

void PLAT_GetClientSize(WindowHandle window, i32* width, i32* height) {
  *width = *height = 0;
  if (window && window->sdl) ClientSize(window, width, height);
}

bool PLAT_PeekMessage(WindowMessage* msg) {
  if (PLAT_ScriptActive() && s_frameDrained) {
    s_frameDrained = false;
    PLAT_ScriptBeginFrame(EmitScripted);
  }
  Gather();
  if (s_queue.empty()) FollowManager();
  if (s_queue.empty()) FollowPointer();
  if (s_queue.empty()) {
    s_frameDrained = true;
    ReportPointer();
    return false;
  }
  *msg = s_queue.front();
  s_queue.pop_front();
  return true;
}

bool PLAT_GetMessage(WindowMessage* msg) {
  for (;;) {
    if (PLAT_PeekMessage(msg)) return msg->message != WM_QUIT;
    if (PLAT_ScriptActive()) continue;  // scripted frames never wait
    if (!s_videoStarted) return false;   // nothing could ever arrive
    SDL_Event e;
    if (SDL_WaitEvent(&e)) Translate(e);
  }
}

LRESULT PLAT_SendMessage(WindowHandle window, u32 message, WPARAM wParam, LPARAM lParam) {
  if (!window || !window->proc) return 0;
  if (message != WM_SETCURSOR) return window->proc(window, message, wParam, lParam);
  s_cursorNone = false;
  LRESULT r = window->proc(window, message, wParam, lParam);
  if (!r) s_cursorNone = false;  // the default shows the arrow
  ApplyCursor();
  return r;
}

LRESULT PLAT_DispatchMessage(const WindowMessage* msg) {
  return PLAT_SendMessage(msg->window, msg->message, msg->wParam, msg->lParam);
}

LRESULT PLAT_DefWindowProc(WindowHandle window, u32 message, WPARAM wParam, LPARAM lParam) {
  (void)window;
  (void)wParam;
  (void)lParam;
  switch (message) {
    case WM_NCHITTEST: return HTCLIENT;
    default: return 0;
  }
}

bool PLAT_TranslateAccelerator(WindowHandle window, const AccelTable* table, const WindowMessage* msg) {
  if (!table || !window || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return false;
  bool alt = (msg->lParam & (1 << 29)) != 0;
  for (i32 i = 0; i < table->count; i++) {
    const AccelEntry& row = table->rows[i];
    if (row.key != msg->wParam || ((row.flags & ACCEL_ALT) != 0) != alt) continue;
    PLAT_SendMessage(window, WM_COMMAND, (WPARAM)row.command | (1u << 16), 0);
    return true;
  }
  return false;
}

void PLAT_PostMessage(WindowHandle window, u32 message, WPARAM wParam, LPARAM lParam) {
  Post(window, message, wParam, lParam);
}

bool PLAT_HasFocus(WindowHandle window) {
  if (!window || !window->sdl) return false;
  if (PLAT_ScriptActive()) return true;
  return SDL_GetKeyboardFocus() == window->sdl;
}

void PLAT_KeepDisplayAwake() {
  if (s_videoStarted) SDL_DisableScreenSaver();
}

i32 PLAT_ShowCursor(bool show) {
  s_cursorCount += show ? 1 : -1;
  ApplyCursor();
  return s_cursorCount;
}

void PLAT_SetCursorNone() {
  s_cursorNone = true;
  ApplyCursor();
}

void PLAT_ClipCursor(WindowHandle window, bool on, i32 left, i32 top, i32 right, i32 bottom) {
  // A live script's pointer is the real one: it is held as the player's would be.
  if (!window || !window->sdl || (PLAT_ScriptActive() && !PLAT_ScriptLive())) return;
  if (!on) {
    SDL_SetWindowMouseRect(window->sdl, nullptr);
    return;
  }
  f32 l, t, r, b;
  BackToWindow(window, (f32)left, (f32)top, &l, &t);
  BackToWindow(window, (f32)right, (f32)bottom, &r, &b);
  SDL_Rect rect{(int)l, (int)t, std::max(1, (int)(r - l)), std::max(1, (int)(b - t))};
  SDL_SetWindowMouseRect(window->sdl, &rect);
}

void PLAT_SetCapture(WindowHandle window) {
  if (window && window->sdl && !PLAT_ScriptActive()) SDL_CaptureMouse(SDL_TRUE);
}

void PLAT_ReleaseCapture() {
  if (s_videoStarted && !PLAT_ScriptActive()) SDL_CaptureMouse(SDL_FALSE);
}

void PLAT_GetCursorClientPos(WindowHandle window, f32* x, f32* y) {
  *x = *y = 0;
  if (PLAT_ScriptActive() && !PLAT_ScriptLive()) {
    *x = s_scriptX;
    *y = s_scriptY;
    return;
  }
  if (!window || !window->sdl) return;
  if (window->pointerRead) {  // X11: as last heard or read, inside the window or not
    WindowToBack(window, (f32)window->pointerX, (f32)window->pointerY, x, y);
    return;
  }
  int px, py;
  if (SDL_GetMouseFocus() == window->sdl || HeadlessVideo()) {
    SDL_GetMouseState(&px, &py);  // window pixels, exact after a warp
  } else {  // outside the window: the values leave 0..size
    int gx, gy;
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(window->sdl, &px, &py);
    px = gx - px;
    py = gy - py;
  }
  WindowToBack(window, (f32)px, (f32)py, x, y);
}

void PLAT_SetCursorPos(WindowHandle window, i32 screenX, i32 screenY) {
  if (!window) return;
  // Screen to back-buffer pixels through the origin the game counts from, scripted
  // or not, so that a position set reads back unchanged.
  const f32 bx = (f32)(screenX - window->originX), by = (f32)(screenY - window->originY);
  // A live script's pointer is the real one.
  if (PLAT_ScriptActive() && !PLAT_ScriptLive()) {
    s_scriptX = bx;
    s_scriptY = by;
    return;
  }
  MoveRealPointer(window, bx, by);
}

void PLAT_GetWindowOrigin(WindowHandle window, i32* x, i32* y) {
  *x = *y = 0;
  if (!window) return;
  *x = window->originX;
  *y = window->originY;
}

void PLAT_WindowsWithoutGL(bool on) { s_withoutGL = on; }

void* PLAT_WindowHandle() { return s_main ? s_main->sdl : nullptr; }
