/*
 * Plays the user's MP3 files through an MCI window, one track at a time. ReadFolder lists the
 * names in the chosen folder. MP3_PlayNext takes the first name or a random one, opens it and
 * removes it from the list. MP3_Update, run from the sound update each frame, sets the volume and
 * moves on at the end of the track or on the skip key. An exhausted list is read again, and a
 * folder without MP3s switches the player off. Settings are DIR, RANDOM, PLAYING and END words in
 * a token file.
 */
#include "audio/mp3.h"

#include <cstring>

#include "audio/music.h"
#include "audio/sound.h"
#include "core/app.h"
#include "core/input.h"
#include "core/random.h"
#include "core/text16.h"
#include "core/token.h"
#include "platform/files.h"
#include "platform/mci/mci.h"

namespace {

// The player starts in random order, not playing and not started, with a placeholder folder name.
Mp3PlayerState s_mp3 = {u"Not Defined", 1, 0, 0, nullptr, 0, {}, 0};
char16_t s_currentPath[MP3_FOLDER_SIZE + MP3_NAME_SIZE];
constexpr i32 kSkipKey = 83;  // "S"
constexpr u32 kPathSize = MP3_FOLDER_SIZE + MP3_NAME_SIZE;

// Only ASCII A to Z are folded, so other letters compare exactly.
char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? (char16_t)(c + 32) : c; }

i32 CompareNoCase(const char16_t* a, const char16_t* b) {
  for (; *a && Fold(*a) == Fold(*b); ++a, ++b) {
  }
  // Returns the difference of the first pair of folded characters that differ, or 0 when the
  // strings are equal.
  return (i32)Fold(*a) - (i32)Fold(*b);
}

// Matches ".mp3" in any case of the letters m and p.
bool IsMp3Name(const char16_t* n, u32 len) {
  return len >= 4 && n[len - 4] == u'.' && Fold(n[len - 3]) == u'm' && Fold(n[len - 2]) == u'p' &&
         n[len - 1] == u'3';
}

bool IsRoot(const char16_t* folder) { return (folder[0] == u'/' || folder[0] == u'\\') && !folder[1]; }

// The game's music is heard again once the player is off.
void MusicBack() {
  SND_MarkDirty();
  if (!s_mp3.playing) MUSIC_RestoreVolume();
}

// Appends to files from count onward; callers reach it only with count 0.
void ReadFolder() {
  std::vector<PLAT_DirEntry> entries;
  PLAT_ListDir(PLAT_ToUtf8(s_mp3.folder, true).c_str(), &entries);
  for (const PLAT_DirEntry& e : entries) {
    if (s_mp3.count >= MP3_MAX_FILES) break;
    if (e.isDir) continue;
    const std::u16string name = PLAT_ToUtf16(e.name.c_str());
    // A name that does not fit is left out rather than cut into another file's name.
    if (name.size() >= MP3_NAME_SIZE || !IsMp3Name(name.c_str(), (u32)name.size())) continue;
    STR16_Copy(s_mp3.files[s_mp3.count++], MP3_NAME_SIZE, name.c_str());
  }
  // Bubble sort without regard to case, at most 1000 swaps.
  i32 swaps = 0;
  // With the cap, a long list in reverse order stays partly unsorted: 99 names can need 4851
  // swaps.
  for (bool swapped = true; swapped && swaps < 1000;) {
    swapped = false;
    for (i32 i = 0; i + 1 < s_mp3.count && swaps < 1000; ++i) {
      if (CompareNoCase(s_mp3.files[i], s_mp3.files[i + 1]) > 0) {
        char16_t t[MP3_NAME_SIZE];
        STR16_Copy(t, MP3_NAME_SIZE, s_mp3.files[i]);
        STR16_Copy(s_mp3.files[i], MP3_NAME_SIZE, s_mp3.files[i + 1]);
        STR16_Copy(s_mp3.files[i + 1], MP3_NAME_SIZE, t);
        swapped = true;
        ++swaps;
      }
    }
  }
}

// The path lives in a static buffer, so it is valid until the next call. For example, folder
// "Profiles" and name "Player1" give "Profiles/Player1.Mp3". The result is null when either hook
// is missing or returns null.
const char16_t* SettingsPath() {
  static char16_t path[kPathSize];
  const char16_t* name = g_AppHooks.profileName ? g_AppHooks.profileName() : nullptr;
  const char16_t* folder = g_AppHooks.profileFolder ? g_AppHooks.profileFolder() : nullptr;
  if (!name || !folder) return nullptr;
  STR16_Copy(path, kPathSize, folder);
  STR16_Append(path, kPathSize, u"/");
  STR16_Append(path, kPathSize, name);
  STR16_Append(path, kPathSize, u".Mp3");
  return path;
}

}  // namespace

bool MP3_IsPlaying() { return s_mp3.playing != 0; }
Mp3PlayerState* MP3_State() { return &s_mp3; }
const char16_t* MP3_CurrentPath() { return s_currentPath; }

// After the first call, later calls do nothing, so MUSIC_Play can call this on every request.
void MP3_StartOnce() {
  if (SND_IsSoundOff() || s_mp3.started) return;
  s_mp3.started = 1;
  MP3_Restart();
}

void MP3_Restart() {
  if (SND_IsSoundOff()) return;
  // Emptying the list makes the next MP3_PlayNext read the folder again.
  s_mp3.count = 0;
  // MP3_PlayNext returns early while a track window exists, so the open track is closed first.
  MP3_Stop();
  if (s_mp3.playing) MP3_PlayNext();
  MusicBack();
}

void MP3_Open(const char16_t* path) {
  if (SND_IsSoundOff()) return;
  STR16_Copy(s_currentPath, kPathSize, path);
  s_mp3.window = MCIWnd_Create(g_App.window, g_App.instance, MCI_WS_CHILD | MCIWNDF_NOPLAYBAR, path);
  // MP3_Update compares the position with this length to detect the end of the track.
  s_mp3.length = MCIWnd_GetLength(s_mp3.window);
  MCIWnd_Play(s_mp3.window);
}

void MP3_Stop() {
  // Also at shutdown and after the device went away: the track's window is released.
  if (!s_mp3.window) return;
  MCIWnd_Stop(s_mp3.window);
  MCIWnd_Destroy(s_mp3.window);
  s_mp3.window = nullptr;
  s_currentPath[0] = 0;
}

void MP3_PlayNext() {
  // This does nothing while a track window is open, so callers stop the current track first.
  if (SND_IsSoundOff() || !s_mp3.started || s_mp3.window) return;
  // One trailing slash goes, but never the whole of a root folder.
  const u32 len = STR16_Length(s_mp3.folder);
  // Example: "C:/Music/" becomes "C:/Music", while "/" stays as it is.
  if (len > 1 && (s_mp3.folder[len - 1] == u'/' || s_mp3.folder[len - 1] == u'\\')) s_mp3.folder[len - 1] = 0;
  if (s_mp3.count == 0) ReadFolder();
  if (s_mp3.count == 0) {
    s_mp3.playing = 0;
    MP3_Stop();
    MusicBack();
    return;
  }
  // With 7 names left, a draw of 500 picks index 500 % 7 = 3.
  const i32 index = s_mp3.random ? (i32)((u32)RAND_Int(0, 999) % (u32)s_mp3.count) : 0;
  char16_t path[kPathSize];
  STR16_Copy(path, kPathSize, s_mp3.folder);
  if (!IsRoot(s_mp3.folder)) STR16_Append(path, kPathSize, u"/");
  STR16_Append(path, kPathSize, s_mp3.files[index]);
  MP3_Open(path);
  // The played name is removed by shifting the later names down, so each file plays once before
  // the folder is read again.
  for (i32 i = index; i + 1 < s_mp3.count; ++i) STR16_Copy(s_mp3.files[i], MP3_NAME_SIZE, s_mp3.files[i + 1]);
  --s_mp3.count;
}

void MP3_Update() {
  if (SND_IsSoundOff() || !s_mp3.window) return;
  // The volume is on a 0 to 1000 scale. With focus 1 and music volume 0.6 it is 600, and it is 0
  // when muted or unfocused.
  const i32 volume = SND_IsMuted() ? 0 : (i32)(SND_FocusFactor() * SND_MusicVolume() * 1000.0f);
  MCIWnd_SetVolume(s_mp3.window, volume);
  const i32 position = MCIWnd_GetPosition(s_mp3.window);
  if (position == s_mp3.length || g_Keys.lastKey == kSkipKey) {
    MP3_Stop();
    MP3_PlayNext();
  }
}

void MP3_LoadSettingsFile(const char16_t* path) {
  if (SND_IsSoundOff() || !path) return;
  char16_t oldFolder[MP3_FOLDER_SIZE];
  STR16_Copy(oldFolder, MP3_FOLDER_SIZE, s_mp3.folder);
  const u8 oldRandom = s_mp3.random, oldPlaying = s_mp3.playing;
  // Cleared so that only the words in the file set the playing and random flags.
  s_mp3.playing = 0;
  if (!TOK_OpenFile(path, false)) {
    s_mp3.folder[0] = 0;
    s_mp3.random = 1;
    MP3_SaveSettingsFile(path);
    MP3_Restart();
    return;
  }
  s_mp3.random = 0;
  for (;;) {
    char word[TOK_WORD_SIZE];
    const char* w = TOK_Word(word);
    if (!w || !*w) break;
    // Only the first three letters are compared, so "PLAYING" and "RANDOM" match. "END", or any
    // other word, ends the loop.
    if (std::strncmp(w, "PLA", 3) == 0) {
      s_mp3.playing = 1;
    } else if (std::strncmp(w, "RAN", 3) == 0) {
      s_mp3.random = 1;
    } else if (std::strncmp(w, "DIR", 3) == 0) {
      // Without a quoted folder after it the folder stays as it was.
      char16_t folder[TOK_WORD_SIZE];
      if (TOK_QuotedW(folder)) STR16_Copy(s_mp3.folder, MP3_FOLDER_SIZE, folder);
    } else {
      break;
    }
  }
  // The player restarts only when the folder (ignoring case), the order or the playing flag
  // changed.
  if (CompareNoCase(oldFolder, s_mp3.folder) != 0 || oldRandom != s_mp3.random || oldPlaying != s_mp3.playing)
    MP3_Restart();
}

// Writes the words in the order the loader reads them, and the closing END word stops the loader.
void MP3_SaveSettingsFile(const char16_t* path) {
  if (SND_IsSoundOff() || !path) return;
  TOK_Create(path);
  TOK_WriteWord("DIR");
  TOK_WriteQuotedW(s_mp3.folder);
  if (s_mp3.random) TOK_WriteWord("RANDOM");
  if (s_mp3.playing) TOK_WriteWord("PLAYING");
  TOK_WriteWord("END");
  TOK_Close();
}

void MP3_LoadSettings() { MP3_LoadSettingsFile(SettingsPath()); }
void MP3_SaveSettings() { MP3_SaveSettingsFile(SettingsPath()); }
