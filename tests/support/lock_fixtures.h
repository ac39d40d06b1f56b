// Lock calls that behave as other filesystems do (for PLAT_Flock), and the things that
// can stand at a lock file's name.
#pragma once
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

// Locks only a file open for writing, and no folder, as NFS does.
inline int WriteOpenOnlyFlock(int fd, int operation) {
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
    errno = EBADF;
    return -1;
  }
  return flock(fd, operation);
}

// Locks nothing at all.
inline int NoFlock(int, int) {
  errno = ENOLCK;
  return -1;
}

enum class Obstacle { FIFO, SOCKET, EMPTY_FOLDER, UNREADABLE_FILE, FOLDER_WITH_A_FILE };
constexpr Obstacle kObstacles[] = {Obstacle::FIFO, Obstacle::SOCKET, Obstacle::EMPTY_FOLDER,
                                   Obstacle::UNREADABLE_FILE, Obstacle::FOLDER_WITH_A_FILE};

inline const char* ObstacleName(Obstacle o) {
  static const char* const names[] = {"FIFO", "socket", "empty folder", "unreadable file", "folder with a file"};
  return names[static_cast<int>(o)];
}

// Puts the obstacle at path (where nothing stands); false when it could not be made.
inline bool MakeObstacle(Obstacle o, const std::string& path) {
  switch (o) {
    case Obstacle::FIFO: return mkfifo(path.c_str(), 0644) == 0;
    case Obstacle::SOCKET: {
      sockaddr_un a{};
      a.sun_family = AF_UNIX;
      if (path.size() >= sizeof a.sun_path) return false;
      snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
      int s = socket(AF_UNIX, SOCK_STREAM, 0);
      bool ok = s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
      if (s >= 0) close(s);
      return ok;
    }
    case Obstacle::EMPTY_FOLDER: return mkdir(path.c_str(), 0755) == 0;
    case Obstacle::UNREADABLE_FILE: {
      int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0);
      if (fd >= 0) close(fd);
      return fd >= 0;
    }
    case Obstacle::FOLDER_WITH_A_FILE: {
      if (mkdir(path.c_str(), 0755) != 0) return false;
      int fd = open((path + "/inside").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      bool ok = fd >= 0 && write(fd, "keep me", 7) == 7;
      if (fd >= 0) close(fd);
      return ok;
    }
  }
  return false;
}
