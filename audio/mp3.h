// The player for the user's own MP3 files: the files of one folder in name order or at
// random, with the music volume, in place of the game's music; each profile keeps its
// folder and switches in "<profile>.Mp3" beside the profile file.
#pragma once
#include "core/types.h"

struct MciWindow;

constexpr u32 MP3_FOLDER_SIZE = 512;
constexpr u32 MP3_NAME_SIZE = 256;
constexpr i32 MP3_MAX_FILES = 99;

struct Mp3PlayerState {
  char16_t folder[MP3_FOLDER_SIZE];
  u8 random;
  u8 playing;  // while set, the music group is silent
  u8 started;
  MciWindow* window;
  i32 length;
  char16_t files[MP3_MAX_FILES][MP3_NAME_SIZE];  // the names not yet played in this cycle
  i32 count;
};

void MP3_StartOnce();
void MP3_Restart();
void MP3_PlayNext();
void MP3_Open(const char16_t* path);
void MP3_Stop();
void MP3_Update();
void MP3_LoadSettings();
void MP3_SaveSettings();
// The same on an explicit settings file.
void MP3_LoadSettingsFile(const char16_t* path);
void MP3_SaveSettingsFile(const char16_t* path);

bool MP3_IsPlaying();
Mp3PlayerState* MP3_State();
// The path of the track playing now (empty when none).
const char16_t* MP3_CurrentPath();
