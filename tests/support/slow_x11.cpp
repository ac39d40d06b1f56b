/*
 * Sits between X clients and the real X server, passing requests, replies and errors straight
 * through while holding server events back by delayMs_. Start claims an unused display number
 * through its lock file, listens on that display's abstract and file sockets, and starts a thread
 * that runs Run. Run polls a wake pipe, both listeners and every Link, connecting each accepted
 * client to the real server's socket and moving bytes through that Link's buffers. The destructor
 * wakes and joins the thread through the pipe, then removes the socket and lock files.
 */
#include "support/slow_x11.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <deque>
#include <list>
#include <vector>

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// One client's connection and the server's end of it.
struct Link {
  struct Held {
    Clock::time_point due;
    std::string bytes;
  };
  // `toServer` holds client bytes not yet written to the server. `fromServer` holds server bytes
  // not yet split into messages. `toClient` holds whole messages ready for the client.
  int client = -1, server = -1;
  std::string toServer, toClient, fromServer;
  std::deque<Held> held;  // events, in the order the server sent them
  // The byte order comes from the client's first byte. `setUp` stays false until the server's
  // connection set-up reply has passed.
  bool orderKnown = false, bigEndian = false, setUp = false;
  unsigned lastSequence = 0;
  bool sequenceKnown = false;

  unsigned U16(const std::string& b, size_t at) const {
    const unsigned a = (unsigned char)b[at], c = (unsigned char)b[at + 1];
    return bigEndian ? a << 8 | c : c << 8 | a;
  }
  size_t U32(const std::string& b, size_t at) const {
    // Joins two 16-bit halves in the client's byte order.
    return bigEndian ? (size_t)U16(b, at) << 16 | U16(b, at + 2) : (size_t)U16(b, at + 2) << 16 | U16(b, at);
  }

  // Hands a message on. A held event carries the sequence number of the last request
  // the server had done when it was sent; replies have gone past it since, so it gets
  // the latest number handed on, and the client never sees the numbers go back.
  void Pass(std::string m) {
    // The top bit only marks an event sent by another client, so it is masked off before reading
    // the type.
    const unsigned type = (unsigned char)m[0] & 0x7f;
    if (type != 11) {  // a KeymapNotify has no sequence number
      unsigned sequence = U16(m, 2);
      // This is how far the message's number lags the last one handed on, modulo 16 bits. With
      // last 0x0001 and message 0xfffe it is 3, so the event is renumbered to 0x0001. A lag of
      // 0x8000 or more is taken as newer and left alone.
      const unsigned behind = (lastSequence - sequence) & 0xffff;
      // Only events (type 2 and up) are renumbered; errors and replies keep their own numbers.
      if (type >= 2 && sequenceKnown && behind != 0 && behind < 0x8000) {
        sequence = lastSequence;
        m[2] = (char)(bigEndian ? sequence >> 8 : sequence & 0xff);
        m[3] = (char)(bigEndian ? sequence & 0xff : sequence >> 8);
      }
      lastSequence = sequence;
      sequenceKnown = true;
    }
    toClient += m;
  }

  // Splits what the server sent into whole messages: the connection set-up first, then
  // errors, replies and events.
  void FromServer(int delayMs) {
    const Clock::time_point now = Clock::now();
    for (;;) {
      size_t size;
      if (!setUp) {
        if (fromServer.size() < 8) return;
        // The set-up reply has an 8-byte header whose 16-bit field at offset 6 gives the rest of
        // its length in 4-byte units.
        size = 8 + 4 * (size_t)U16(fromServer, 6);
      } else {
        if (fromServer.size() < 32) return;
        const unsigned type = (unsigned char)fromServer[0];
        // Replies and type 35 events carry an extra length in 4-byte units at offset 4; every
        // other message is exactly 32 bytes.
        size = 32 + (type == 1 || (type & 0x7f) == 35 ? 4 * U32(fromServer, 4) : 0);
      }
      if (fromServer.size() < size) return;
      std::string m = fromServer.substr(0, size);
      fromServer.erase(0, size);
      const bool event = setUp && ((unsigned char)m[0] & 0x7f) >= 2;
      if (!setUp) {
        setUp = true;
        toClient += m;
      } else if (event && (delayMs > 0 || !held.empty())) {
        held.push_back({now + std::chrono::milliseconds(delayMs), std::move(m)});
      } else {
        Pass(std::move(m));
      }
    }
  }

  void ReleaseDue() {
    const Clock::time_point now = Clock::now();
    // Stops at the first event not yet due, so events leave in the order they arrived.
    while (!held.empty() && held.front().due <= now) {
      Pass(std::move(held.front().bytes));
      held.pop_front();
    }
  }

  // Reads what `fd` has into `into`; false when the connection has ended.
  static bool ReadInto(int fd, std::string* into) {
    char buf[65536];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) into->append(buf, (size_t)n);
    // EAGAIN and EINTR count as still open; end of file or any other error counts as closed.
    return n > 0 || (n < 0 && (errno == EAGAIN || errno == EINTR));
  }
  static bool WriteFrom(int fd, std::string* from) {
    const ssize_t n = write(fd, from->data(), from->size());
    if (n > 0) from->erase(0, (size_t)n);
    return n >= 0 || errno == EAGAIN || errno == EINTR;
  }

  void Close() {
    if (client >= 0) close(client);
    if (server >= 0) close(server);
    client = server = -1;
  }
};

void NonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// A Unix socket listening at `path`; abstract (no file) when the path starts with '\0'.
int Listen(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // A path too long for sun_path closes the new socket and gives -1.
  if (fd < 0 || path.size() >= sizeof addr.sun_path) return fd < 0 ? -1 : (close(fd), -1);
  memcpy(addr.sun_path, path.data(), path.size());
  // The address length covers exactly the path's bytes, so an abstract name beginning with '\0' is
  // bound without trailing zeros.
  if (bind(fd, (const sockaddr*)&addr, (socklen_t)(offsetof(sockaddr_un, sun_path) + path.size())) != 0 ||
      listen(fd, 16) != 0) {
    close(fd);
    return -1;
  }
  NonBlocking(fd);
  return fd;
}

}  // namespace

bool SlowX11Events::Start(const std::string& display, std::string* why) {
  serverSocket_ = "/tmp/.X11-unix/X" + display.substr(1);
  // A display number no X server has or will take: its lock file is ours while we run.
  for (int n = 150; n < 400 && listenFd_ < 0; n++) {
    const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock",
                      path = "/tmp/.X11-unix/X" + std::to_string(n);
    // O_EXCL makes the claim fail whenever a lock for that number already exists, so a display in
    // use is never taken.
    const int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
    if (fd < 0) continue;
    char pid[16];
    // The process id is right-aligned in 10 characters plus a newline, 11 bytes in all.
    snprintf(pid, sizeof pid, "%10d\n", (int)getpid());
    const bool written = write(fd, pid, 11) == 11;
    close(fd);
    // Xlib tries the abstract socket first, then the file.
    abstractFd_ = written ? Listen(std::string(1, '\0') + path) : -1;
    if (abstractFd_ >= 0) {
      // Removes any socket file left at the path so that the bind below can succeed.
      unlink(path.c_str());
      listenFd_ = Listen(path);
    }
    if (listenFd_ < 0) {
      if (abstractFd_ >= 0) close(abstractFd_);
      abstractFd_ = -1;
      unlink(lock.c_str());
      continue;
    }
    display_ = ":" + std::to_string(n);
    socketPath_ = path;
    lockPath_ = lock;
  }
  // The comma operator stores the reason and then returns false.
  if (listenFd_ < 0) return *why = "no free display number for the slow link", false;
  if (pipe2(wake_, O_CLOEXEC) != 0) return *why = "no pipe", false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

SlowX11Events::~SlowX11Events() {
  if (thread_.joinable()) {
    stop_ = true;
    // The byte wakes the poll in Run so that it sees stop_; what the write returns is not needed.
    const char c = 0;
    if (write(wake_[1], &c, 1) < 0) {
    }
    thread_.join();
  }
  for (int fd : {listenFd_, abstractFd_, wake_[0], wake_[1]})
    if (fd >= 0) close(fd);
  if (!socketPath_.empty()) unlink(socketPath_.c_str());
  if (!lockPath_.empty()) unlink(lockPath_.c_str());
}

void SlowX11Events::Run() {
  std::list<Link> links;
  while (!stop_) {
    // The order here matters: the wake pipe, the two listeners, then a client and server pair per
    // link. The loops below index fds on that basis, starting at 3.
    std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}, {abstractFd_, POLLIN, 0}};
    int timeout = -1;
    for (Link& l : links) {
      fds.push_back({l.client, (short)(POLLIN | (l.toClient.empty() ? 0 : POLLOUT)), 0});
      fds.push_back({l.server, (short)(POLLIN | (l.toServer.empty() ? 0 : POLLOUT)), 0});
      if (!l.held.empty()) {
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(l.held.front().due - Clock::now());
        // Adding 1 ms keeps poll from waking just before the head event is due, since the cast to
        // milliseconds rounds down.
        const int ms = (int)std::max<long long>(0, wait.count() + 1);
        timeout = timeout < 0 ? ms : std::min(timeout, ms);
      }
    }
    if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) return;
    for (size_t i = 1; i < 3; i++) {
      if (!(fds[i].revents & POLLIN)) continue;
      // Each accepted client gets its own new connection to the real server. If that connection
      // fails, the client is dropped.
      const int client = accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      snprintf(addr.sun_path, sizeof addr.sun_path, "%s", serverSocket_.c_str());
      if (server < 0 || connect(server, (const sockaddr*)&addr, sizeof addr) != 0) {
        close(client);
        if (server >= 0) close(server);
        continue;
      }
      NonBlocking(client);
      NonBlocking(server);
      links.emplace_back();
      links.back().client = client;
      links.back().server = server;
    }
    size_t at = 3;
    for (auto it = links.begin(); it != links.end();) {
      Link& l = *it;
      bool open = true;
      // Links accepted during this pass have no entry in fds yet, so the fd check skips them until
      // the next poll.
      if (at + 1 < fds.size() && fds[at].fd == l.client) {
        const pollfd& c = fds[at];
        const pollfd& s = fds[at + 1];
        at += 2;
        if (c.revents & (POLLIN | POLLHUP | POLLERR)) {
          // Both ends are read even when one has ended, and `open` records that either one did.
          open = Link::ReadInto(l.client, &l.toServer) && open;
          // The client's set-up request starts with 'B' for big-endian; any other byte is taken as
          // little-endian.
          if (!l.orderKnown && !l.toServer.empty()) l.orderKnown = true, l.bigEndian = l.toServer[0] == 'B';
        }
        if (s.revents & (POLLIN | POLLHUP | POLLERR)) {
          open = Link::ReadInto(l.server, &l.fromServer) && open;
          l.FromServer(delayMs_);
        }
      }
      // Runs for every link on each pass, so held events still leave after a poll that only timed
      // out.
      l.ReleaseDue();
      if (open && !l.toServer.empty()) open = Link::WriteFrom(l.server, &l.toServer);
      if (open && !l.toClient.empty()) open = Link::WriteFrom(l.client, &l.toClient);
      if (!open) {
        l.Close();
        // Erasing from a std::list leaves the iterators to other links valid.
        it = links.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (Link& l : links) l.Close();
}

}  // namespace e2e
