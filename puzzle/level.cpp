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

// A cursor over a size-bounded block of words.
struct WordReader {
  const char* p;
  const char* end;
  bool tooLong;

  // The next word into `word`; false at the end of the block or on an over-long word.
  bool Next(char* word) {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\f' || *p == '\v')) p++;
    if (p >= end || *p == 0) return false;
    i32 n = 0;
    while (p < end && *p != 0 && !(*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\f' || *p == '\v')) {
      if (n >= GRID_LEVEL_WORD) {
        tooLong = true;
        return false;
      }
      word[n++] = *p++;
    }
    word[n] = 0;
    return true;
  }

  bool Int(i32* v) {
    char w[GRID_LEVEL_WORD + 1];
    if (!Next(w)) return false;
    char* e;
    errno = 0;
    long n = std::strtol(w, &e, 10);
    if (e == w || *e || errno || n < -2147483647L || n > 2147483647L) return false;
    *v = (i32)n;
    return true;
  }

  bool Float(f32* v) {
    char w[GRID_LEVEL_WORD + 1];
    if (!Next(w)) return false;
    char* e;
    *v = std::strtof(w, &e);
    return e != w && *e == 0;
  }
};

char s_error[128];

bool Refuse(const char* why, const char* word) {
  std::snprintf(s_error, sizeof s_error, "%s (%.63s)", why, word);
  LOG_Print("Level refused : %s", s_error);
  return false;
}

bool ParseWords(WordReader& rd) {
  BoardState& b = GRID_Board;
  char w[GRID_LEVEL_WORD + 1];
  CellRecord* remembered = nullptr;
  bool haveDim = false;
  while (rd.Next(w)) {
    if (std::strlen(w) < 3) continue;
    char k[4] = {w[0], w[1], w[2], 0};
    bool builds = !std::strcmp(k, "GRI") || !std::strcmp(k, "CUB") || !std::strcmp(k, "DET");
    if (builds && !haveDim) return Refuse("board keyword before DIM", w);
    if (!std::strcmp(k, "SEE")) {
      if (!rd.Int(&b.seed)) return Refuse("bad number after", w);
    } else if (!std::strcmp(k, "DIM")) {
      i32 n;
      if (!rd.Int(&n)) return Refuse("bad number after", w);
      if (n < 1 || n > 26) return Refuse("board size out of range", w);
      b.width = n;
      b.height = n * 3 / 4;
      GRID_NewLevel();
      haveDim = true;
    } else if (!std::strcmp(k, "DET")) {
      if (b.decalCount >= GRID_MAX_DECALS) return Refuse("too many decals", w);
      DecalRecord d = {};
      if (!rd.Float(&d.x) || !rd.Float(&d.y) || !rd.Float(&d.halfW) || !rd.Float(&d.halfH) || !rd.Int(&d.number) ||
          !rd.Float(&d.r) || !rd.Float(&d.g) || !rd.Float(&d.b) || !rd.Float(&d.a) || !rd.Float(&d.rotation) ||
          !rd.Int(&d.flipped))
        return Refuse("bad decal", w);
      b.decals[b.decalCount++] = d;
    } else if (!std::strcmp(k, "NEE") || !std::strcmp(k, "AVA")) {
      char name[GRID_LEVEL_WORD + 1];
      if (!rd.Next(name)) return Refuse("missing type after", w);
      CubeType& t = GRID_CubeTypes[GRID_TypeByName(name)];
      if (k[0] == 'N') t.need = 1;
      else t.avail = 1;
    } else if (!std::strcmp(k, "GRI")) {
      i32 x, y;
      if (!rd.Int(&x) || !rd.Int(&y)) return Refuse("bad cell", w);
      if (!GRID_OnBoard(x, y)) return Refuse("cell off the board", w);
      b.floor[y * b.width + x] = 0;
    } else if (!std::strcmp(k, "CUB")) {
      char name[GRID_LEVEL_WORD + 1];
      i32 x, y, cw, ch;
      if (!rd.Next(name) || !rd.Int(&x) || !rd.Int(&y) || !rd.Int(&cw) || !rd.Int(&ch)) return Refuse("bad shape", w);
      i32 type = GRID_TypeByName(name);
      if (type == 0) return Refuse("unknown type", name);
      if (!(GRID_CubeTypes[type].flags & CF_RUNE) && (cw < 1 || ch < 1 || cw > b.width || ch > b.height))
        return Refuse("bad shape size", name);
      remembered = GRID_AddCube(x, y, cw, ch, type);
      if (!remembered) return Refuse("shape off the board or overlapping", name);
    } else if (!std::strcmp(k, "CMO")) {
      if (remembered) {
        i32 n;
        if (!rd.Int(&n)) return Refuse("bad number after", w);
        remembered->cmoves = n < -1 ? -1 : n;
      }
      remembered = nullptr;
    } else if (!std::strcmp(k, "GND")) {
      if (!rd.Int(&b.groundUnused) || !rd.Float(&b.groundR) || !rd.Float(&b.groundG) || !rd.Float(&b.groundB))
        return Refuse("bad colour", w);
    } else if (!std::strcmp(k, "SKY")) {
      if (!rd.Int(&b.skyUnusedA) || !rd.Float(&b.skyR) || !rd.Float(&b.skyG) || !rd.Float(&b.skyB) ||
          !rd.Int(&b.skyUnusedB) || !rd.Float(&b.skyUnusedC) || !rd.Float(&b.skyUnusedD))
        return Refuse("bad colour", w);
    } else if (!std::strcmp(k, "TIM")) {
      if (!rd.Int(&b.time)) return Refuse("bad number after", w);
    } else if (!std::strcmp(k, "MOV")) {
      if (!rd.Int(&GRID_Play.expertGoal)) return Refuse("bad number after", w);
    } else if (!std::strcmp(k, "GGM")) {
      i32 dropped;
      if (!rd.Int(&dropped)) return Refuse("bad number after", w);
    } else if (!std::strcmp(k, "END")) {
      return haveDim ? true : Refuse("no DIM", w);
    }
  }
  return Refuse(rd.tooLong ? "word too long" : "no END", "");
}

}  // namespace

const char* GRID_LevelError() { return s_error; }

bool GRID_ParseLevel(const char* text, u32 size) {
  GRID_Play.expertGoal = 0;
  s_error[0] = 0;
  WordReader rd = {text, text + size, false};
  if (!ParseWords(rd)) {
    GRID_NewLevel();
    GRID_Play.expertGoal = 0;
    return false;
  }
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

static void LevelFileName(const char* id, char16_t* out, u32 capacity) {
  char name[48];
  std::snprintf(name, sizeof name, "%s.lev", id);
  STR16_FromUtf8(out, capacity, name);
}

bool GRID_SaveLevel(const char* id) {
  // The id names a file inside the "Levels" folder and nothing else.
  if (!GRID_IsLevelId(id)) {
    LOG_Print("GRID_SaveLevel : refused level name (%s)", id ? id : "");
    return false;
  }
  static char text[GRID_LEVEL_TEXT_MAX];
  i32 n = GRID_FormatLevel(text, sizeof text);
  if (n < 0) return false;
  // Read the text back before it replaces the file: a board the reader refuses is
  // never saved. The board itself is kept as it is.
  static BoardState saved;
  saved = GRID_Board;
  i32 goal = GRID_Play.expertGoal;
  bool readable = GRID_ParseLevel(text, (u32)n);
  GRID_Board = saved;
  GRID_Play.expertGoal = goal;
  if (!readable) {
    LOG_Print("GRID_SaveLevel : %s not saved, the text does not read back (%s)", id, GRID_LevelError());
    return false;
  }
  char16_t name[48];
  LevelFileName(id, name, 48);
  return FILE_WriteAll(GRID_LevelFolder(), name, text, (u32)n);
}

// The editor's saved level in the data folder, when there is one.
static i32 ReadSavedLevel(const char* id, char* buffer, i32 capacity) {
  if (!GRID_IsLevelId(id)) return -1;
  char16_t name[48];
  LevelFileName(id, name, 48);
  u32 size = 0;
  u8* data = FILE_ReadAll(GRID_LevelFolder(), name, &size);
  if (!data) return -1;
  i32 got = -1;
  if (size < (u32)capacity) {
    std::memcpy(buffer, data, size);
    buffer[size] = 0;
    got = (i32)size;
  } else {
    LOG_Print("Level refused : %s is too large", id);
  }
  MEM_Free(data, "ReadSavedLevel");
  return got;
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
  i32 size = GRID_Play.editorFlag ? ReadSavedLevel(id, text, sizeof text) : -1;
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
