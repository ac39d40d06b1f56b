// The install and data folders, file access by folder and name, and the start-up
// search for both folders. Every folder and name is UTF-16; a null name means the
// folder argument is already the whole path. Paths use "/" ("\" is turned into "/").
#pragma once
#include <cstdio>
#include "core/types.h"

constexpr u32 PATH_SIZE = 512;

// Joins folder and name into one shared buffer (overwritten by the next call).
char16_t* PATH_Join(const char16_t* folder, const char16_t* name);

FILE* FILE_Open(const char* mode, const char16_t* folder, const char16_t* name);
void FILE_Close(FILE* file);
bool FILE_Exists(const char16_t* folder, const char16_t* name);
void FILE_Delete(const char16_t* folder, const char16_t* name);
void FILE_MakeDir(const char16_t* folder, const char16_t* name);
// The whole file plus a zero byte; the caller frees it with MEM_Free.
u8* FILE_ReadAll(const char16_t* folder, const char16_t* name, u32* outSize);
// A file of the player's data (settings, profiles and their MP3 settings) is read only up
// to this size, far above any the game writes, so a huge file cannot stall a start.
constexpr u32 FILE_DATA_READ_LIMIT = 1u << 20;
// As FILE_ReadAll, but at most `limit` bytes; a longer file is cut there and logged.
u8* FILE_ReadCapped(const char16_t* folder, const char16_t* name, u32 limit, u32* outSize);
// Writes through a temporary file in the same folder that is flushed and renamed over
// the old one; on failure the old file stays and the failure is logged.
bool FILE_WriteAll(const char16_t* folder, const char16_t* name, const void* data, u32 size);
// Copies a file; a source that cannot be read copies nothing.
void FILE_Copy(const char16_t* srcFolder, const char16_t* srcName, const char16_t* dstFolder,
               const char16_t* dstName);
bool UTIL_ReturnTrue();

// Finds the folders, locks the data folder (the folder and "<program>.lock" in it, held
// until the process ends), opens the log and reads the settings. False, with nothing
// written, when another running game holds the lock: only one may use a data folder.
bool APP_InitPaths(const char* name);
// Back to the state before APP_InitPaths: no program name, both folders ".", no lock.
void APP_ResetPaths();
void APP_FindInstallDir();
void APP_FindDataDir();
void APP_CopyDefaults();
// Removes what writes cut short by a killed run left (temporary files of FILE_WriteAll
// and the registry store) in the data folder, its Players, Data and Levels folders and
// the registry store's folder; each removal is logged.
void APP_RemoveLeftovers();
void APP_CopyFolderToData(const char* sub);
void APP_CopyFileToData(const char* name);

// The folders and names fixed by APP_InitPaths.
const char* APP_ProgramName();          // "Zembricks"
const char16_t* APP_ProgramNameW();
const char16_t* APP_InstallDir();
const char16_t* APP_DataDir();
