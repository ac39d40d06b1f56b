// Player profiles and the profile file.
#include "screens/profile.h"
#include "audio/mp3.h"
#include "audio/sound.h"
#include "core/files.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/registry.h"
#include "core/text16.h"
#include "core/token.h"
#include "graphics/language.h"
#include "platform/files.h"
#include "puzzle/level.h"
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The live records are the first s_count entries. s_current and s_creating point into this table,
// and PLR_Remove shifts entries down, which moves any outside pointer to a later record.
PlayerProfile s_profiles[PLR_MAX_PROFILES];
i32 s_count = 0;
PlayerProfile* s_current = nullptr;
// The record being typed on the creation page. It is neither written to a file nor named in the
// registry while this points at it.
PlayerProfile* s_creating = nullptr;
u8 s_welcome = 0;
// Cleared at the start of each PLR_ReadFile and read by PLR_LoadFolder straight after it.
u8 s_sawName = 0;  // the last file read had a name item
char16_t s_folder[PATH_SIZE];
// The buffer PLR_CurrentName returns; each call overwrites it.
char16_t s_stem[PLR_FILE_NAME_SIZE];

constexpr f32 kEffectsDefault = 0.8f;
constexpr f32 kMusicDefault = 0.6f;
constexpr const char kCurrentPlayer[] = "CurrentPlayer";

bool EndsInPlr(const char16_t* name, u32 length) {
  // Compares the last three units after folding, so "PLR", "Plr" and "xplr" all match.
  return length >= 3 && PLR_FoldCase(name[length - 3]) == u'p' && PLR_FoldCase(name[length - 2]) == u'l' &&
         PLR_FoldCase(name[length - 1]) == u'r';
}

// The name the game gives a profile's file: "<name>.Plr" in any case.
bool EndsWithDotPlr(const char16_t* name, u32 length) {
  // "Ann.Plr" (7 units) passes: unit 3 is '.', and the last three units fold to "plr".
  return length > 4 && name[length - 4] == u'.' && EndsInPlr(name, length);
}

// A listed file is a profile when its name is shorter than 32 units, longer than 4
// and ends in "plr" in any case, whatever comes before.
bool IsProfileFileName(const char16_t* name, u32 length) {
  // "Annplr" (6 units) counts as a profile file even without a dot. "Xplr" (4 units) does not, and
  // neither does any name of 32 or more units.
  return length > 4 && length < PLR_NAME_SIZE && EndsInPlr(name, length);
}

// A temporary file of the atomic writer left behind by a crash: "<name>.Plr.tmpXXXXXX",
// its own pattern and nothing wider, so that no name a player can type is taken for one.
bool IsLeftoverTemp(const char* name) { return PLAT_IsWriteTemp(name); }

// The file name without its ".plr" (or a bare "plr"), cut to a name.
void StemOf(const char16_t* fileName, char16_t* out, u32 cap) {
  u32 length = STR16_Length(fileName);
  // "Ann.Plr" keeps 3 units ("Ann"), "Annplr" keeps 3, and "notes" keeps all 5.
  u32 keep = EndsWithDotPlr(fileName, length) ? length - 4 : EndsInPlr(fileName, length) ? length - 3 : length;
  // Cuts the stem so it and its zero fit in cap units; with cap 32, at most 31 units are kept.
  if (keep + 1 > cap) keep = cap - 1;
  memcpy(out, fileName, keep * sizeof(char16_t));
  out[keep] = 0;
}

void SetDefaults(PlayerProfile* p) {
  // Zeroing leaves fileName empty, so EnsureFileName derives it from the name at the first write.
  memset(p, 0, sizeof *p);
  p->version = 1;
  p->effectsVolume = kEffectsDefault;
  p->musicVolume = kMusicDefault;
}

f32 CheckedVolume(f32 v, f32 fallback) {
  // NaN takes the default, and any other value is clamped to 0..1: 1.7 gives 1.0, -0.2 gives 0.0.
  if (std::isnan(v)) return fallback;
  return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}

// Values from a file are brought into range; best moves also give the completed flags.
void CheckValues(PlayerProfile* p) {
  p->effectsVolume = CheckedVolume(p->effectsVolume, kEffectsDefault);
  p->musicVolume = CheckedVolume(p->musicVolume, kMusicDefault);
  for (i32 m = 0; m < PLR_MODES; m++) {
    // A level outside what the mode offers (GRID_LevelsPerMode) goes back to 0.
    if (p->level[m] < 0 || p->level[m] >= GRID_LevelsPerMode[m]) p->level[m] = 0;
    for (i32 l = 0; l < PLR_LEVELS; l++) {
      if (p->best[m][l] < 0) p->best[m][l] = 0;
      // completed is not kept in the file: it is rebuilt here from best on every read, so a best
      // of 0 loads as not completed.
      p->completed[m][l] = p->best[m][l] > 0 ? 1 : 0;
    }
  }
}

// A profile being created is not named until it is confirmed.
void CurrentToRegistry() {
  if (s_current && s_current != s_creating) REG_SetWString(kCurrentPlayer, s_current->name);
}

// Each name is written to its own file; a new one takes its name (blanks dropped).
void EnsureFileName(PlayerProfile* p) {
  // A name already set is kept even if the profile's name changes, so a record loaded from
  // "bob.plr" keeps writing there. A new "Ann" becomes "Ann.Plr"; 31 units plus ".Plr" fit in
  // PLR_FILE_NAME_SIZE.
  if (p->fileName[0]) return;
  STR16_Copy(p->fileName, PLR_FILE_NAME_SIZE, p->name);
  STR16_Append(p->fileName, PLR_FILE_NAME_SIZE, u".Plr");
}

}  // namespace

char16_t PLR_FoldCase(char16_t c) {
  // The +32 ranges are A..Z, Latin-1 U+00C0..U+00DE without the multiplication sign U+00D7, and
  // Cyrillic U+0410..U+042F. The +80 range maps U+0400..U+040F to U+0450..U+045F, so U+0401 folds
  // to U+0451.
  if (c >= u'A' && c <= u'Z') return (char16_t)(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return (char16_t)(c + 32);
  if (c >= 0x410 && c <= 0x42F) return (char16_t)(c + 32);
  if (c >= 0x400 && c <= 0x40F) return (char16_t)(c + 80);
  return c;
}

bool PLR_SameName(const char16_t* a, const char16_t* b) {
  if (!a || !b) return false;
  // A null on either side never matches. The loop stops at the first zero, so both strings must
  // end together: "Ann" against "ANNA" stops with 'A' still left and gives false.
  for (; *a && *b; ++a, ++b)
    if (PLR_FoldCase(*a) != PLR_FoldCase(*b)) return false;
  return *a == *b;
}

void PLR_TrimName(char16_t* name) {
  u32 length = STR16_Length(name);
  while (length > 0 && name[length - 1] == u' ') name[--length] = 0;
  u32 start = 0;
  while (start < length && name[start] == u' ') ++start;
  if (start) memmove(name, name + start, (length - start + 1) * sizeof(char16_t));
}

bool PLR_NameUsable(const char16_t* name) {
  if (!name || !name[0]) return false;
  if (STR16_Equal(name, u".") || STR16_Equal(name, u"..")) return false;
  for (const char16_t* p = name; *p; ++p)
    if (*p < 0x20 || *p == 0x7F || TXT_NameCharAllowed(*p, false) != *p) return false;
  return true;
}

bool PLR_NameInUse(const char16_t* name, const PlayerProfile* except) {
  // Loaded records are checked first, skipping except (the record being named). Then every ".plr"
  // file in the folder is checked by its stem. A file left unread beyond the first seven still
  // makes its name taken, and with no folder only loaded records count.
  for (i32 i = 0; i < s_count; i++)
    if (&s_profiles[i] != except && PLR_SameName(s_profiles[i].name, name)) return true;
  if (!s_folder[0]) return false;
  std::vector<PLAT_DirEntry> entries;
  PLAT_ListDir(PLAT_ToUtf8(s_folder, true).c_str(), &entries);
  for (const PLAT_DirEntry& e : entries) {
    std::u16string file = PLAT_ToUtf16(e.name.c_str());
    if (!EndsWithDotPlr(file.c_str(), (u32)file.size())) continue;
    file.resize(file.size() - 4);
    if (PLR_SameName(file.c_str(), name)) return true;
  }
  return false;
}

bool PLR_ReadFile(const char16_t* path, PlayerProfile* record) {
  u32 size = 0;
  u8* data = FILE_ReadCapped(path, nullptr, FILE_DATA_READ_LIMIT, &size);
  // An unreadable or missing file leaves the record untouched and returns false.
  if (!data) return false;
  const char* text = (const char*)data;
  // A plain file saved by an editor may start with a byte-order mark.
  if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) text += 3;
  TOK_OpenText(text, false);
  // Undoes the TOK_Scramble applied when the file was written.
  TOK_Unscramble();
  s_sawName = 0;
  char word[TOK_WORD_SIZE];
  char16_t wide[TOK_WORD_SIZE];
  // Each key is matched on its first three letters, so the written "HTIPS", "VOLS", "MUTE" and
  // "PROGRESS" read back as HTI, VOL, MUT and PRO. An unknown word ends the read, and what was
  // read so far is kept.
  while (TOK_Word(word)) {
    if (!strncmp(word, "VER", 3)) {
      record->version = (u32)TOK_Int();
    } else if (!strncmp(word, "PUB", 3)) {
      TOK_Int();
    } else if (!strncmp(word, "NAM", 3)) {
      if (TOK_QuotedW(wide)) {
        STR16_Copy(record->name, PLR_NAME_SIZE, wide);
        if (STR16_Length(wide) >= PLR_NAME_SIZE)
          LOG_Print("PLR_ReadFile : a name of %u units cut to %d in %s", STR16_Length(wide), PLR_NAME_SIZE - 1,
                    PLAT_ToUtf8(path).c_str());
        s_sawName = 1;
      }
    } else if (!strncmp(word, "HTI", 3)) {
      record->HTIPS = TOK_Bool() ? 1 : 0;
    } else if (!strncmp(word, "HUI", 3)) {
      record->HUI = TOK_Bool() ? 1 : 0;
    } else if (!strncmp(word, "VOL", 3)) {
      // Music comes before effects, in the same order PLR_WriteFile writes them.
      record->musicVolume = TOK_Float();
      record->effectsVolume = TOK_Float();
    } else if (!strncmp(word, "MUT", 3)) {
      record->mute = TOK_Bool() ? 1 : 0;
    } else if (!strncmp(word, "PRO", 3)) {
      for (i32 m = 0; m < PLR_MODES; m++) {
        record->level[m] = TOK_Int();
        for (i32 l = 0; l < PLR_LEVELS; l++) record->best[m][l] = TOK_Int();
      }
    } else {
      break;
    }
  }
  TOK_Close();
  MEM_Free(data, "PLR_ReadFile");
  // Runs after a partial read too, so out-of-range values and the completed flags are always put
  // right.
  CheckValues(record);
  return true;
}

bool PLR_WriteFile(PlayerProfile* record) {
  if (!record) record = s_current;
  // A profile being created has no file until the player confirms it.
  if (!record || record == s_creating || !s_folder[0]) return false;
  EnsureFileName(record);
  char16_t path[PATH_SIZE];
  STR16_Copy(path, PATH_SIZE, PATH_Join(s_folder, record->fileName));
  TOK_Create(path);
  TOK_WriteWord("VER");
  TOK_WriteInt((i32)record->version);
  TOK_WriteWord("PUB");
  TOK_WriteInt(0);
  TOK_WriteWord("NAM");
  TOK_WriteQuotedW(record->name);
  TOK_WriteWord("HTIPS");
  TOK_WriteBool(record->HTIPS != 0);
  TOK_WriteWord("HUI");
  TOK_WriteBool(record->HUI != 0);
  TOK_WriteWord("VOLS");
  TOK_WriteFloat(record->musicVolume);
  TOK_WriteFloat(record->effectsVolume);
  TOK_WriteWord("MUTE");
  TOK_WriteBool(record->mute != 0);
  TOK_WriteWord("PROGRESS");
  for (i32 m = 0; m < PLR_MODES; m++) {
    TOK_WriteInt(record->level[m]);
    for (i32 l = 0; l < PLR_LEVELS; l++) TOK_WriteInt(record->best[m][l]);
  }
  // The text is scrambled before closing, and TOK_Close's result is what tells whether the save
  // succeeded.
  TOK_Scramble();
  bool ok = TOK_Close();
  if (!ok) {
    // Four bytes per UTF-16 unit gives the UTF-8 form of the file name enough room.
    char name[PLR_FILE_NAME_SIZE * 4];
    STR16_ToUtf8(name, sizeof name, record->fileName);
    LOG_Print("PLR_WriteFile : Could not save %s", name);
  }
  return ok;
}

void PLR_LoadAll(const char* folder) {
  char16_t name[64];
  STR16_FromUtf8(name, 64, folder);
  char16_t path[PATH_SIZE];
  STR16_Copy(path, PATH_SIZE, PATH_Join(APP_DataDir(), name));
  PLR_LoadFolder(path);
}

void PLR_LoadFolder(const char16_t* path) {
  // The folder is remembered first, because PLR_WriteFile, PLR_NameInUse and PLR_Remove all work
  // relative to it. It is created if it does not exist.
  STR16_Copy(s_folder, PATH_SIZE, path);
  FILE_MakeDir(s_folder, nullptr);
  std::vector<PLAT_DirEntry> entries;
  PLAT_ListDir(PLAT_ToUtf8(s_folder, true).c_str(), &entries);  // sorted without case
  i32 unread = 0;
  for (const PLAT_DirEntry& e : entries) {
    if (e.isDir) continue;
    std::u16string file = PLAT_ToUtf16(e.name.c_str());
    // Leftover temporary files are logged and skipped, never read or deleted.
    if (IsLeftoverTemp(e.name.c_str())) {
      LOG_Print("PLR_LoadAll : Skipping leftover file %s", e.name.c_str());
      continue;
    }
    if (!IsProfileFileName(file.c_str(), (u32)file.size())) continue;
    // Profile files beyond the first seven in listing order are counted and left alone, though
    // PLR_NameInUse still finds their names.
    if (s_count >= PLR_MAX_PROFILES) {  // the rest stay untouched
      unread++;
      continue;
    }
    PlayerProfile* p = &s_profiles[s_count];
    // Zeroed rather than given defaults, so a file with no VOL item loads both volumes as 0.
    memset(p, 0, sizeof *p);
    if (!PLR_ReadFile(PATH_Join(s_folder, file.c_str()), p)) {
      LOG_Print("PLR_LoadAll : Could not read %s", e.name.c_str());
      // An unreadable file is not counted, and the next file reuses the same slot.
      continue;
    }
    // The listed name becomes the file to write back to, whatever name the file holds.
    STR16_Copy(p->fileName, PLR_FILE_NAME_SIZE, file.c_str());
    // No name, or one that could not name a file: the profile takes the file's own name.
    if (!s_sawName) {
      StemOf(p->fileName, p->name, PLR_NAME_SIZE);
      LOG_Print("PLR_LoadAll : %s holds no name; the profile takes the file's name", e.name.c_str());
    } else if (!PLR_NameUsable(p->name)) {
      StemOf(p->fileName, p->name, PLR_NAME_SIZE);
      LOG_Print("PLR_LoadAll : %s holds a name that cannot name a file; the profile takes the file's name", e.name.c_str());
    }
    s_count++;
  }
  if (unread)
    LOG_Print("PLR_LoadAll : %d profile file%s beyond the first %d left unread", unread, unread == 1 ? "" : "s",
              (int)PLR_MAX_PROFILES);
  // Room for 31 units of any script in the stored codes.
  char16_t current[512] = {};
  if (REG_GetWString(kCurrentPlayer, current, sizeof current)) {
    // Cut to 31 units before lookup, as names are cut on reading.
    current[PLR_NAME_SIZE - 1] = 0;
    s_current = PLR_Find(current);
  }
  // With no stored or matching name, the first profile in folder order becomes current and is
  // stored in the registry.
  if (!s_current && s_count > 0) {
    s_current = &s_profiles[0];
    CurrentToRegistry();
  }
  // Has no effect when no profile was loaded, since PLR_ApplySettings needs a current one.
  PLR_ApplySettings();
}

PlayerProfile* PLR_Add() {
  // Returns null when the table is full, and callers must check for it.
  if (s_count >= PLR_MAX_PROFILES) return nullptr;
  PlayerProfile* p = &s_profiles[s_count++];
  SetDefaults(p);
  return p;
}

void PLR_Remove(PlayerProfile* record, bool deleteFile) {
  i32 index = (i32)(record - s_profiles);
  // A pointer outside the live records does nothing.
  if (!record || index < 0 || index >= s_count) return;
  // Deletes both "<stem>.Plr" and the "<stem>.Mp3" kept beside it, so "Ann.Plr" also takes
  // "Ann.Mp3". A record that was never written has no file name and deletes nothing.
  if (deleteFile && record->fileName[0] && s_folder[0]) {
    FILE_Delete(s_folder, record->fileName);
    char16_t mp3[PLR_FILE_NAME_SIZE];
    StemOf(record->fileName, mp3, PLR_FILE_NAME_SIZE);
    STR16_Append(mp3, PLR_FILE_NAME_SIZE, u".Mp3");
    FILE_Delete(s_folder, mp3);
  }
  PlayerProfile* creating = s_creating;
  // No profile is current afterwards; the caller picks one. The pointer to the record being
  // created is kept aside so it can be moved.
  s_current = nullptr;
  s_creating = nullptr;
  // Later records shift down one place, and the freed last slot is zeroed.
  for (i32 i = index; i + 1 < s_count; i++) s_profiles[i] = s_profiles[i + 1];
  s_count--;
  memset(&s_profiles[s_count], 0, sizeof s_profiles[s_count]);
  // The record being created moves with the others.
  if (creating && creating != record) s_creating = creating > record ? creating - 1 : creating;
}

PlayerProfile* PLR_Find(const char16_t* name) {
  // A null name returns the current profile.
  if (!name) return s_current;
  for (i32 i = 0; i < s_count; i++)
    if (PLR_SameName(s_profiles[i].name, name)) return &s_profiles[i];
  return nullptr;
}

bool PLR_HaveProfiles() { return s_count != 0; }
void PLR_RequestWelcome() { s_welcome = 1; }
bool PLR_WelcomeRequested() { return s_welcome != 0; }
void PLR_ClearWelcome() { s_welcome = 0; }
PlayerProfile* PLR_Creating() { return s_creating; }
void PLR_SetCreating(PlayerProfile* record) { s_creating = record; }
i32 PLR_Count() { return s_count; }
PlayerProfile* PLR_Get(i32 index) { return index >= 0 && index < s_count ? &s_profiles[index] : nullptr; }
PlayerProfile* PLR_Current() { return s_current; }

void PLR_SetCurrent(PlayerProfile* record) {
  s_current = record;
  CurrentToRegistry();
}

void PLR_ApplySettings() {
  // Pushes mute and both volumes to the sound module, reloads the MP3 player's settings, and names
  // the profile in the registry.
  if (!s_current) return;
  SND_SetMute(s_current->mute != 0);
  SND_SetEffectsVolume(s_current->effectsVolume);
  SND_SetMusicVolume(s_current->musicVolume);
  MP3_LoadSettings();
  CurrentToRegistry();
}

const char16_t* PLR_FolderPath() { return s_folder[0] ? s_folder : nullptr; }

const char16_t* PLR_CurrentName() {
  // Returns null for the record being created or before any folder is loaded. Otherwise it may
  // assign a file name before the first write; "Ann.Plr" gives "Ann".
  if (!s_current || s_current == s_creating || !s_folder[0]) return nullptr;
  EnsureFileName(s_current);
  StemOf(s_current->fileName, s_stem, PLR_FILE_NAME_SIZE);
  return s_stem;
}

bool PLR_IsCompleted(const PlayerProfile* record, i32 mode, i32 level) {
  if (!record || mode < 0 || mode >= PLR_MODES || level < 0 || level >= PLR_LEVELS) return false;
  return record->completed[mode][level] != 0;
}

bool PLR_RecordCompletion(PlayerProfile* record, i32 mode, i32 level, i32 moves) {
  if (!record || mode < 0 || mode >= PLR_MODES || level < 0 || level >= PLR_LEVELS) return false;
  // A negative count is stored as 0.
  if (moves < 0) moves = 0;
  bool first = !record->completed[mode][level];
  // The first completion always stores its moves, and later ones only improve on them: with a best
  // of 12, a run of 9 stores 9 and a run of 15 keeps 12.
  if (first || moves < record->best[mode][level]) record->best[mode][level] = moves;
  record->completed[mode][level] = 1;
  return first;
}

i32 PLR_CompletedCount(const PlayerProfile* record) {
  if (!record) return 0;
  i32 count = 0;
  for (i32 m = 0; m < PLR_MODES; m++)
    for (i32 l = 0; l < GRID_LevelsPerMode[m] && l < PLR_LEVELS; l++) count += record->completed[m][l];
  return count;
}

void PLR_ResetAll() {
  memset(s_profiles, 0, sizeof s_profiles);
  s_count = 0;
  s_current = s_creating = nullptr;
  s_welcome = 0;
  // With the folder cleared, writes and folder checks do nothing until the next load.
  s_folder[0] = 0;
}
