#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../core/core_test_util.h"
#include "platform/files.h"
#include "support/lock_fixtures.h"

namespace {

TEST(PlatformText, Utf16AndUtf8RoundTrip) {
  const char16_t wide[] = {u'A', 0x00E9, 0x20AC, 0xD83D, 0xDE00, 0};  // A, e acute, euro, a face
  std::string utf8 = PLAT_ToUtf8(wide);
  EXPECT_EQ(utf8, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(PLAT_ToUtf16(utf8.c_str()), std::u16string(wide));
  EXPECT_EQ(PLAT_ToUtf8(u"C:\\Games\\x", true), "C:/Games/x");
  EXPECT_EQ(PLAT_ToUtf8(u"a\\b"), "a\\b");
  const char16_t lone[] = {0xD800, u'x', 0};
  EXPECT_EQ(PLAT_ToUtf8(lone), "\xEF\xBF\xBDx");
  EXPECT_EQ(PLAT_ToUtf16("\xFF" "a\xC3"), std::u16string(u"\uFFFDa\uFFFD"));
  EXPECT_EQ(PLAT_ToUtf8(nullptr), "");
}

TEST(PlatformFiles, ListingIsSortedWithoutCase) {
  TempDir dir;
  for (const char* name : {"b", "A", "c", "B2"}) WriteFile(dir / name, "x");
  mkdir((dir / "a_dir").c_str(), 0755);
  std::vector<PLAT_DirEntry> entries;
  ASSERT_TRUE(PLAT_ListDir(dir.path().c_str(), &entries));
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "a_dir", "b", "B2", "c"}));
  EXPECT_TRUE(entries[1].isDir);
  EXPECT_FALSE(entries[0].isDir);
  EXPECT_FALSE(PLAT_ListDir((dir / "none").c_str(), &entries));
}

TEST(PlatformFiles, AtomicWriteReplacesOrKeepsTheOldFile) {
  TempDir dir;
  std::string path = dir / "Settings.txt";
  std::string why;
  ASSERT_TRUE(PLAT_WriteFileAtomic(path.c_str(), "one", 3, &why));
  ASSERT_TRUE(PLAT_WriteFileAtomic(path.c_str(), "two!", 4, &why));
  EXPECT_EQ(ReadFile(path), "two!");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IRUSR);
  EXPECT_TRUE(st.st_mode & S_IWUSR);

  mkdir((dir / "blocked").c_str(), 0755);
  WriteFile(dir / "blocked/inside", "x");
  EXPECT_FALSE(PLAT_WriteFileAtomic((dir / "blocked").c_str(), "new", 3, &why));
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(PLAT_WriteFileAtomic((dir / "none/x").c_str(), "new", 3, &why));
  std::vector<PLAT_DirEntry> entries;
  PLAT_ListDir(dir.path().c_str(), &entries);
  EXPECT_EQ(entries.size(), 2u);  // no temporary file is left behind
}

// What an atomic write asks of the disk, in order, as the sync calls see it.
struct SyncRecorder {
  static std::vector<std::string> calls;
  static struct stat folder;
  static bool failDataSync;
  PLAT_SyncCalls kept = PLAT_Sync;

  explicit SyncRecorder(const std::string& dir) {
    calls.clear();
    failDataSync = false;
    stat(dir.c_str(), &folder);
    PLAT_Sync = {Sync, Rename};
  }
  ~SyncRecorder() { PLAT_Sync = kept; }

  static int Sync(int fd) {
    struct stat st;
    fstat(fd, &st);
    if (S_ISDIR(st.st_mode)) {
      const bool same = st.st_dev == folder.st_dev && st.st_ino == folder.st_ino;
      calls.push_back(same ? "sync the folder" : "sync another folder");
      return fsync(fd);
    }
    std::string data(static_cast<size_t>(st.st_size), 0);
    data.resize(static_cast<size_t>(pread(fd, &data[0], data.size(), 0)));
    calls.push_back("sync " + data);
    if (failDataSync) {
      errno = EIO;
      return -1;
    }
    return fsync(fd);
  }
  static int Rename(const char* from, const char* to) {
    const std::string name(to);
    calls.push_back("rename to " + name.substr(name.rfind('/') + 1));
    return rename(from, to);
  }
};
std::vector<std::string> SyncRecorder::calls;
struct stat SyncRecorder::folder;
bool SyncRecorder::failDataSync;

// A power cut at any moment leaves the old file or the whole new one: the data reaches
// the disk before the rename, and the rename before the call returns.
TEST(PlatformFiles, AtomicWriteSyncsTheDataThenRenamesThenSyncsTheFolder) {
  TempDir dir;
  const std::string path = dir / "Ann.Plr";
  WriteFile(path, "old");
  std::string why;
  {
    SyncRecorder recorder(dir.path());
    ASSERT_TRUE(PLAT_WriteFileAtomic(path.c_str(), "new data", 8, &why)) << why;
    EXPECT_EQ(SyncRecorder::calls,
              (std::vector<std::string>{"sync new data", "rename to Ann.Plr", "sync the folder"}));
  }
  EXPECT_EQ(ReadFile(path), "new data");
  {
    // A sync that fails is a failed write: the old file stays, and no rename is tried.
    SyncRecorder recorder(dir.path());
    SyncRecorder::failDataSync = true;
    EXPECT_FALSE(PLAT_WriteFileAtomic(path.c_str(), "lost", 4, &why));
    EXPECT_EQ(SyncRecorder::calls, (std::vector<std::string>{"sync lost"}));
    EXPECT_FALSE(why.empty());
  }
  EXPECT_EQ(ReadFile(path), "new data");
  std::vector<PLAT_DirEntry> entries;
  PLAT_ListDir(dir.path().c_str(), &entries);
  EXPECT_EQ(entries.size(), 1u);  // no temporary file is left behind
}

TEST(PlatformFiles, FoldersAndUserLocations) {
  TempDir dir;
  EXPECT_TRUE(PLAT_MakeDir((dir / "d").c_str()));
  EXPECT_TRUE(PLAT_MakeDir((dir / "d").c_str()));
  EXPECT_TRUE(PLAT_IsDir((dir / "d").c_str()));
  EXPECT_FALSE(PLAT_FileExists((dir / "d").c_str()));
  WriteFile(dir / "f", "x");
  EXPECT_FALSE(PLAT_MakeDir((dir / "f").c_str()));
  EXPECT_TRUE(PLAT_Delete((dir / "f").c_str()));

  EXPECT_EQ(PLAT_ExeDir(), std::string(ZB_BINARY_DIR) + "/tests");

  std::string home = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", "/home/someone", 1);
  setenv("XDG_DATA_HOME", "/data/x", 1);
  setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  EXPECT_EQ(PLAT_DataHome(), "/data/x");
  EXPECT_EQ(PLAT_ConfigHome(), "/home/someone/.config");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(PLAT_DataHome(), "/home/someone/.local/share");
  unsetenv("HOME");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(PLAT_ConfigHome(), "");
  setenv("HOME", home.c_str(), 1);

  std::string old = PLAT_CurrentDir();
  ASSERT_TRUE(PLAT_SetCurrentDir(dir.path().c_str()));
  EXPECT_EQ(PLAT_CurrentDir(), dir.path());
  ASSERT_TRUE(PLAT_SetCurrentDir(old.c_str()));
}

// Only plain files open, and never by waiting: a FIFO without a writer or reader, a
// device or a folder is refused (and said to be refused); writes never go through a link.
TEST(PlatformFiles, OpenKeepsOnlyPlainFilesAndNeverWritesThroughALink) {
  TempDir dir;
  WriteFile(dir / "plain", "old");
  WriteFile(dir / "target", "target");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  mkdir((dir / "folder").c_str(), 0755);
  symlink((dir / "target").c_str(), (dir / "link").c_str());
  symlink((dir / "fifo").c_str(), (dir / "fifolink").c_str());
  struct Case {
    const char* name;
    const char* mode;
    bool opens, notPlain;
  } cases[] = {
      {"plain", "rb", true, false},      {"link", "r", true, false},  // reading follows a link
      {"fifo", "rb", false, true},       {"fifo", "wb", false, true}, {"fifo", "a", false, true},
      {"fifolink", "r", false, true},    {"folder", "r", false, true}, {"folder", "w", false, true},
      {"missing", "r", false, false},    {"plain", "x", false, false}, {"link", "a", false, false},
      {"/dev/null", "w", false, true},   {"/dev/zero", "rb", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.mode);
    std::string path = c.name[0] == '/' ? std::string(c.name) : dir / c.name;
    bool notPlain = !c.notPlain;
    int fd = PLAT_OpenFile(path.c_str(), c.mode, &notPlain);
    EXPECT_EQ(fd >= 0, c.opens);
    EXPECT_EQ(notPlain, c.notPlain);
    if (fd >= 0) close(fd);
  }
  EXPECT_EQ(ReadFile(dir / "plain"), "old");  // refused modes changed nothing

  // "w" truncates a plain file, and replaces a link instead of writing where it points.
  int fd = PLAT_OpenFile((dir / "link").c_str(), "w", nullptr);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(write(fd, "new", 3), 3);
  close(fd);
  EXPECT_EQ(ReadFile(dir / "target"), "target");
  EXPECT_TRUE(PLAT_IsPlainFile((dir / "link").c_str()));
  EXPECT_EQ(ReadFile(dir / "link"), "new");
  fd = PLAT_OpenFile((dir / "plain").c_str(), "wb", nullptr);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(ReadFile(dir / "plain"), "");
  fd = PLAT_OpenFile((dir / "plain").c_str(), "a", nullptr);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(write(fd, "more", 4), 4);
  close(fd);
  EXPECT_EQ(ReadFile(dir / "plain"), "more");

  std::vector<unsigned char> bytes;
  EXPECT_FALSE(PLAT_ReadFile((dir / "fifo").c_str(), &bytes));
}

// A hard link (a second name of a file outside) is never written through: "w" replaces
// the name with a new file, appending or updating is refused, reading is fine.
TEST(PlatformFiles, OpenNeverWritesThroughAHardLink) {
  TempDir dir;
  struct Case {
    const char* mode;
    bool opens;
  } cases[] = {{"w", true}, {"wb", true}, {"w+", true}, {"a", false}, {"ab", false}, {"r+", false}, {"rb", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    WriteFile(dir / "outside", "keep me");
    unlink((dir / "inside").c_str());
    ASSERT_EQ(link((dir / "outside").c_str(), (dir / "inside").c_str()), 0);
    bool notPlain = false;
    int fd = PLAT_OpenFile((dir / "inside").c_str(), c.mode, &notPlain);
    EXPECT_EQ(fd >= 0, c.opens);
    EXPECT_EQ(notPlain, !c.opens);
    if (fd >= 0) {
      if (c.mode[0] != 'r') EXPECT_EQ(write(fd, "new", 3), 3);
      close(fd);
    }
    EXPECT_EQ(ReadFile(dir / "outside"), "keep me");
    struct stat st;
    ASSERT_EQ(stat((dir / "inside").c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, c.mode[0] == 'w' ? 1u : 2u);
    if (c.mode[0] == 'w') EXPECT_EQ(ReadFile(dir / "inside"), "new");
  }
}

TEST(PlatformFiles, ReadStopsAtItsLimitAndSaysSo) {
  TempDir dir;
  WriteFile(dir / "f", std::string(100000, 'x'));
  std::vector<unsigned char> bytes;
  bool cut = false;
  ASSERT_TRUE(PLAT_ReadFile((dir / "f").c_str(), &bytes, 70000, &cut));
  EXPECT_EQ(bytes.size(), 70000u);
  EXPECT_TRUE(cut);
  ASSERT_TRUE(PLAT_ReadFile((dir / "f").c_str(), &bytes, 100000, &cut));
  EXPECT_EQ(bytes.size(), 100000u);
  EXPECT_FALSE(cut);
}

// The lock of one process stops another until the first lets go or ends.
TEST(PlatformFiles, LockIsHeldAgainstOtherProcessesUntilReleased) {
  TempDir dir;
  const std::string path = dir / "game.lock";
  bool held = true;
  int fd = PLAT_LockFile(path.c_str(), &held);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(held);
  auto other = [&]() {  // 0: taken, 1: held by someone, 2: failed otherwise
    pid_t child = fork();
    if (child == 0) {
      bool h = false;
      int f = PLAT_LockFile(path.c_str(), &h);
      _exit(f >= 0 ? 0 : h ? 1 : 2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(other(), 1);
  PLAT_UnlockFile(fd);
  EXPECT_EQ(other(), 0);
  // A symlink in its place is replaced, and what it points to is left alone.
  WriteFile(dir / "outside", "keep me");
  unlink(path.c_str());
  ASSERT_EQ(symlink((dir / "outside").c_str(), path.c_str()), 0);
  fd = PLAT_LockFile(path.c_str(), &held);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(PLAT_IsPlainFile(path.c_str()));
  EXPECT_EQ(ReadFile(dir / "outside"), "keep me");
  PLAT_UnlockFile(fd);
}

// Whatever stands at the lock file's name is cleared so the lock can be taken, except a
// folder with something in it, which is not ours to empty.
TEST(PlatformFiles, LockClearsWhatStandsInItsWay) {
  TempDir dir;
  const std::string path = dir / "game.lock";
  for (Obstacle o : kObstacles) {
    SCOPED_TRACE(ObstacleName(o));
    const bool taken = o != Obstacle::FOLDER_WITH_A_FILE;
    TempDir::Remove(path);
    ASSERT_TRUE(MakeObstacle(o, path));
    bool held = true;
    int fd = PLAT_LockFile(path.c_str(), &held);
    EXPECT_FALSE(held);
    EXPECT_EQ(fd >= 0, taken);
    EXPECT_EQ(PLAT_IsPlainFile(path.c_str()), taken);
    if (!taken) {
      EXPECT_EQ(ReadFile(path + "/inside"), "keep me");
    }
    PLAT_UnlockFile(fd);
  }
}

// A lock file of our own that we cannot open (its mode taken away) is made usable again.
// Run as another user than root, who could open it anyway.
TEST(PlatformFiles, AnUnreadableLockFileOfOurOwnIsTaken) {
  TempDir dir;
  const std::string path = dir / "game.lock";
  ASSERT_TRUE(MakeObstacle(Obstacle::UNREADABLE_FILE, path));
  const uid_t nobody = 65534;
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    ASSERT_EQ(chown(path.c_str(), nobody, nobody), 0);
  }
  fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    if (root && (setgid(nobody) != 0 || setuid(nobody) != 0)) _exit(2);
    bool held = false;
    _exit(PLAT_LockFile(path.c_str(), &held) >= 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

class FolderLock : public testing::Test {
 protected:
  void TearDown() override {
    PLAT_Flock = ::flock;
    PLAT_UnlockFolder(&first);
    PLAT_UnlockFolder(&second);
  }
  PLAT_LockState Lock(PLAT_FolderLock* lock, int waitMs = 0) {
    return PLAT_LockFolder(dir.path().c_str(), "game.lock", waitMs, lock);
  }
  // The folder's names with what each is (type and inode).
  std::string Listing() {
    std::string out;
    std::vector<PLAT_DirEntry> entries;
    PLAT_ListDir(dir.path().c_str(), &entries);
    for (const PLAT_DirEntry& e : entries) {
      struct stat st {};
      lstat((dir / e.name).c_str(), &st);
      out += e.name + " " + std::to_string(st.st_mode) + " " + std::to_string(st.st_ino) + "\n";
    }
    return out;
  }
  TempDir dir;
  PLAT_FolderLock first, second;
};

// A second lock on the folder is refused whatever happens to the lock file meanwhile,
// and where only files open for writing can be locked; the folder is free again once the
// first lets go.
TEST_F(FolderLock, ASecondLockIsRefusedWhateverBecomesOfTheLockFile) {
  const std::string path = dir / "game.lock";
  struct Case {
    const char* name;
    int (*flockCall)(int, int);
    void (*meanwhile)(const std::string& path);
  } cases[] = {
      {"as it is", ::flock, [](const std::string&) {}},
      {"lock file deleted", ::flock, [](const std::string& p) { unlink(p.c_str()); }},
      {"lock file replaced", ::flock,
       [](const std::string& p) {
         unlink(p.c_str());
         WriteFile(p, "");
       }},
      {"lock file turned into a FIFO", ::flock,
       [](const std::string& p) {
         unlink(p.c_str());
         mkfifo(p.c_str(), 0644);
       }},
      {"locks only on files open for writing", WriteOpenOnlyFlock, [](const std::string&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PLAT_Flock = c.flockCall;
    ASSERT_EQ(Lock(&first), PLAT_LOCK_TAKEN);
    c.meanwhile(path);
    const std::string before = Listing();
    EXPECT_EQ(Lock(&second), PLAT_LOCK_HELD);
    EXPECT_EQ(Listing(), before);  // nothing touched while it is another's
    EXPECT_EQ(second.dirFd, -1);
    EXPECT_EQ(second.fileFd, -1);
    PLAT_UnlockFolder(&first);
    EXPECT_EQ(Lock(&second), PLAT_LOCK_TAKEN);
    PLAT_UnlockFolder(&second);
  }
}

// A lock let go of while the second waits is taken; with no lock to be had at all the
// answer is none, never held.
TEST_F(FolderLock, WaitsForALockAboutToBeLetGoAndSaysWhenNoneCanBeHad) {
  ASSERT_EQ(Lock(&first), PLAT_LOCK_TAKEN);
  std::thread ending([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    PLAT_UnlockFolder(&first);
  });
  EXPECT_EQ(Lock(&second, 10000), PLAT_LOCK_TAKEN);
  ending.join();
  PLAT_UnlockFolder(&second);

  PLAT_Flock = NoFlock;
  EXPECT_EQ(Lock(&first, 10000), PLAT_LOCK_NONE);
  EXPECT_EQ(first.dirFd, -1);
  EXPECT_EQ(first.fileFd, -1);
}

}  // namespace
