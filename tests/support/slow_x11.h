// A display of its own in front of an X server, for a window manager: the server's
// events reach the manager late, by a delay the test sets, while replies and errors
// pass at once. The manager so learns late of what other clients change, yet answers
// a request in its usual time once it has heard of it: a busy manager, made on purpose.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace e2e {

class SlowX11Events {
 public:
  SlowX11Events() = default;
  SlowX11Events(const SlowX11Events&) = delete;
  SlowX11Events& operator=(const SlowX11Events&) = delete;
  ~SlowX11Events();

  // Listens as a display of its own in front of the server's `display` (":N").
  bool Start(const std::string& display, std::string* why);
  // Its display, ":M", for the manager to connect to.
  const std::string& Display() const { return display_; }
  // From now on, events reach the clients this much later; 0 lets them through.
  void SetDelay(int milliseconds) { delayMs_ = milliseconds; }

 private:
  void Run();

  std::string display_, serverSocket_, socketPath_, lockPath_;
  int listenFd_ = -1, abstractFd_ = -1, wake_[2] = {-1, -1};
  std::atomic<int> delayMs_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace e2e
