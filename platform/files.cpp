// Folders and files on Linux.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <time.h>

namespace {

// Temporary files of atomic writes: the target's name, this mark and mkstemp's six characters.
const char kTempMark[] = ".tmp";
constexpr size_t kTempRandom = 6;

void AppendUtf8(std::string* out, uint32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string HomeSub(const char* env, const char* fallback) {
  const char* v = getenv(env);
  if (v && v[0] == '/') return v;  // relative values are ignored, as the XDG rules say
  const char* home = getenv("HOME");
  if (!home || !home[0]) return std::string();
  return std::string(home) + "/" + fallback;
}

}  // namespace

std::string PLAT_ToUtf8(const char16_t* s, bool path) {
  std::string out;
  if (!s) return out;
  for (size_t i = 0; s[i]; ++i) {
    uint32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (path && c == '\\') c = '/';
    AppendUtf8(&out, c);
  }
  return out;
}

std::u16string PLAT_ToUtf16(const char* s) {
  std::u16string out;
  if (!s) return out;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
  while (*p) {
    uint32_t c = *p;
    int extra = 0;
    if (c < 0x80) {
      extra = 0;
    } else if ((c & 0xE0) == 0xC0) {
      c &= 0x1F; extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      c &= 0x0F; extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      c &= 0x07; extra = 3;
    } else {
      out.push_back(0xFFFD); ++p; continue;
    }
    ++p;
    bool ok = true;
    for (int k = 0; k < extra; ++k) {
      if ((*p & 0xC0) != 0x80) { ok = false; break; }
      c = (c << 6) | (*p & 0x3F);
      ++p;
    }
    if (!ok || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out.push_back(0xFFFD);
      continue;
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

bool PLAT_FileExists(const char* path) {
  struct stat st;
  return path && stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

bool PLAT_IsDir(const char* path) {
  struct stat st;
  return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool PLAT_MakeDir(const char* path) {
  if (mkdir(path, 0755) == 0) return true;
  return errno == EEXIST && PLAT_IsDir(path);
}

bool PLAT_Delete(const char* path) { return unlink(path) == 0; }

int PLAT_OpenFile(const char* path, const char* mode, bool* notPlain) {
  if (notPlain) *notPlain = false;
  if (!path || !path[0] || !mode) {
    errno = EINVAL;
    return -1;
  }
  const bool update = strchr(mode, '+') != nullptr;
  // O_NONBLOCK: opening a FIFO would otherwise wait for its other end, for good.
  int flags = O_CLOEXEC | O_NONBLOCK;
  bool truncate = false;
  switch (mode[0]) {
    case 'r': flags |= update ? O_RDWR | O_NOFOLLOW : O_RDONLY; break;
    case 'w': flags |= (update ? O_RDWR : O_WRONLY) | O_CREAT | O_NOFOLLOW; truncate = true; break;
    case 'a': flags |= (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND | O_NOFOLLOW; break;
    default: errno = EINVAL; return -1;
  }
  int fd = open(path, flags, 0666);
  struct stat st;
  if (fd < 0 && truncate && errno == ELOOP && lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
    // Writing through the link would overwrite whatever it points to: replace the link.
    if (unlink(path) == 0) fd = open(path, flags | O_EXCL, 0666);
  }
  if (fd < 0) {
    int err = errno;
    if (notPlain && err != ENOENT && stat(path, &st) == 0 && !S_ISREG(st.st_mode)) *notPlain = true;
    errno = err;
    return -1;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    if (notPlain) *notPlain = true;
    errno = EINVAL;
    return -1;
  }
  if (mode[0] != 'r' || update) {
    // A file with another name elsewhere (a hard link) would be written there too: a
    // truncating open replaces the name with a new file, as for a symlink; appending or
    // updating in place is refused.
    if (st.st_nlink > 1) {
      close(fd);
      fd = -1;
      if (truncate && unlink(path) == 0) fd = open(path, flags | O_EXCL, 0666);
      if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1) {
        if (fd >= 0) close(fd);
        if (notPlain) *notPlain = true;
        errno = EMLINK;
        return -1;
      }
    }
  }
  if (truncate && ftruncate(fd, 0) != 0) {
    int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  int now = fcntl(fd, F_GETFL);
  if (now >= 0) fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
  return fd;
}

bool PLAT_IsPlainFile(const char* path) {
  struct stat st;
  return path && lstat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool PLAT_ReadFile(const char* path, std::vector<unsigned char>* out, size_t limit, bool* cut) {
  out->clear();
  if (cut) *cut = false;
  int fd = PLAT_OpenFile(path, "rb", nullptr);
  if (fd < 0) return false;
  unsigned char buf[65536];
  for (;;) {
    size_t want = std::min(sizeof buf, limit - out->size());
    if (want == 0) {
      // One byte more says whether anything was left out.
      unsigned char extra;
      ssize_t n;
      do n = read(fd, &extra, 1); while (n < 0 && errno == EINTR);
      if (cut) *cut = n > 0;
      break;
    }
    ssize_t n = read(fd, buf, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) { close(fd); return false; }
    if (n == 0) break;
    out->insert(out->end(), buf, buf + n);
  }
  close(fd);
  return true;
}

int (*PLAT_Flock)(int fd, int operation) = ::flock;

namespace {

// Makes the plain file at path readable and writable again when it is ours and has no
// other name (the mode is the file's, wherever else it stands). The change goes through a
// handle on what was checked, so a symlink or file swapped in meanwhile is left alone.
bool RepairLockMode(const char* path) {
  int fd = open(path, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1;
  if (ok) {
    // A path handle takes no fchmod; its /proc entry names exactly the file it holds.
    char self[48];
    snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    ok = chmod(self, 0644) == 0;
  }
  close(fd);
  return ok;
}

// Opens the lock file for reading and writing, clearing what is in its way. A plain file
// that we own but cannot open is made readable and writable again; one of another user
// is opened for reading, which is enough for a lock where the filesystem allows.
int OpenLockFile(const char* path) {
  const int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  for (int tries = 0; tries < 3; ++tries) {
    int fd = open(path, flags, 0666);
    struct stat st;
    if (fd < 0 && errno == EACCES && lstat(path, &st) == 0 && S_ISREG(st.st_mode)) {
      if (RepairLockMode(path)) fd = open(path, flags, 0666);
      if (fd < 0) fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }
    if (fd >= 0) {
      if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
      close(fd);
    } else if (errno == ENOENT) {
      return -1;  // no folder to make it in
    }
    if (PLAT_RemoveIfNotPlain(path) != PLAT_CLEAR_REMOVED) return -1;
  }
  return -1;
}

// The same file as the name gives now (not one deleted or replaced meanwhile).
bool StillNamed(int fd, const char* path) {
  struct stat a, b;
  return fstat(fd, &a) == 0 && lstat(path, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int LockDir(const char* dir, bool* held) {
  int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (PLAT_Flock(fd, LOCK_EX | LOCK_NB) != 0) {
    *held = errno == EWOULDBLOCK;
    close(fd);
    return -1;
  }
  return fd;
}

uint64_t MonotonicMs() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (uint64_t)t.tv_sec * 1000u + (uint64_t)t.tv_nsec / 1000000u;
}

}  // namespace

int PLAT_LockFile(const char* path, bool* held) {
  if (held) *held = false;
  for (int tries = 0; tries < 3; ++tries) {
    int fd = OpenLockFile(path);
    if (fd < 0) return -1;
    // Released by the kernel when the process ends, however it ends.
    if (PLAT_Flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (held) *held = errno == EWOULDBLOCK;
      close(fd);
      return -1;
    }
    // A lock on a file that lost its name would keep nobody out.
    if (StillNamed(fd, path)) return fd;
    close(fd);
  }
  return -1;
}

void PLAT_UnlockFile(int fd) {
  if (fd >= 0) close(fd);
}

PLAT_LockState PLAT_LockFolder(const char* dir, const char* name, int waitMs, PLAT_FolderLock* out) {
  const std::string file = std::string(dir) + "/" + name;
  const uint64_t until = MonotonicMs() + (uint64_t)(waitMs > 0 ? waitMs : 0);
  for (;;) {
    bool held = false;
    out->dirFd = LockDir(dir, &held);
    // The lock file is left untouched while the folder is another's.
    if (!held) out->fileFd = PLAT_LockFile(file.c_str(), &held);
    if (!held) return out->dirFd >= 0 || out->fileFd >= 0 ? PLAT_LOCK_TAKEN : PLAT_LOCK_NONE;
    PLAT_UnlockFolder(out);
    if (MonotonicMs() >= until) return PLAT_LOCK_HELD;
    struct timespec pause = {0, 50 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

void PLAT_UnlockFolder(PLAT_FolderLock* lock) {
  PLAT_UnlockFile(lock->dirFd);
  PLAT_UnlockFile(lock->fileFd);
  lock->dirFd = lock->fileFd = -1;
}

PLAT_Clear PLAT_RemoveIfNotPlain(const char* path) {
  struct stat st;
  if (!path || lstat(path, &st) != 0 || S_ISREG(st.st_mode)) return PLAT_CLEAR_NOTHING;
  // A folder goes only when empty: what is in it may not be ours.
  int r = S_ISDIR(st.st_mode) ? rmdir(path) : unlink(path);
  return r == 0 ? PLAT_CLEAR_REMOVED : PLAT_CLEAR_STUCK;
}

bool PLAT_IsWriteTemp(const char* name) {
  size_t len = name ? strlen(name) : 0;
  const size_t tail = sizeof kTempMark - 1 + kTempRandom;
  if (len <= tail || strncmp(name + len - tail, kTempMark, sizeof kTempMark - 1) != 0) return false;
  for (size_t i = len - kTempRandom; i < len; ++i) {
    char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

PLAT_SyncCalls PLAT_Sync = {::fsync, ::rename};

bool PLAT_WriteFileAtomic(const char* path, const void* data, size_t size, std::string* errorOut) {
  std::string target(path);
  std::string temp = target + kTempMark + std::string(kTempRandom, 'X');
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back(0);
  int fd = mkstemp(name.data());
  if (fd < 0) {
    if (errorOut) *errorOut = std::string("cannot create a temporary file: ") + strerror(errno);
    return false;
  }
  // Keep the mode an ordinary file would get.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  const char* p = static_cast<const char*>(data);
  size_t left = size;
  bool ok = true;
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) { ok = false; break; }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (ok && PLAT_Sync.syncFile(fd) != 0) ok = false;
  int err = errno;
  if (close(fd) != 0 && ok) { ok = false; err = errno; }
  if (ok && PLAT_Sync.renameFile(name.data(), path) != 0) { ok = false; err = errno; }
  if (!ok) {
    unlink(name.data());
    if (errorOut) *errorOut = strerror(err);
    return false;
  }
  // Make the rename itself durable.
  std::string dir = target.find('/') == std::string::npos ? "." : target.substr(0, target.rfind('/'));
  if (dir.empty()) dir = "/";
  int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    PLAT_Sync.syncFile(dfd);
    close(dfd);
  }
  return true;
}

bool PLAT_ListDir(const char* dir, std::vector<PLAT_DirEntry>* out) {
  out->clear();
  DIR* d = opendir(dir);
  if (!d) return false;
  while (dirent* e = readdir(d)) {
    if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
    std::string full = std::string(dir) + "/" + e->d_name;
    out->push_back({e->d_name, PLAT_IsDir(full.c_str())});
  }
  closedir(d);
  std::sort(out->begin(), out->end(), [](const PLAT_DirEntry& a, const PLAT_DirEntry& b) {
    int c = strcasecmp(a.name.c_str(), b.name.c_str());
    return c != 0 ? c < 0 : a.name < b.name;
  });
  return true;
}

std::string PLAT_CurrentDir() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

bool PLAT_SetCurrentDir(const char* dir) { return chdir(dir) == 0; }

std::string PLAT_ExeDir() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  std::string exe(buf, static_cast<size_t>(n));
  size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

std::string PLAT_DataHome() { return HomeSub("XDG_DATA_HOME", ".local/share"); }
std::string PLAT_ConfigHome() { return HomeSub("XDG_CONFIG_HOME", ".config"); }
