#include "puzzle/level.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "puzzle/board.h"
#include "puzzle/complete.h"
#include "core/archive.h"
#include "core/files.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/text16.h"
#include "puzzle/events.h"
#include "puzzle/grid.h"
#include "puzzle/view_hud.h"
#include "puzzle/undo.h"

const i32 GRID_LevelsPerMode[GRID_MODES] = {10, 40, 50, 60};

#include "puzzle/Goals"

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// A cursor over a size-bounded block of text, read as the C scan formats read it: "%s"
// a word, "%d" a decimal integer, "%f" a decimal number. A number scans from the front
// of what stands there ("12abc" gives 12 and leaves "abc" to be read as a word); one
// that does not scan at all is left where it is.
struct Scanner {
  const char* p;
  const char* end;
  bool tooLong;

  void SkipBlanks() {
    while (p < end && Blank(*p)) p++;
  }

  // The next word into `word`; false at the end of the block or on an over-long word.
  bool Word(char* word) {
    SkipBlanks();
    if (p >= end || *p == 0) return false;
    i32 n = 0;
    while (p < end && *p != 0 && !Blank(*p)) {
      if (n >= GRID_LEVEL_WORD) {
        tooLong = true;
        return false;
      }
      word[n++] = *p++;
    }
    word[n] = 0;
    return true;
  }

  // Out-of-range values stop at the ends of the i32 range.
  bool Int(i32* v) {
    SkipBlanks();
    const char* q = p;
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-')) negative = *q++ == '-';
    if (q >= end || *q < '0' || *q > '9') return false;
    i64 n = 0;
    for (; q < end && *q >= '0' && *q <= '9'; q++)
      if (n <= 2147483648LL) n = n * 10 + (*q - '0');
    if (negative) n = -n;
    *v = n < -2147483647LL - 1 ? -2147483647 - 1 : n > 2147483647LL ? 2147483647 : (i32)n;
    p = q;
    return true;
  }

  bool Float(f32* v) {
    SkipBlanks();
    // strtof on a bounded copy: the block need not end in a zero byte.
    char copy[GRID_LEVEL_WORD + 1];
    i32 n = 0;
    while (n < GRID_LEVEL_WORD && p + n < end && p[n] != 0 && !Blank(p[n])) {
      copy[n] = p[n];
      n++;
    }
    copy[n] = 0;
    char* e;
    f32 f = std::strtof(copy, &e);
    if (e == copy) return false;
    p += e - copy;
    *v = f;
    return true;
  }
};

char s_error[128];
char s_skipped[128];
i32 s_skipCount = 0;

bool Refuse(const char* why, const char* word) {
  std::snprintf(s_error, sizeof s_error, "%s (%.63s)", why, word);
  LOG_Print("Level refused : %s", s_error);
  return false;
}

// What the reader could not use is left out and the rest loads; the first is kept.
void Skip(const char* what, const char* word) {
  if (s_skipCount++ == 0) std::snprintf(s_skipped, sizeof s_skipped, "%s (%.63s)", what, word);
}

// A shape goes only on free floor inside the board; the bounds are tested before the
// board is asked, so no sum of a position and a size can overflow.
CellRecord* PlaceCube(const char* name, i32 x, i32 y, i32 w, i32 h) {
  const BoardState& b = GRID_Board;
  i32 type = GRID_TypeByName(name);
  if (type == 0) {
    Skip("unknown type", name);
    return nullptr;
  }
  const bool rune = (GRID_CubeTypes[type].flags & CF_RUNE) != 0;
  const i32 sw = rune ? 1 : w, sh = rune ? 1 : h;
  CellRecord* leader = nullptr;
  if (sw >= 1 && sh >= 1 && x >= 0 && y >= 0 && x <= b.width - sw && y <= b.height - sh)
    leader = GRID_AddCube(x, y, w, h, type);
  if (!leader) Skip("shape off the board or not on free floor", name);
  return leader;
}

bool ParseWords(Scanner& rd) {
  BoardState& b = GRID_Board;
  char w[GRID_LEVEL_WORD + 1];
  CellRecord* remembered = nullptr;
  bool haveDim = false;
  while (rd.Word(w)) {
    if (std::strlen(w) < 3) continue;
    char k[4] = {w[0], w[1], w[2], 0};
    if (!std::strcmp(k, "SEE")) {
      rd.Int(&b.seed);
    } else if (!std::strcmp(k, "DIM")) {
      i32 n;
      if (!rd.Int(&n)) {
        Skip("no number after", w);
        continue;
      }
      if (n < 1 || n > 26) return Refuse("board size out of range", w);
      b.width = n;
      b.height = n * 3 / 4;
      GRID_NewLevel();
      remembered = nullptr;
      haveDim = true;
    } else if (!std::strcmp(k, "DET")) {
      DecalRecord d = {};
      bool read = rd.Float(&d.x) && rd.Float(&d.y) && rd.Float(&d.halfW) && rd.Float(&d.halfH) && rd.Int(&d.number) &&
                  rd.Float(&d.r) && rd.Float(&d.g) && rd.Float(&d.b) && rd.Float(&d.a) && rd.Float(&d.rotation) &&
                  rd.Int(&d.flipped);
      if (!haveDim) {
        Skip("board keyword before DIM", w);
      } else if (!read) {
        Skip("bad decal", w);
      } else {
        if (b.decalCount >= GRID_MAX_DECALS) return Refuse("too many decals", w);
        b.decals[b.decalCount++] = d;
      }
    } else if (!std::strcmp(k, "NEE") || !std::strcmp(k, "AVA")) {
      char name[GRID_LEVEL_WORD + 1];
      if (!rd.Word(name)) break;
      CubeType& t = GRID_CubeTypes[GRID_TypeByName(name)];
      if (k[0] == 'N') t.need = 1;
      else t.avail = 1;
    } else if (!std::strcmp(k, "GRI")) {
      i32 x, y;
      bool read = rd.Int(&x) && rd.Int(&y);
      if (!haveDim) Skip("board keyword before DIM", w);
      else if (!read || !GRID_OnBoard(x, y)) Skip("cell off the board", w);
      else b.floor[y * b.width + x] = 0;
    } else if (!std::strcmp(k, "CUB")) {
      char name[GRID_LEVEL_WORD + 1];
      i32 x, y, cw, ch;
      if (!rd.Word(name)) break;
      bool read = rd.Int(&x) && rd.Int(&y) && rd.Int(&cw) && rd.Int(&ch);
      remembered = nullptr;
      if (!haveDim) Skip("board keyword before DIM", w);
      else if (!read) Skip("bad shape", name);
      else remembered = PlaceCube(name, x, y, cw, ch);
    } else if (!std::strcmp(k, "CMO")) {
      if (remembered) {
        i32 n;
        if (rd.Int(&n)) remembered->cmoves = n < -1 ? -1 : n;
      }
      remembered = nullptr;
    } else if (!std::strcmp(k, "GND")) {
      (void)(rd.Int(&b.groundUnused) && rd.Float(&b.groundR) && rd.Float(&b.groundG) && rd.Float(&b.groundB));
    } else if (!std::strcmp(k, "SKY")) {
      (void)(rd.Int(&b.skyUnusedA) && rd.Float(&b.skyR) && rd.Float(&b.skyG) && rd.Float(&b.skyB) && rd.Int(&b.skyUnusedB) &&
          rd.Float(&b.skyUnusedC) && rd.Float(&b.skyUnusedD));
    } else if (!std::strcmp(k, "TIM")) {
      rd.Int(&b.time);
    } else if (!std::strcmp(k, "MOV")) {
      rd.Int(&GRID_Play.expertGoal);
    } else if (!std::strcmp(k, "GGM")) {
      i32 dropped;
      rd.Int(&dropped);
    } else if (!std::strcmp(k, "END")) {
      // A text that never set the board would leave the last level's board in play.
      return haveDim ? true : Refuse("no DIM", w);
    }
  }
  return Refuse(rd.tooLong ? "word too long" : "no END", "");
}

}  // namespace

const char* GRID_LevelError() { return s_error; }
const char* GRID_LevelSkipped() { return s_skipped; }

bool GRID_ParseLevel(const char* text, u32 size) {
  GRID_Play.expertGoal = 0;
  s_error[0] = 0;
  s_skipped[0] = 0;
  s_skipCount = 0;
  Scanner rd = {text, text + size, false};
  if (!ParseWords(rd)) {
    GRID_NewLevel();
    GRID_Play.expertGoal = 0;
    return false;
  }
  if (s_skipCount)
    LOG_Print("Level : %d item%s left out, the first: %s", s_skipCount, s_skipCount == 1 ? "" : "s", s_skipped);
  PEV_FloorChanged();
  return true;
}

bool GRID_LevelId(i32 mode, i32 index, char* out, i32 capacity) {
  static const char kLetters[GRID_MODES] = {'T', 'E', 'N', 'H'};
  if (mode < 0 || mode >= GRID_MODES) return false;
  std::snprintf(out, capacity, "%c%02d", kLetters[mode], index + 1);
  return true;
}

void GRID_LoadThemeTextures(const char* id) {
  int n;
  if (!id || !id[0] || std::sscanf(id + 1, "%d", &n) != 1) return;
  i32 theme = ((n % 5) + 5) % 5 + 1;
  char name[32];
  std::snprintf(name, sizeof name, "TEX_FLOOR%02d", theme);
  PEV_Texture(15, name);
  std::snprintf(name, sizeof name, "TEX_SURROUND%02d", theme);
  PEV_Texture(17, name);
  PEV_Texture(16, "TEX_GRID01");
  GRID_Board.theme = theme;
  std::snprintf(name, sizeof name, "TEX_ATMOSPHERE%02d", theme);
  PEV_Texture(18, name);
}

void GRID_AssignDecalTextures() {
  BoardState& b = GRID_Board;
  i32 next = 19;
  for (i32 i = 0; i < b.decalCount; i++) {
    DecalRecord& d = b.decals[i];
    d.slot = 0;
    bool shared = false;
    for (i32 j = 0; j < i && !shared; j++) {
      if (b.decals[j].number == d.number && b.decals[j].slot) {
        d.slot = b.decals[j].slot;
        shared = true;
      }
    }
    if (shared) continue;
    if (next > 21) {
      // No fourth decal slot: this decal shows no picture.
      LOG_Fatal("TOO MANY DECAL TEXTURES");
      continue;
    }
    char name[32];
    std::snprintf(name, sizeof name, "TEX_D_DECAL%02lld", (long long)d.number + 1);
    PEV_Texture(next, name);
    d.slot = next++;
  }
}

namespace {

struct Out {
  char* p;
  i32 cap, len;
  bool ok;
  void Put(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
};

void Out::Put(const char* fmt, ...) {
  if (!ok) return;
  va_list ap;
  va_start(ap, fmt);
  i32 n = std::vsnprintf(p + len, cap - len, fmt, ap);
  va_end(ap);
  if (n < 0 || n >= cap - len) {
    ok = false;
    return;
  }
  len += n;
}

}  // namespace

i32 GRID_FormatLevel(char* out, i32 capacity) {
  if (capacity <= 0) return -1;
  const BoardState& b = GRID_Board;
  Out o = {out, capacity, 0, true};
  out[0] = 0;
  o.Put("SEED %d\n", b.seed);
  o.Put("DIM %d\n", b.width);
  for (i32 i = 0; i < b.decalCount; i++) {
    const DecalRecord& d = b.decals[i];
    o.Put("DETAIL %f %f %f %f %d %f %f %f %f %f %d\n", d.x, d.y, d.halfW, d.halfH, d.number, d.r, d.g, d.b, d.a,
          d.rotation, d.flipped);
  }
  for (i32 t = CT_RED; t <= CT_PURPLE; t++) {
    if (GRID_CubeTypes[t].need) o.Put("NEED %s\n", GRID_CubeTypes[t].name);
    if (GRID_CubeTypes[t].avail) o.Put("AVAIL %s\n", GRID_CubeTypes[t].name);
  }
  for (i32 x = 0; x < b.width; x++)
    for (i32 y = 0; y < b.height; y++)
      if (!b.floor[y * b.width + x]) o.Put("GRID %d %d\n", x, y);
  for (i32 i = 0; i < b.poolEnd; i++) {
    const CellRecord& r = b.records[i];
    if (r.type == 0 || (r.leader != i && r.leader != GRID_NONE)) continue;
    o.Put("CUBE %s %d %d %d %d\n", GRID_CubeTypes[r.type].name, r.x, r.y, r.w, r.h);
    if (r.cmoves != 0) o.Put("CMOVES %d\n", r.cmoves);
  }
  o.Put("GND %d %f %f %f\n", b.groundUnused, b.groundR, b.groundG, b.groundB);
  o.Put("SKY %d %f %f %f %d %f %f\n", b.skyUnusedA, b.skyR, b.skyG, b.skyB, b.skyUnusedB, b.skyUnusedC, b.skyUnusedD);
  o.Put("TIME %d\n", b.time);
  o.Put("MOVES %d\n", GRID_Play.expertGoal);
  o.Put("END\n");
  return o.ok ? o.len : -1;
}

bool GRID_IsLevelId(const char* id) {
  if (!id || !id[0]) return false;
  i32 n = 0;
  for (const char* c = id; *c; c++, n++) {
    bool ok = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '_' || *c == '-';
    if (!ok || n >= 30) return false;
  }
  return true;
}

const char16_t* GRID_LevelFolder() {
  static char16_t folder[PATH_SIZE];
  const char16_t* data = APP_DataDir();
  if (data && data[0]) {
    FILE_MakeDir(data, u"Levels");
    STR16_Copy(folder, PATH_SIZE, PATH_Join(data, u"Levels"));
  } else {
    STR16_Copy(folder, PATH_SIZE, u"Levels");
  }
  return folder;
}

void GRID_LevelFileName(const char* id, char16_t* out, u32 capacity) {
  char name[48];
  std::snprintf(name, sizeof name, "%s.lev", id);
  STR16_FromUtf8(out, capacity, name);
}

static GridSaveResult s_LastSave = GRID_SAVED;

GridSaveResult GRID_LastSaveResult() { return s_LastSave; }

bool GRID_SaveLevel(const char* id) {
  // The id names a file inside the "Levels" folder and nothing else.
  if (!GRID_IsLevelId(id)) {
    LOG_Print("GRID_SaveLevel : refused level name (%s)", id ? id : "");
    s_LastSave = GRID_SAVE_BAD_ID;
    return false;
  }
  static char text[GRID_LEVEL_TEXT_MAX];
  i32 n = GRID_FormatLevel(text, sizeof text);
  if (n < 0) {
    s_LastSave = GRID_SAVE_BAD_TEXT;
    return false;
  }
  // Read the text back before it replaces the file: a board the reader refuses, or
  // would read only in part (a shape off the board or on walls), is never saved, so no
  // shape is lost through the file. The board itself is kept as it is.
  static BoardState saved;
  saved = GRID_Board;
  i32 goal = GRID_Play.expertGoal;
  bool readable = GRID_ParseLevel(text, (u32)n);
  const bool whole = GRID_LevelSkipped()[0] == 0;
  GRID_Board = saved;
  GRID_Play.expertGoal = goal;
  if (!readable) {
    LOG_Print("GRID_SaveLevel : %s not saved, the text does not read back (%s)", id, GRID_LevelError());
    s_LastSave = GRID_SAVE_BAD_TEXT;
    return false;
  }
  if (!whole) {
    LOG_Print("GRID_SaveLevel : %s not saved, the text reads back only in part (left out: %s)", id,
              GRID_LevelSkipped());
    s_LastSave = GRID_SAVE_PART;
    return false;
  }
  char16_t name[48];
  GRID_LevelFileName(id, name, 48);
  const bool written = FILE_WriteAll(GRID_LevelFolder(), name, text, (u32)n);
  s_LastSave = written ? GRID_SAVED : GRID_SAVE_WRITE_FAILED;
  return written;
}

u8* GRID_ReadLevelFile(const char* id, u32* size) {
  if (!GRID_IsLevelId(id)) return nullptr;
  char16_t name[48];
  GRID_LevelFileName(id, name, 48);
  // One byte more than a level text holds is enough to refuse it.
  u8* data = FILE_ReadCapped(GRID_LevelFolder(), name, GRID_LEVEL_TEXT_MAX, size);
  if (!data || *size < GRID_LEVEL_TEXT_MAX) return data;
  LOG_Print("Level refused : %s is too large", id);
  MEM_Free(data, "GRID_ReadLevelFile");
  return nullptr;
}

// The editor's saved level in the data folder, when there is one.
static i32 ReadSavedLevel(const char* id, char* buffer) {
  u32 size = 0;
  u8* data = GRID_ReadLevelFile(id, &size);
  if (!data) return -1;
  std::memcpy(buffer, data, size);
  buffer[size] = 0;
  MEM_Free(data, "ReadSavedLevel");
  return (i32)size;
}

// Reads the content's block, at most its size and never more than the buffer holds.
static i32 ReadContent(const char* cid, char* buffer, i32 capacity) {
  FILE* f = LMO_OpenCID(cid, "rb");
  if (!f) return -1;
  u32 size = g_Content.size;
  if (size >= (u32)capacity) {
    std::fclose(f);
    LOG_Print("Level refused : %s is too large", cid);
    return -1;
  }
  size_t got = std::fread(buffer, 1, size, f);
  std::fclose(f);
  buffer[got] = 0;
  return (i32)got;
}

bool GRID_LoadLevel(const char* id) {
  GRID_Play.expertGoal = 0;
  char cid[72];
  std::snprintf(cid, sizeof cid, "LEV_%s", id ? id : "");
  static char text[GRID_LEVEL_TEXT_MAX];
  // While editing, the editor's own saves (test play, restart) come first: the archive
  // never has them.
  i32 size = GRID_Play.editorFlag ? ReadSavedLevel(id, text) : -1;
  if (size < 0) size = ReadContent(cid, text, sizeof text);
  return size >= 0 && GRID_LoadLevelText(id, text, (u32)size);
}

bool GRID_LoadLevelText(const char* id, const char* text, u32 size) {
  if (!GRID_ParseLevel(text, size)) return false;
  GRID_LoadThemeTextures(id);
  GRID_AssignDecalTextures();
  return true;
}

bool GRID_StartLevel(u8 testPlay) {
  PlayState& p = GRID_Play;
  p.infoPageName[0] = 0;
  p.infoPageAlpha = 0;
  bool loaded = true;
  if (!testPlay) {
    if (!p.editorFlag) {
      GRID_LevelId(p.mode, p.levelIndex, p.levelName, sizeof p.levelName);
      if (p.mode == 0) std::snprintf(p.infoPageName, sizeof p.infoPageName, "PAG_TUT%02d", p.levelIndex + 1);
    }
    loaded = GRID_LoadLevel(p.levelName);
    if (!loaded) {
      // Never play on a leftover board: an empty one that cannot complete.
      LOG_Print("GRID_StartLevel : could not start level %s", p.levelName);
      GRID_NewLevel();
    }
    p.levelLoaded = loaded;
  }
  p.testPlay = testPlay;
  GRID_ResetPlay();
  GRID_State.petrify = 0;
  if (const GridView* v = GRID_GetView())
    if (v->levelStart) v->levelStart();
  UNDO_Clear();
  p.complete = 0;
  p.leave = 0;
  GRID_Complete.nextColour = CT_RED;
  p.elapsedTime = 0;
  p.lightFade = 0;
  return loaded;
}

namespace {
GridScreenHooks g_ScreenHooks = {};
}

void GRID_SetScreenHooks(const GridScreenHooks& hooks) { g_ScreenHooks = hooks; }
const GridScreenHooks& GRID_ScreenHooks() { return g_ScreenHooks; }

void GRID_EnterLevel() {
  GRID_Play.elapsedTime = 0;
  if (g_ScreenHooks.showGame) g_ScreenHooks.showGame();
  HUD_Reset();
  GRID_StartLevel(0);
}
