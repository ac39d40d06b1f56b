// Level texts: the reader and the writer, level start, themes, decals and the
// expert-goal table.
#pragma once
#include "core/types.h"

enum { GRID_MODES = 4, GRID_LEVEL_WORD = 63, GRID_LEVEL_TEXT_MAX = 65536 };

extern const i32 GRID_LevelsPerMode[GRID_MODES];
extern int GRID_ExpertGoals[GRID_MODES][100];

// Reads a level text of `size` bytes (never past them) into the board. What cannot be
// used (an unknown shape type, a shape on no free floor, a number that does not scan)
// is left out and the rest loads. A text past the memory bounds (board size, word
// length, decal count) or without DIM and END is refused: it logs why and leaves an
// empty board; false then.
bool GRID_ParseLevel(const char* text, u32 size);
// Why the last text was refused.
const char* GRID_LevelError();
// The first thing the last text left out, "" when nothing.
const char* GRID_LevelSkipped();
bool GRID_LoadLevel(const char* id);
// The level text of level `id` read into the board with its theme's and decals' textures.
bool GRID_LoadLevelText(const char* id, const char* text, u32 size);
// Writes the board in the level syntax; returns the length, or -1 when it does not fit.
i32 GRID_FormatLevel(char* out, i32 capacity);
// Writes the board to "<data folder>/Levels/<id>.lev" through an atomic write, after
// reading the text back; false when the id, the text or the write was refused.
bool GRID_SaveLevel(const char* id);
// How the last GRID_SaveLevel went: saved, or which step refused it.
enum GridSaveResult : i32 {
  GRID_SAVED = 0,
  GRID_SAVE_BAD_ID,       // not a level id
  GRID_SAVE_BAD_TEXT,     // the text does not fit or does not read back
  GRID_SAVE_PART,         // reads back only in part: a shape off the board or on walls
  GRID_SAVE_WRITE_FAILED  // the file could not be written
};
GridSaveResult GRID_LastSaveResult();
// A level id: 1 to 30 letters, digits, '_' or '-' (it names a file).
bool GRID_IsLevelId(const char* id);
// "<id>.lev", the name of a level's file in GRID_LevelFolder().
void GRID_LevelFileName(const char* id, char16_t* out, u32 capacity);
// The editor's file of a level, with a zero byte after it (freed with MEM_Free); null when
// the id is not a level id, the file is missing, or it does not fit a level text (logged).
u8* GRID_ReadLevelFile(const char* id, u32* size);
// The folder the editor saves levels in (created when missing).
const char16_t* GRID_LevelFolder();
// Starts the level of the play state; false when its level could not be read.
bool GRID_StartLevel(u8 testPlay);
void GRID_EnterLevel();

// What the puzzle asks of the screens above it. The game screen installs these at
// start-up; with none installed (tests of the board alone) play is never paused, no
// best is known and no screen changes.
struct GridScreenHooks {
  void (*showGame)();
  void (*showHowToPlay)();
  // Records a completed level and shows what follows it (the map or the ending).
  void (*levelLeft)(i32 mode, i32 level, i32 moves);
  bool (*inGame)();
  bool (*goalsShown)();
  bool (*paused)();
  void (*pause)();
  // The profile's best for a level, 0 when none.
  i32 (*bestMoves)(i32 mode, i32 level);
};
void GRID_SetScreenHooks(const GridScreenHooks& hooks);
const GridScreenHooks& GRID_ScreenHooks();
void GRID_LoadThemeTextures(const char* id);
void GRID_AssignDecalTextures();
// Builds the level id of a mode and level index ("T01", "E12"...); false for another mode.
bool GRID_LevelId(i32 mode, i32 index, char* out, i32 capacity);
