// Player profiles: up to seven records read from the "Players" folder at start-up, one
// of them current, each written back under the file name it was listed under.
#pragma once
#include "core/types.h"

enum : i32 {
  PLR_MAX_PROFILES = 7,
  PLR_NAME_SIZE = 32,       // 31 UTF-16 units and the terminating zero
  PLR_TYPED_NAME = 27,      // what the name edit box takes
  PLR_FILE_NAME_SIZE = 36,  // a 31-unit name, ".Plr" and the zero
  PLR_MODES = 4,
  PLR_LEVELS = 100,
};

struct PlayerProfile {
  u32 version;
  char16_t name[PLR_NAME_SIZE];
  u8 HTIPS;
  u8 HUI;
  f32 effectsVolume;
  f32 musicVolume;
  u8 mute;
  i32 level[PLR_MODES];
  i32 best[PLR_MODES][PLR_LEVELS];
  // In memory only: the level was completed (a completion in 0 moves counts too).
  u8 completed[PLR_MODES][PLR_LEVELS];
  // The file the record was read from or is written to; empty until first written.
  char16_t fileName[PLR_FILE_NAME_SIZE];
};

void PLR_LoadAll(const char* folder);
// The same over a whole folder path (tests).
void PLR_LoadFolder(const char16_t* path);
bool PLR_ReadFile(const char16_t* path, PlayerProfile* record);
// Writes the record (null: the current one); false when nothing was written because
// the save failed, or when there is nothing to write.
bool PLR_WriteFile(PlayerProfile* record);
PlayerProfile* PLR_Add();
void PLR_Remove(PlayerProfile* record, bool deleteFile);
PlayerProfile* PLR_Find(const char16_t* name);
bool PLR_HaveProfiles();
void PLR_RequestWelcome();
void PLR_ApplySettings();

i32 PLR_Count();
PlayerProfile* PLR_Get(i32 index);
PlayerProfile* PLR_Current();
// Makes the record current and names it in "CurrentPlayer" (null: none current).
void PLR_SetCurrent(PlayerProfile* record);
bool PLR_WelcomeRequested();
void PLR_ClearWelcome();
// The record being created: it is never written until confirmed.
PlayerProfile* PLR_Creating();
void PLR_SetCreating(PlayerProfile* record);
// The profile folder (null before PLR_LoadAll) and the current profile's file stem
// (null when none); the MP3 player keeps "<stem>.Mp3" beside the profile.
const char16_t* PLR_FolderPath();
const char16_t* PLR_CurrentName();

// Best moves: completed tells a level done; best holds the fewest moves.
bool PLR_IsCompleted(const PlayerProfile* record, i32 mode, i32 level);
// Records a completion in `moves`; true on the level's first completion.
bool PLR_RecordCompletion(PlayerProfile* record, i32 mode, i32 level, i32 moves);
// Levels completed over the four modes (only the levels each mode has).
i32 PLR_CompletedCount(const PlayerProfile* record);

// Name helpers: case fold of ASCII, Latin-1 and Cyrillic (no language tables needed),
// comparison without case, blanks dropped at both ends, and whether a name may name a file.
char16_t PLR_FoldCase(char16_t c);
bool PLR_SameName(const char16_t* a, const char16_t* b);
void PLR_TrimName(char16_t* name);
bool PLR_NameUsable(const char16_t* name);
// True when a loaded profile or any profile file of the folder has the name (no case).
bool PLR_NameInUse(const char16_t* name, const PlayerProfile* except);

// Empties the table and the module state (tests).
void PLR_ResetAll();
