/*
 * Gives end-to-end tests a look at a live X desktop, each helper on its own Xlib connection. One
 * helper polls until the window manager fills in frame extents for a probe window. Another maps a
 * full-width dock window with a top strut and keeps its connection open, so the window lives until
 * the object is destroyed. A third climbs from a client window to its frame, a child of the root,
 * then listens on the root for ConfigureNotify events. Its Seen call drains them, keeping only the
 * frame's events.
 */
#include "support/x11_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace e2e {

// Returns false at once when the display cannot be opened.
bool X11ManagerAnswers(const std::string& name, int seconds) {
  Display* d = XOpenDisplay(name.c_str());
  if (!d) return false;
  // The manager is asked for the frame it would give a window that is never shown. A
  // manager drops what it was sent while it started, so the question is asked again
  // until it is answered.
  const Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
  const Atom extents = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = probe;
  e.xclient.message_type = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", False);
  e.xclient.format = 32;
  bool answered = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // The request is sent again every tenth try. With the 10 ms sleep, that is about every 100 ms,
  // so a 5-second limit allows about 50 sends.
  for (int i = 0; !answered && std::chrono::steady_clock::now() < deadline; i++) {
    if (i % 10 == 0) {
      XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
      XSync(d, False);
    }
    Atom type;
    int format;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // An answer counts only when all four values are present: left, right, top and bottom.
    XGetWindowProperty(d, probe, extents, 0, 4, False, XA_CARDINAL, &type, &format, &items, &after, &data);
    if (data) XFree(data);
    answered = items == 4;
    if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Closing the connection also destroys the probe window.
  XCloseDisplay(d);
  return answered;
}

bool X11Panel::Start(const std::string& name, int height, std::string* why) {
  // Only one panel per object; `why` must not be null.
  if (display_) return *why = "one panel only", false;
  Display* d = XOpenDisplay(name.c_str());
  if (!d) return *why = "the panel could not open " + name, false;
  display_ = d;
  const int width = DisplayWidth(d, DefaultScreen(d));
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, (unsigned)width, (unsigned)height, 0, 0,
                                       0x404040);
  const Atom dock = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False);
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                  (const unsigned char*)&dock, 1);
  // left, right, top, bottom; then the top strut's start and end x.
  const long strut[12] = {0, 0, height, 0, 0, 0, 0, 0, 0, width - 1, 0, 0};
  // The plain strut takes the first four values and the partial strut all twelve: height 30 on a
  // 1024-wide screen reserves the top 30 rows across x 0 to 1023.
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_STRUT", False), XA_CARDINAL, 32, PropModeReplace,
                  (const unsigned char*)strut, 4);
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32, PropModeReplace,
                  (const unsigned char*)strut, 12);
  XMapWindow(d, w);
  // XSync waits until the server has handled the map, so the panel exists when Start returns.
  XSync(d, False);
  return true;
}

X11Panel::~X11Panel() {
  if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

bool X11FrameWatch::Start(const std::string& name, const std::string& clientId, std::string* why) {
  if (display_) return *why = "one window only", false;
  Display* d = XOpenDisplay(name.c_str());
  if (!d) return *why = "the watch could not open " + name, false;
  display_ = d;
  // The frame is the client's ancestor that is a child of the root.
  Window w = (Window)std::strtoul(clientId.c_str(), nullptr, 0), root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  while (w && XQueryTree(d, w, &root, &parent, &children, &count)) {
    if (children) XFree(children);
    // A client with no reparenting stays as its own frame, since its parent is already the root.
    if (parent == root) break;
    w = parent;
  }
  // Also fails when XQueryTree fails partway, because parent is then not the root.
  if (!w || parent != root) return *why = "no frame for window " + clientId, false;
  frame_ = w;
  // SubstructureNotify on the root reports ConfigureNotify for every child of the root, the frame
  // among them. It is selected only after the frame is known, and synced so no later change is
  // missed.
  XSelectInput(d, root, SubstructureNotifyMask);
  XSync(d, False);
  return true;
}

std::vector<X11FrameWatch::Place> X11FrameWatch::Seen() {
  std::vector<Place> seen;
  Display* d = static_cast<Display*>(display_);
  if (!d) return seen;
  // The sync makes sure events the server sent before this call are already queued before the
  // queue is drained.
  XSync(d, False);
  while (XPending(d)) {
    XEvent e;
    XNextEvent(d, &e);
    // Events for other windows are read and dropped, so each call returns only what came since the
    // last one.
    if (e.type == ConfigureNotify && e.xconfigure.window == (Window)frame_)
      seen.push_back({e.xconfigure.x, e.xconfigure.y, e.xconfigure.width, e.xconfigure.height});
  }
  return seen;
}

X11FrameWatch::~X11FrameWatch() {
  if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

}  // namespace e2e
