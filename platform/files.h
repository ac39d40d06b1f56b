// Folders and files on Linux: UTF-16 <-> UTF-8 paths, listings, atomic writes and the
// user's folders.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// UTF-16 to UTF-8; with path set, "\" becomes "/". Bad surrogates become U+FFFD.
std::string PLAT_ToUtf8(const char16_t* s, bool path = false);
std::u16string PLAT_ToUtf16(const char* s);

bool PLAT_FileExists(const char* path);  // a plain file (or anything but a folder)
bool PLAT_IsDir(const char* path);
bool PLAT_MakeDir(const char* path);     // true also when the folder exists
bool PLAT_Delete(const char* path);
// Reads a plain file (through PLAT_OpenFile: never waits on a FIFO or device), at most
// `limit` bytes; cut (when given) says whether more was there.
bool PLAT_ReadFile(const char* path, std::vector<unsigned char>* out, size_t limit = SIZE_MAX,
                   bool* cut = nullptr);
// Opens a file with an fopen mode ("r", "wb", "a", "r+", ...) without ever waiting: only a
// plain file is kept, since a FIFO or a device would block or misbehave. Modes that write
// never write through a final symlink or a hard link (a file with more than one name):
// "w" modes replace such a name with a new file, as an atomic write does, and truncate
// only once the file is known to be plain; "a" and "+" modes refuse it. Returns the
// descriptor, or -1; notPlain (when given) then says whether such a file was refused.
int PLAT_OpenFile(const char* path, const char* mode, bool* notPlain);
// Takes an exclusive advisory lock on the file, made when missing and never written
// (opened for reading and writing all the same: some filesystems, NFS among them, lock only
// files open for writing). Whatever stands at path and is not a plain file (a link, FIFO,
// socket, device or empty folder) is cleared first. The descriptor holds the lock until
// PLAT_UnlockFile or the end of the process; -1 when it could not be taken, with held
// (when given) true when another process holds it.
int PLAT_LockFile(const char* path, bool* held);
void PLAT_UnlockFile(int fd);
// The lock call of PLAT_LockFile and PLAT_LockFolder: flock by default; a test puts in
// one that behaves as another filesystem does.
extern int (*PLAT_Flock)(int fd, int operation);
enum PLAT_LockState { PLAT_LOCK_NONE, PLAT_LOCK_TAKEN, PLAT_LOCK_HELD };
struct PLAT_FolderLock {
  int dirFd = -1;
  int fileFd = -1;
};
// Keeps other processes out of a folder: a lock on the folder itself, which nothing done
// to the names in it can take away, and one on the lock file `name` in it, which holds
// where a folder cannot be locked. While another process holds either, both are tried
// again for up to waitMs (a process that has just died may not have let go yet). TAKEN
// when at least one is ours and none is another's; HELD when another process keeps one;
// NONE when neither could be taken for another reason.
PLAT_LockState PLAT_LockFolder(const char* dir, const char* name, int waitMs, PLAT_FolderLock* out);
void PLAT_UnlockFolder(PLAT_FolderLock* lock);
enum PLAT_Clear { PLAT_CLEAR_NOTHING, PLAT_CLEAR_REMOVED, PLAT_CLEAR_STUCK };
// Removes what is at path unless it is a plain file (or nothing): a link, FIFO or device,
// or a folder when it is empty. PLAT_CLEAR_STUCK when something stays in the way.
PLAT_Clear PLAT_RemoveIfNotPlain(const char* path);
// A plain file itself (not a link, folder, FIFO or device).
bool PLAT_IsPlainFile(const char* path);
// Writes a temporary file in the same folder, flushes and syncs it, then renames it
// over path. On failure the old file stays and errorOut (when given) says why.
bool PLAT_WriteFileAtomic(const char* path, const void* data, size_t size, std::string* errorOut);
// The calls that order an atomic write on the disk: the data's sync, the rename and the
// folder's sync. The system's own by default; a test puts recorders in to see the order.
struct PLAT_SyncCalls {
  int (*syncFile)(int fd);
  int (*renameFile)(const char* from, const char* to);
};
extern PLAT_SyncCalls PLAT_Sync;
// True for a name of PLAT_WriteFileAtomic's temporary files ("<name>.tmp" and six letters
// or digits), which a run killed during a write leaves behind.
bool PLAT_IsWriteTemp(const char* name);

struct PLAT_DirEntry {
  std::string name;
  bool isDir;
};
// The folder's entries (without "." and ".."), sorted case-insensitively.
bool PLAT_ListDir(const char* dir, std::vector<PLAT_DirEntry>* out);

std::string PLAT_CurrentDir();            // empty on failure
bool PLAT_SetCurrentDir(const char* dir);
std::string PLAT_ExeDir();                // the program's folder, from /proc/self/exe
std::string PLAT_DataHome();              // $XDG_DATA_HOME, else ~/.local/share; empty if none
std::string PLAT_ConfigHome();            // $XDG_CONFIG_HOME, else ~/.config; empty if none
