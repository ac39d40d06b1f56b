// What a test asks of an X desktop beyond its tools: whether the window manager is
// running, and a panel of its own.
#pragma once

#include <string>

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

}  // namespace e2e
