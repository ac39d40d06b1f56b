// Folders and files on Linux: UTF-16 <-> UTF-8 paths, listings, atomic writes and the
// user's folders.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// UTF-16 to UTF-8; with path set, "\" becomes "/". Bad surrogates become U+FFFD.
std::string PLAT_ToUtf8(const char16_t* s, bool path = false);
std::u16string PLAT_ToUtf16(const char* s);

bool PLAT_FileExists(const char* path);  // a plain file (or anything but a folder)
bool PLAT_IsDir(const char* path);
bool PLAT_MakeDir(const char* path);     // true also when the folder exists
bool PLAT_Delete(const char* path);
// Reads a plain file whole (through PLAT_OpenFile: never waits on a FIFO or device).
bool PLAT_ReadFile(const char* path, std::vector<unsigned char>* out);
// Opens a file with an fopen mode ("r", "wb", "a", "r+", ...) without ever waiting: only a
// plain file is kept, since a FIFO or a device would block or misbehave. Modes that write
// never follow a final symlink; "w" modes replace such a link with a new file, as an
// atomic write does, and truncate only once the file is known to be plain. Returns the
// descriptor, or -1; notPlain (when given) then says whether a non-plain file was refused.
int PLAT_OpenFile(const char* path, const char* mode, bool* notPlain);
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
