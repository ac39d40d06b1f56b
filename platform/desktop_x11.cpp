// The X11 desktop as it is now. SDL keeps the displays it saw when its video started,
// so a resolution change (a laptop leaving its monitor) would go unseen: the monitor
// is asked of RandR, the usable area and the frame of the window manager.
#include "platform/platform_internal.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <chrono>
#include <thread>
#endif

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

struct X11Window {
  Display* display;
  Window window, root;
};

bool FromSdl(void* sdlWindow, X11Window* out) {
  if (!sdlWindow) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) || info.subsystem != SDL_SYSWM_X11)
    return false;
  if (!info.info.x11.display) return false;
  *out = {info.info.x11.display, info.info.x11.window, DefaultRootWindow(info.info.x11.display)};
  return true;
}

i64 Overlap(const PlatRect& a, const PlatRect& b) {
  const i64 w = (i64)std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
  const i64 h = (i64)std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

// Up to `count` CARDINALs of a property; the number read.
long Cardinals(Display* d, Window w, const char* name, long* out, long count) {
  Atom type;
  int format;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom atom = XInternAtom(d, name, True);
  if (atom == None ||
      XGetWindowProperty(d, w, atom, 0, count, False, XA_CARDINAL, &type, &format, &items, &after, &data) !=
          Success)
    return 0;
  long n = 0;
  if (data && type == XA_CARDINAL && format == 32)
    for (; n < (long)items && n < count; n++) out[n] = reinterpret_cast<long*>(data)[n];
  if (data) XFree(data);
  return n;
}

bool HasProperty(Display* d, Window w, const char* name) {
  Atom type;
  int format;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom atom = XInternAtom(d, name, True);
  const bool has = atom != None &&
                   XGetWindowProperty(d, w, atom, 0, 1, False, AnyPropertyType, &type, &format, &items, &after,
                                      &data) == Success &&
                   items > 0;
  if (data) XFree(data);
  return has;
}

// Another client's numbers: a frame is kept within 0 .. 4096 on each side.
void SetFrame(const long extents[4], i32 frame[4]) {
  for (int i = 0; i < 4; i++) frame[i] = (i32)std::max(0L, std::min(4096L, extents[i]));
}

// The window manager lists the request among those it supports.
bool Supports(const X11Window& x, Atom request) {
  Atom type;
  int format;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom supported = XInternAtom(x.display, "_NET_SUPPORTED", True);
  bool found = false;
  if (supported != None && XGetWindowProperty(x.display, x.root, supported, 0, 4096, False, XA_ATOM, &type, &format,
                                              &items, &after, &data) == Success &&
      data && format == 32)
    for (unsigned long i = 0; i < items && !found; i++) found = reinterpret_cast<Atom*>(data)[i] == request;
  if (data) XFree(data);
  return found;
}

// The window's rectangle on the root window (its client area).
PlatRect WindowRect(const X11Window& x) {
  XWindowAttributes a;
  int rx = 0, ry = 0;
  Window child;
  if (!XGetWindowAttributes(x.display, x.window, &a)) return {0, 0, 0, 0};
  XTranslateCoordinates(x.display, x.window, x.root, 0, 0, &rx, &ry, &child);
  return {rx, ry, a.width, a.height};
}

// The active CRTC that the window overlaps most, else the primary output's, else the
// first; false without RandR or an active CRTC.
bool MonitorOf(const X11Window& x, PlatRect* out) {
  int event, error;
  if (!XRRQueryExtension(x.display, &event, &error)) return false;
  XRRScreenResources* res = XRRGetScreenResourcesCurrent(x.display, x.root);
  if (!res) return false;
  const PlatRect win = WindowRect(x);
  RRCrtc primary = 0;
  const RROutput primaryOutput = XRRGetOutputPrimary(x.display, x.root);
  if (primaryOutput) {
    if (XRROutputInfo* o = XRRGetOutputInfo(x.display, res, primaryOutput)) {
      primary = o->crtc;
      XRRFreeOutputInfo(o);
    }
  }
  bool found = false;
  i64 best = -1;
  for (int i = 0; i < res->ncrtc; i++) {
    XRRCrtcInfo* c = XRRGetCrtcInfo(x.display, res, res->crtcs[i]);
    if (!c) continue;
    if (c->mode != None && c->width > 0 && c->height > 0) {
      const PlatRect r{c->x, c->y, (i32)c->width, (i32)c->height};
      // Overlap first; among monitors the window does not touch, the primary one.
      const i64 score = Overlap(win, r) * 2 + (res->crtcs[i] == primary ? 1 : 0);
      if (score > best) best = score, *out = r, found = true;
    }
    XRRFreeCrtcInfo(c);
  }
  XRRFreeScreenResources(res);
  return found;
}

bool HasManager(const X11Window& x) { return HasProperty(x.display, x.root, "_NET_SUPPORTING_WM_CHECK"); }

// A new window of our own, never shown, whose frame the manager is asked for; 0 when
// the manager takes no such request. `events`: the answer is heard as an event.
Window AskFrameOf(const X11Window& x, long events) {
  const Atom request = XInternAtom(x.display, "_NET_REQUEST_FRAME_EXTENTS", False);
  if (!Supports(x, request)) return 0;
  const Window probe = XCreateSimpleWindow(x.display, x.root, 0, 0, 100, 100, 0, 0, 0);
  if (events) XSelectInput(x.display, probe, events);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = probe;
  e.xclient.message_type = request;
  e.xclient.format = 32;
  XSendEvent(x.display, x.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  return probe;
}

}  // namespace

bool PLAT_X11Monitor(void* sdlWindow, PlatRect* monitor, PlatRect* usable) {
  X11Window x;
  if (!FromSdl(sdlWindow, &x)) return false;
  if (!MonitorOf(x, monitor)) {
    // No RandR: the root window is the one screen.
    Window root;
    int rx, ry;
    unsigned w, h, border, depth;
    if (!XGetGeometry(x.display, x.root, &root, &rx, &ry, &w, &h, &border, &depth) || !w || !h) return false;
    *monitor = {0, 0, (i32)w, (i32)h};
  }
  // The window manager's work area (the screen less its panels) of the current desktop.
  *usable = *monitor;
  long desktop = 0, area[4 * 32];
  Cardinals(x.display, x.root, "_NET_CURRENT_DESKTOP", &desktop, 1);
  const long n = Cardinals(x.display, x.root, "_NET_WORKAREA", area, 4 * 32);
  if (desktop < 0 || 4 * desktop + 3 >= n) desktop = 0;
  if (n >= 4 * desktop + 4) {
    const PlatRect work{(i32)area[4 * desktop], (i32)area[4 * desktop + 1], (i32)area[4 * desktop + 2],
                        (i32)area[4 * desktop + 3]};
    if (Overlap(work, *monitor) > 0) {
      const i32 left = std::max(work.x, monitor->x), top = std::max(work.y, monitor->y);
      *usable = {left, top, std::min(work.x + work.w, monitor->x + monitor->w) - left,
                 std::min(work.y + work.h, monitor->y + monitor->h) - top};
    }
  }
  return true;
}

bool PLAT_X11WindowFrame(void* sdlWindow, i32 frame[4]) {
  X11Window x;
  long extents[4];
  // A manager publishes a frame of nothing for a full-screen or undecorated window and
  // keeps it until it has framed the window again, in its own time after the window
  // leaves full screen: the window's own frame counts only when it is a frame.
  if (!FromSdl(sdlWindow, &x) || Cardinals(x.display, x.window, "_NET_FRAME_EXTENTS", extents, 4) != 4 ||
      !(extents[0] || extents[1] || extents[2] || extents[3]))
    return false;
  SetFrame(extents, frame);
  return true;
}

bool PLAT_X11AskFrame(void* sdlWindow, i32 frame[4]) {
  X11Window x;
  if (!FromSdl(sdlWindow, &x)) return false;
  long extents[4];
  // No window manager: no frame.
  if (!HasManager(x)) {
    frame[0] = frame[1] = frame[2] = frame[3] = 0;
    return true;
  }
  // The manager is asked what frame it would give a window like ours, on a stand-in
  // that is never shown.
  const Window probe = AskFrameOf(x, 0);
  if (!probe) return false;
  XSync(x.display, False);
  bool known = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  while (!known && std::chrono::steady_clock::now() < deadline) {
    known = Cardinals(x.display, probe, "_NET_FRAME_EXTENTS", extents, 4) == 4;
    if (!known) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  XDestroyWindow(x.display, probe);
  XSync(x.display, False);
  if (!known) return false;
  SetFrame(extents, frame);
  return true;
}

bool PLAT_X11ClientSize(void* sdlWindow, i32* width, i32* height) {
  X11Window x;
  XWindowAttributes a;
  if (!FromSdl(sdlWindow, &x) || !XGetWindowAttributes(x.display, x.window, &a) || a.width <= 0 || a.height <= 0)
    return false;
  *width = a.width;
  *height = a.height;
  return true;
}

bool PLAT_X11Pointer(void* sdlWindow, i32* x, i32* y) {
  X11Window w;
  Window root, child;
  int rootX, rootY, winX, winY;
  unsigned mask;
  if (!FromSdl(sdlWindow, &w) ||
      !XQueryPointer(w.display, w.window, &root, &child, &rootX, &rootY, &winX, &winY, &mask))
    return false;
  *x = winX;
  *y = winY;
  return true;
}

bool PLAT_X11WarpPointer(void* sdlWindow, i32 x, i32 y) {
  X11Window w;
  if (!FromSdl(sdlWindow, &w)) return false;
  XWarpPointer(w.display, None, w.root, 0, 0, 0, 0, x, y);
  XFlush(w.display);
  return true;
}

void PLAT_X11CoverMonitor(void* sdlWindow) {
  X11Window x;
  PlatRect monitor, usable;
  // A window manager sizes a full-screen window to its monitor itself.
  if (!FromSdl(sdlWindow, &x) || HasManager(x) ||
      !PLAT_X11Monitor(sdlWindow, &monitor, &usable))
    return;
  XMoveResizeWindow(x.display, x.window, monitor.x, monitor.y, (unsigned)monitor.w, (unsigned)monitor.h);
  XSync(x.display, False);
}

int PLAT_X11ManagerFullScreen(void* sdlWindow) {
  X11Window x;
  // Without a manager nobody keeps the state: it is what the window last set itself.
  if (!FromSdl(sdlWindow, &x) || !HasManager(x)) return -1;
  const Atom state = XInternAtom(x.display, "_NET_WM_STATE", True),
             full = XInternAtom(x.display, "_NET_WM_STATE_FULLSCREEN", True);
  Atom type;
  int format;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (state == None || full == None) return 0;
  if (XGetWindowProperty(x.display, x.window, state, 0, 64, False, XA_ATOM, &type, &format, &items, &after, &data) !=
      Success)
    return -1;
  bool found = false;
  if (data && type == XA_ATOM && format == 32)
    for (unsigned long i = 0; i < items && !found; i++) found = reinterpret_cast<Atom*>(data)[i] == full;
  if (data) XFree(data);
  return found ? 1 : 0;
}

unsigned long PLAT_X11SendFence(void* sdlWindow) {
  X11Window x;
  if (!FromSdl(sdlWindow, &x) || !HasManager(x)) return 0;
  const Window probe = AskFrameOf(x, PropertyChangeMask);
  XFlush(x.display);
  return probe;
}

void PLAT_X11DropFence(void* sdlWindow, unsigned long fence) {
  X11Window x;
  if (!fence || !FromSdl(sdlWindow, &x)) return;
  XDestroyWindow(x.display, (Window)fence);
  XFlush(x.display);
}

PlatHeard PLAT_X11Heard(void* sdlWindow, const void* sysWmMsg, unsigned long* fence) {
  const SDL_SysWMmsg* msg = static_cast<const SDL_SysWMmsg*>(sysWmMsg);
  X11Window x;
  if (!msg || msg->subsystem != SDL_SYSWM_X11) return PLAT_HEARD_NOTHING;
  const XEvent& e = msg->msg.x11.event;
  if (e.type != PropertyNotify || !FromSdl(sdlWindow, &x)) return PLAT_HEARD_NOTHING;
  if (e.xproperty.window == x.window)
    return e.xproperty.atom == XInternAtom(x.display, "_NET_WM_STATE", True) ? PLAT_HEARD_STATE
                                                                              : PLAT_HEARD_NOTHING;
  if (e.xproperty.state != PropertyNewValue ||
      e.xproperty.atom != XInternAtom(x.display, "_NET_FRAME_EXTENTS", True))
    return PLAT_HEARD_NOTHING;
  *fence = e.xproperty.window;
  return PLAT_HEARD_FENCE;
}

#else
int PLAT_X11ManagerFullScreen(void*) { return -1; }
unsigned long PLAT_X11SendFence(void*) { return 0; }
void PLAT_X11DropFence(void*, unsigned long) {}
PlatHeard PLAT_X11Heard(void*, const void*, unsigned long*) { return PLAT_HEARD_NOTHING; }
bool PLAT_X11Pointer(void*, i32*, i32*) { return false; }
bool PLAT_X11WarpPointer(void*, i32, i32) { return false; }
bool PLAT_X11ClientSize(void*, i32*, i32*) { return false; }
void PLAT_X11CoverMonitor(void*) {}
bool PLAT_X11Monitor(void*, PlatRect*, PlatRect*) { return false; }
bool PLAT_X11WindowFrame(void*, i32*) { return false; }
bool PLAT_X11AskFrame(void*, i32*) { return false; }
#endif
