// Lock calls that behave as other filesystems do (for PLAT_Flock), the things that can
// stand at a lock file's name, and a listing of folders to show that a run changed nothing.
#pragma once
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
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

// Everything under `folder` by its name there: the type, the permission bits, the inode
// (a file written anew gets another, even with the same bytes) and, for a plain file, its
// size and a hash of its bytes (for a symlink, its target). Only plain
// files are opened, so a FIFO cannot block the listing; nothing is followed. Files named
// in `namesOnly` are listed without their contents (a log that goes on growing).
using FolderListing = std::map<std::string, std::string>;
inline std::string PermissionText(unsigned mode) {
  char text[8];
  snprintf(text, sizeof text, "%04o", mode);
  return text;
}
inline FolderListing ListFolder(const std::filesystem::path& folder, const std::set<std::string>& namesOnly = {},
                                const std::set<std::string>& rewritten = {}) {
  namespace fs = std::filesystem;
  FolderListing out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end; it != end;
       it.increment(ec)) {
    const fs::path& p = it->path();
    const fs::file_status st = fs::symlink_status(p, ec);
    static const std::map<fs::file_type, const char*> kTypes = {
        {fs::file_type::regular, "file"}, {fs::file_type::directory, "folder"}, {fs::file_type::symlink, "symlink"},
        {fs::file_type::fifo, "FIFO"},    {fs::file_type::socket, "socket"},    {fs::file_type::block, "block device"},
        {fs::file_type::character, "character device"}};
    auto type = kTypes.find(st.type());
    std::string entry = std::string(type == kTypes.end() ? "other" : type->second) + " mode " +
                        PermissionText(static_cast<unsigned>(st.permissions()) & 07777u);
    struct stat info;
    const std::string name = p.filename().string();
    if (!namesOnly.count(name) && !rewritten.count(name) && lstat(p.c_str(), &info) == 0)
      entry += " inode " + std::to_string(static_cast<unsigned long long>(info.st_ino));
    if (st.type() == fs::file_type::symlink) {
      entry += " -> " + fs::read_symlink(p, ec).string();
    } else if (st.type() == fs::file_type::regular && !namesOnly.count(p.filename().string())) {
      std::ifstream in(p, std::ios::binary);
      const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      entry += in.is_open() ? " " + std::to_string(bytes.size()) + " bytes, hash " +
                                  std::to_string(std::hash<std::string>{}(bytes))
                            : " unreadable";
    }
    out[fs::relative(p, folder, ec).string()] = entry;
  }
  return out;
}

// Fails for each entry created, removed or changed between the two listings.
inline void ExpectSameListing(const FolderListing& before, const FolderListing& after) {
  for (const auto& [name, entry] : before) {
    auto it = after.find(name);
    if (it == after.end()) {
      ADD_FAILURE() << name << " was removed";
    } else {
      EXPECT_EQ(it->second, entry) << name << " changed";
    }
  }
  for (const auto& [name, entry] : after) {
    if (!before.count(name)) ADD_FAILURE() << name << " was created (" << entry << ")";
  }
}
