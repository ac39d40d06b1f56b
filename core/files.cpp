// The install and data folders and file access by folder and name.
#include "core/files.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/error.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/registry.h"
#include "core/text16.h"
#include "platform/files.h"
#include "platform/registry.h"

namespace {

char g_ProgramName[32] = "";
char16_t g_ProgramNameW[32] = u"";
char16_t g_DataDir[PATH_SIZE] = u".";
char16_t g_InstallDir[PATH_SIZE] = u".";
char16_t g_Joined[PATH_SIZE];

// One running game per data folder: two would each save over the other's progress.
PLAT_FolderLock g_Lock;
char16_t g_LockedDir[PATH_SIZE] = u"";  // the folder the lock state is for
PLAT_LockState g_LockState = PLAT_LOCK_NONE;
// How long a start waits for a game that has just ended to let go of the folder.
constexpr int kLockWaitMs = 2000;

// "<program>.lock" in the data folder.
std::string LockName() { return std::string(g_ProgramName) + ".lock"; }
std::string LockPath() { return PLAT_ToUtf8(g_DataDir, true) + "/" + LockName(); }

void Unlock() {
  PLAT_UnlockFolder(&g_Lock);
  g_LockedDir[0] = 0;
  g_LockState = PLAT_LOCK_NONE;
}

// Locks the data folder as it stands now; the answer for a folder already tried is kept,
// so that a second copy waits only once.
PLAT_LockState LockDataDir() {
  if (g_LockedDir[0] && STR16_Equal(g_LockedDir, g_DataDir)) return g_LockState;
  Unlock();
  g_LockState = PLAT_LockFolder(PLAT_ToUtf8(g_DataDir, true).c_str(), LockName().c_str(), kLockWaitMs, &g_Lock);
  STR16_Copy(g_LockedDir, PATH_SIZE, g_DataDir);
  return g_LockState;
}

std::string Utf8Path(const char16_t* folder, const char16_t* name) {
  return PLAT_ToUtf8(PATH_Join(folder, name), true);
}

void SetDir(char16_t* dir, const std::string& path) {
  std::u16string w = PLAT_ToUtf16(path.c_str());
  if (w.empty() || w.size() >= PATH_SIZE) w = u".";
  STR16_Copy(dir, PATH_SIZE, w.c_str());
}

bool HasArchive(const std::string& dir) {
  std::string archive = dir + "/" + g_ProgramName + ".lmo";
  return PLAT_FileExists(archive.c_str());
}

// Makes every missing folder of path.
bool MakeDirs(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      std::string part = path.substr(0, i);
      if (!PLAT_IsDir(part.c_str()) && !PLAT_MakeDir(part.c_str())) return false;
    }
  }
  return true;
}

}  // namespace

char16_t* PATH_Join(const char16_t* folder, const char16_t* name) {
  u32 flen = STR16_Length(folder);
  u32 nlen = STR16_Length(name);
  bool sep = name && flen > 0 && folder[flen - 1] != u'\\' && folder[flen - 1] != u'/';
  // A path that does not fit is left empty (it then opens nothing) rather than cut.
  if (flen + (sep ? 1 : 0) + nlen >= PATH_SIZE) {
    g_Joined[0] = 0;
    return g_Joined;
  }
  STR16_Copy(g_Joined, PATH_SIZE, folder);
  if (name) {
    if (sep) STR16_Append(g_Joined, PATH_SIZE, u"/");
    STR16_Append(g_Joined, PATH_SIZE, name);
  }
  return g_Joined;
}

FILE* FILE_Open(const char* mode, const char16_t* folder, const char16_t* name) {
  std::string path = Utf8Path(folder, name);
  if (path.empty()) return nullptr;
  bool notPlain = false;
  int fd = PLAT_OpenFile(path.c_str(), mode, &notPlain);
  if (fd < 0) {
    if (notPlain) LOG_Print("FILE : Skipping \"%s\" : not a plain file", path.c_str());
    return nullptr;
  }
  FILE* f = fdopen(fd, mode);
  if (!f) close(fd);
  return f;
}

void FILE_Close(FILE* file) {
  if (file) fclose(file);
}

bool FILE_Exists(const char16_t* folder, const char16_t* name) {
  std::string path = Utf8Path(folder, name);
  return !path.empty() && PLAT_FileExists(path.c_str());
}

void FILE_Delete(const char16_t* folder, const char16_t* name) {
  std::string path = Utf8Path(folder, name);
  if (!path.empty()) PLAT_Delete(path.c_str());
}

void FILE_MakeDir(const char16_t* folder, const char16_t* name) {
  std::string path = Utf8Path(folder, name);
  if (!path.empty()) PLAT_MakeDir(path.c_str());
}

namespace {

// At most `limit` bytes of the file and a zero byte; a longer file is cut (and logged)
// when `cutAllowed`, else refused.
u8* ReadUpTo(const char16_t* folder, const char16_t* name, u32 limit, bool cutAllowed, u32* outSize) {
  FILE* f = FILE_Open("rb", folder, name);
  if (!f) return nullptr;
  long end = -1;
  if (fseek(f, 0, SEEK_END) == 0) end = ftell(f);
  const bool cut = end >= 0 && static_cast<unsigned long>(end) > limit;
  if (end < 0 || (cut && !cutAllowed) || fseek(f, 0, SEEK_SET) != 0) {
    fclose(f);
    return nullptr;
  }
  u32 size = cut ? limit : static_cast<u32>(end);
  u8* block = static_cast<u8*>(MEM_AllocZero(size + 1, nullptr));
  if (!block) {
    fclose(f);
    return nullptr;
  }
  size_t got = fread(block, 1, size, f);
  fclose(f);
  if (got != size) {  // a short read is a failed read
    MEM_Free(block, nullptr);
    return nullptr;
  }
  if (cut) {
    LOG_Print("FILE : Only the first %u of %ld bytes of \"%s\" were read", size, end,
              PLAT_ToUtf8(PATH_Join(folder, name), true).c_str());
  }
  block[size] = 0;
  if (outSize) *outSize = size;
  return block;
}

}  // namespace

// The block's size + 1 must fit in 32 bits.
u8* FILE_ReadAll(const char16_t* folder, const char16_t* name, u32* outSize) {
  return ReadUpTo(folder, name, 0xFFFFFFFEu, false, outSize);
}

u8* FILE_ReadCapped(const char16_t* folder, const char16_t* name, u32 limit, u32* outSize) {
  return ReadUpTo(folder, name, limit < 0xFFFFFFFEu ? limit : 0xFFFFFFFEu, true, outSize);
}

bool FILE_WriteAll(const char16_t* folder, const char16_t* name, const void* data, u32 size) {
  std::string path = Utf8Path(folder, name);
  std::string why = "path too long";
  if (!path.empty() && PLAT_WriteFileAtomic(path.c_str(), data, size, &why)) return true;
  LOG_Print("FILE_WriteAll : Could not write \"%s\" : %s", path.c_str(), why.c_str());
  return false;
}

void FILE_Copy(const char16_t* srcFolder, const char16_t* srcName, const char16_t* dstFolder,
               const char16_t* dstName) {
  u32 size = 0;
  u8* data = FILE_ReadAll(srcFolder, srcName, &size);
  if (!data) return;  // never leave an empty copy of a missing file
  FILE_WriteAll(dstFolder, dstName, data, size);
  MEM_Free(data, nullptr);
}

bool UTIL_ReturnTrue() { return true; }

const char* APP_ProgramName() { return g_ProgramName; }
const char16_t* APP_ProgramNameW() { return g_ProgramNameW; }
const char16_t* APP_InstallDir() { return g_InstallDir; }
const char16_t* APP_DataDir() { return g_DataDir; }

bool APP_InitPaths(const char* name) {
  snprintf(g_ProgramName, sizeof g_ProgramName, "%s", name);
  STR16_FromUtf8(g_ProgramNameW, 32, g_ProgramName);
  APP_FindInstallDir();
  APP_FindDataDir();
  if (LockDataDir() == PLAT_LOCK_HELD) {
    // Before anything is written there: not even the log.
    char text[PATH_SIZE * 3 + 96];
    snprintf(text, sizeof text, "%s is already running with this player data: %s", g_ProgramName,
             PLAT_ToUtf8(g_DataDir, true).c_str());
    ERROR_Notice(text);
    return false;
  }
  LOG_Create();
  REG_LogPending();
  LOG_Print("Install Dir = \"%s\"", PLAT_ToUtf8(g_InstallDir).c_str());
  LOG_Print("Data Dir = \"%s\"", PLAT_ToUtf8(g_DataDir).c_str());
  if (g_LockState != PLAT_LOCK_TAKEN) {
    // The game runs all the same; the player should know what is not guarded.
    char text[PATH_SIZE * 3 + 96];
    snprintf(text, sizeof text, "Could not lock \"%s\" : a second copy of the game would not be stopped",
             LockPath().c_str());
    LOG_Print("%s", text);
    fprintf(stderr, "%s : %s\n", g_ProgramName, text);
    fflush(stderr);
  }
  APP_RemoveLeftovers();
  CFG_ReadConfig();
  CFG_ReadSettings();
  return true;
}

void APP_RemoveLeftovers() {
  const std::string data = PLAT_ToUtf8(g_DataDir, true);
  std::vector<std::string> dirs = {data, data + "/Players", data + "/Data", data + "/Levels"};
  if (PLAT_RegIsOpen()) {
    std::string reg = PLAT_RegFilePath();
    dirs.push_back(reg.substr(0, reg.rfind('/')));
  }
  for (const std::string& dir : dirs) {
    std::vector<PLAT_DirEntry> entries;
    if (!PLAT_ListDir(dir.c_str(), &entries)) continue;
    for (const PLAT_DirEntry& e : entries) {
      if (!PLAT_IsWriteTemp(e.name.c_str())) continue;
      std::string path = dir + "/" + e.name;
      if (!PLAT_IsPlainFile(path.c_str())) continue;  // not one of ours
      if (PLAT_Delete(path.c_str())) {
        LOG_Print("Removed leftover file \"%s\"", path.c_str());
      } else {
        LOG_Print("Could not remove leftover file \"%s\"", path.c_str());
      }
    }
  }
}

void APP_ResetPaths() {
  Unlock();
  g_ProgramName[0] = 0;
  g_ProgramNameW[0] = 0;
  SetDir(g_DataDir, ".");
  SetDir(g_InstallDir, ".");
}

// The install folder is where "<program>.lmo" lies: the current folder, the program's
// own folder, or ../share/zembricks beside it. The install folder is made current.
void APP_FindInstallDir() {
  std::string cwd = PLAT_CurrentDir();
  if (!cwd.empty() && HasArchive(cwd)) {
    SetDir(g_InstallDir, cwd);
    return;
  }
  std::string exe = PLAT_ExeDir();
  if (!exe.empty()) {
    const std::string candidates[] = {exe, exe + "/../share/zembricks"};
    for (const std::string& dir : candidates) {
      if (HasArchive(dir) && PLAT_SetCurrentDir(dir.c_str())) {
        std::string now = PLAT_CurrentDir();
        SetDir(g_InstallDir, now.empty() ? dir : now);
        return;
      }
    }
  }
  SetDir(g_InstallDir, ".");
}

void APP_FindDataDir() {
  std::string base = PLAT_DataHome();
  if (base.empty() || !MakeDirs(base)) {
    STR16_Copy(g_DataDir, PATH_SIZE, g_InstallDir);
    return;
  }
  std::string dir = base + "/Ostlewick";
  PLAT_MakeDir(dir.c_str());
  dir += "/";
  dir += g_ProgramName;
  PLAT_MakeDir(dir.c_str());
  std::u16string w = PLAT_ToUtf16(dir.c_str());
  if (w.size() >= PATH_SIZE - 64) {  // leave room for the names joined to it
    STR16_Copy(g_DataDir, PATH_SIZE, g_InstallDir);
    return;
  }
  STR16_Copy(g_DataDir, PATH_SIZE, w.c_str());
  // Locked before the first run's files are made, so that two starts never both make them.
  if (LockDataDir() == PLAT_LOCK_HELD) return;
  if (FILE_Exists(g_DataDir, u"Settings.txt")) return;
  // First run: prove the folder is writable with an empty file named after the program.
  FILE* probe = FILE_Open("w", g_DataDir, g_ProgramNameW);
  if (!probe) {
    STR16_Copy(g_DataDir, PATH_SIZE, g_InstallDir);
    return;
  }
  fclose(probe);
  APP_CopyDefaults();
}

void APP_CopyDefaults() {
  APP_CopyFolderToData("Players");
  APP_CopyFileToData("Settings.txt");
  // Without a default the file starts empty, so that "Config.txt" keeps its say and the
  // next start is not taken for a first run again.
  if (!FILE_Exists(g_DataDir, u"Settings.txt")) FILE_WriteAll(g_DataDir, u"Settings.txt", "", 0);
}

void APP_CopyFolderToData(const char* sub) {
  char16_t wsub[64];
  STR16_FromUtf8(wsub, 64, sub);
  FILE_MakeDir(g_DataDir, wsub);
  std::string src = PLAT_ToUtf8(g_InstallDir, true) + "/" + sub;
  std::vector<PLAT_DirEntry> entries;
  if (!PLAT_ListDir(src.c_str(), &entries)) return;
  char16_t srcDir[PATH_SIZE];
  char16_t dstDir[PATH_SIZE];
  STR16_Copy(srcDir, PATH_SIZE, PATH_Join(g_InstallDir, wsub));
  STR16_Copy(dstDir, PATH_SIZE, PATH_Join(g_DataDir, wsub));
  for (const PLAT_DirEntry& e : entries) {
    if (e.isDir || e.name.size() >= 32) continue;
    char16_t wname[32];
    STR16_FromUtf8(wname, 32, e.name.c_str());
    FILE_Copy(srcDir, wname, dstDir, wname);
  }
}

void APP_CopyFileToData(const char* name) {
  char16_t wname[64];
  STR16_FromUtf8(wname, 64, name);
  FILE_Copy(g_InstallDir, wname, g_DataDir, wname);
}
