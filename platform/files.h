// Folders and files on Linux: UTF-16 <-> UTF-8 paths, listings, atomic writes and the
// user's folders.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// UTF-16 to UTF-8; with path set, "\" becomes "/". Bad surrogates become U+FFFD.
std::string PF_ToUtf8(const char16_t* s, bool path = false);
std::u16string PF_ToUtf16(const char* s);

bool PF_FileExists(const char* path);  // a plain file (or anything but a folder)
bool PF_IsDir(const char* path);
bool PF_MakeDir(const char* path);     // true also when the folder exists
bool PF_Delete(const char* path);
bool PF_ReadFile(const char* path, std::vector<unsigned char>* out);
// Writes a temporary file in the same folder, flushes and syncs it, then renames it
// over path. On failure the old file stays and errorOut (when given) says why.
bool PF_WriteFileAtomic(const char* path, const void* data, size_t size, std::string* errorOut);

struct PF_DirEntry {
  std::string name;
  bool isDir;
};
// The folder's entries (without "." and ".."), sorted case-insensitively.
bool PF_ListDir(const char* dir, std::vector<PF_DirEntry>* out);

std::string PF_CurrentDir();            // empty on failure
bool PF_SetCurrentDir(const char* dir);
std::string PF_ExeDir();                // the program's folder, from /proc/self/exe
std::string PF_DataHome();              // $XDG_DATA_HOME, else ~/.local/share; empty if none
std::string PF_ConfigHome();            // $XDG_CONFIG_HOME, else ~/.config; empty if none
