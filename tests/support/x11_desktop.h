// What a test asks of an X desktop beyond its tools: whether the window manager is
// running, a panel of its own, and every place a window's frame has been.
#pragma once

#include <string>
#include <vector>

namespace e2e {

// True once the window manager answers a request from its event loop, within `seconds`.
// A manager announces itself before it manages windows: a window mapped in between is
// never managed.
bool X11ManagerAnswers(const std::string& display, int seconds);

// A panel along the top of the screen, as a desktop's own would be: a dock window that
// reserves its height with a strut, so the window manager leaves it out of the work area.
class X11Panel {
 public:
  X11Panel() = default;
  X11Panel(const X11Panel&) = delete;
  X11Panel& operator=(const X11Panel&) = delete;
  ~X11Panel();

  // Shows the panel on `display`, `height` pixels tall and as wide as the screen.
  bool Start(const std::string& display, int height, std::string* why);

 private:
  void* display_ = nullptr;  // the connection holds the window: closing it removes both
};

// Every geometry the window manager gives a client's frame from Start on: the X server
// reports each change, however short, where a look at the window sees only the last.
class X11FrameWatch {
 public:
  struct Place {
    int x, y, width, height;
  };
  X11FrameWatch() = default;
  X11FrameWatch(const X11FrameWatch&) = delete;
  X11FrameWatch& operator=(const X11FrameWatch&) = delete;
  ~X11FrameWatch();

  // Watches the frame of the client window `clientId` ("0x..." as xwininfo gives it).
  bool Start(const std::string& display, const std::string& clientId, std::string* why);
  // The frame's geometries reported since the last call, oldest first.
  std::vector<Place> Seen();

 private:
  void* display_ = nullptr;
  unsigned long frame_ = 0;
};

}  // namespace e2e
