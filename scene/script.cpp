// The script engine. Texts are NUL-terminated; every reader stops at the NUL, every
// copy is cut to its buffer and numbers saturate, so any text is safe to run.
#include "scene/script.h"

#include <cfloat>
#include <cstring>
#include <strings.h>

#include "core/log.h"
#include "core/random.h"
#include "core/timing.h"
#include "scene/commands.h"
#include "scene/object.h"
#include "scene/level.h"
#include "scene/puppet.h"

ScriptArgs g_ScriptArgs;
ScriptRoutine* g_CurrentRoutine = nullptr;
// Each timer gains the frame's game seconds in every SCRIPT_Update; nothing in this file sets them
// back.
f32 g_ScriptTimers[10];

namespace {

// Record 0 belongs to SCRIPT_RunNow alone: allocation, the per-frame pass, the kill loops and
// SCRIPT_RoutineRunning all start at index 1.
ScriptRoutine s_Pool[SCRIPT_ROUTINES];
// The record the latest SCRIPT_AllocRoutine returned; every allocation or start attempt clears it
// first, so it is null after one that failed.
ScriptRoutine* s_Last = nullptr;
ScriptEvent s_Events[SCRIPT_EVENTS];
i32 s_EventCount = 0;
ScriptTag s_Tags[SCRIPT_TAGS];
i32 s_TagCount = 0;
// The word SCRIPT_Command read last; a failed lookup overwrites it with the following word, so the
// unknown word is copied out before that.
char s_CommandWord[SCRIPT_COMMAND_SIZE];
// Set by SCRIPT_Lookup; s_Row is only meaningful while s_Found is true.
const ScriptCommand* s_Row = nullptr;
bool s_Found = false;
// Where reading resumes after the running handler: SCRIPT_Command sets it to the end of the
// arguments, the handler may move it, and the command returns it.
const char* s_Next = nullptr;
// Handler-set flags that stop the statement loop; cleared at the start of each RunStatements.
bool s_Pause = false, s_End = false;
// For each letter A..Z, the command-table row where lookup starts scanning; 0 means row 0, so a
// letter with no rows scans the whole table.
i32 s_FirstRow[26];
// A guard against texts that never pause: statements one step may run.
constexpr i32 kMaxStatements = 10000;

// Characters stepped over between tokens; ')' is left to Skip's passClose choice, so argument
// readers can stop at a closing bracket.
bool IsSeparator(char c) {
  return c == ' ' || c == ',' || c == '(' || c == '\t' || c == '\n' || c == '\r' || c == '[' || c == ']';
}
// Characters that end a word or number: besides blanks, ')' ends an argument and '/' or ';' start
// a comment, so "5;x" reads as 5.
bool IsTerminator(char c) {
  return c == 0 || c == ' ' || c == ',' || c == '(' || c == ')' || c == '\t' || c == '\n' || c == '[' ||
         c == ']' || c == '/' || c == ';' || c == '\r';
}
bool IsLineEnd(char c) { return c == 0 || c == '\n' || c == '\r'; }

// A comment runs to the line end; a '\r' is consumed here, and a '\n' is left for Skip to pass as
// a separator.
const char* SkipComment(const char* p) {
  while (*p && *p != '\r' && *p != '\n') ++p;
  if (*p == '\r') ++p;
  return p;
}
// Skips "[label]" up to and past ']'; an unclosed label stops on the NUL.
const char* SkipLabel(const char* p) {
  while (*p && *p != ']') ++p;
  return *p ? p + 1 : p;
}

// Steps over blanks, labels and comments. With passClose false it stops on ')' so readers see the
// end of an argument list, e.g. "  [top] ;note\n x" stops on 'x', and "  )" stops on ')'.
const char* Skip(const char* p, bool passClose) {
  if (!p) return p;
  for (;;) {
    char c = *p;
    if (c == 0) return p;
    if (c == '[') {
      p = SkipLabel(p);
    } else if (IsSeparator(c) || (passClose && c == ')')) {
      ++p;
    } else if (c == '/' || c == ';') {
      p = SkipComment(p);
    } else {
      return p;
    }
  }
}

// Clears only the fields that mark the record free; the rest stays until SCRIPT_AllocRoutine
// zeroes the record.
void FreeRecord(ScriptRoutine* r) {
  r->owner = nullptr;
  r->active = 0;
  r->caller = nullptr;
  // A routine waiting on this record must not be woken by whoever takes it next.
  for (ScriptRoutine& other : s_Pool)
    if (other.caller == r) other.caller = nullptr;
}

// Wakes the caller only while it is still in SCRIPT_WAIT_CALL, then frees this record.
void EndRecord(ScriptRoutine* r) {
  if (r->caller && r->caller->state == SCRIPT_WAIT_CALL) r->caller->state = SCRIPT_RUNNING;
  FreeRecord(r);
}

// Copies at most size - 1 characters and always terminates; with size 32 a 40-character name keeps
// its first 31.
void CopyCut(char* out, i32 size, const char* in) {
  const size_t n = strnlen(in, (size_t)size - 1);
  std::memcpy(out, in, n);
  out[n] = 0;
}

i32 Saturate(i64 v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : (i32)v; }

// Runs statements from the saved position until a handler pauses or ends, the text runs out, or
// the outermost block closes. Braces only count depth: "{ A B }" goes 1 then 0 and ends the
// record, and a '}' at depth 0 ends it too.
void RunStatements(ScriptRoutine* r) {
  s_Pause = s_End = false;
  const char* p = r->position;
  for (i32 n = 0; !s_Pause && !s_End; ++n) {
    // Reaching the cap ends the record rather than leaving it to loop again next frame.
    if (n >= kMaxStatements) {
      s_End = true;
      break;
    }
    p = SCRIPT_SkipBlanks(p);
    if (!p || *p == 0) {
      s_End = true;
    } else if (*p == '{') {
      ++r->depth;
      ++p;
    } else if (*p == '}') {
      ++p;
      if (--r->depth <= 0) s_End = true;
    } else {
      const char* before = p;
      p = SCRIPT_Command(p);
      // The record is already free, so neither its position nor its end is written back.
      if (!r->active) return;  // the handler ended this record (ROU SO of its own name)
      if (p == before) ++p;    // never stand still on a character
    }
  }
  // Saved so the next step resumes right after the command that paused.
  r->position = p;
  if (s_End) EndRecord(r);
}

// Moves each of R, G and B toward its target by the step's magnitude, landing exactly on it: 100
// toward 110 with step 4 goes 104, 108, 110. The wait ends when all three match; a missing object
// ends it at once.
void FadeColour(ScriptRoutine* r, SceneObject* o) {
  if (!o) {
    r->state = SCRIPT_RUNNING;
    return;
  }
  // Widened to 64 bits so negating the smallest i32 step cannot overflow.
  const i64 step = r->colourStep < 0 ? -(i64)r->colourStep : r->colourStep;
  bool done = true;
  for (i32 k = 0; k < 3; ++k) {
    const i64 target = r->colourTarget[k];
    i64 v = o->colour[2 - k];  // colour is B, G, R; targets are R, G, B
    if (v < target) v = v + step > target ? target : v + step;
    else if (v > target) v = v - step < target ? target : v - step;
    o->colour[2 - k] = (u8)v;
    if (v != target) done = false;
  }
  if (done) r->state = SCRIPT_RUNNING;
}

void FadeScale(ScriptRoutine* r, SceneObject* o) {
  if (!o) {
    r->state = SCRIPT_RUNNING;
    return;
  }
  f32& x = o->transform.scale.x;
  const f32 step = r->scaleStep < 0 ? -r->scaleStep : r->scaleStep;
  if (step == 0.0f) {
    x = r->scaleTarget;  // no rate: snap to the target
  } else if (x < r->scaleTarget) {
    x += step;
    if (x >= r->scaleTarget) x = r->scaleTarget;
  } else {
    x -= step;
    if (x <= r->scaleTarget) x = r->scaleTarget;
  }
  // Exact comparison holds because every overshoot above assigns the target itself.
  if (x == r->scaleTarget) r->state = SCRIPT_RUNNING;
  o->transform.scale.y = o->transform.scale.z = x;
  OBJ_Touch(o);
}

}  // namespace

// ---- Readers ------------------------------------------------------------------------

const char* SCRIPT_SkipBlanks(const char* p) { return Skip(p, true); }
// Unlike SCRIPT_SkipBlanks, keeps a ')' so argument readers stop at the end of their list.
const char* SCRIPT_SkipSeparators(const char* p) { return Skip(p, false); }

// Copies one token up to a terminator. In nested mode bracketed groups stay whole, so "f(a, b) x"
// gives "f(a, b)", and a line end stops it even inside brackets. A leading ')' gives an empty word
// without moving.
const char* SCRIPT_ReadWord(const char* p, char* out, i32 size, bool nested) {
  p = SCRIPT_SkipSeparators(p);
  i32 n = 0, level = 0;
  if (p && *p != ')') {
    for (;;) {
      char c = *p;
      if (c == 0 || (nested && (c == '\n' || c == '\r'))) break;
      if (nested && c == '(') {
        ++level;
      } else if (nested && c == ')' && level > 0) {
        --level;
      } else if (IsTerminator(c) && (!nested || level == 0)) {
        break;
      }
      // Characters past the buffer are still consumed, so the returned position is the word's true
      // end.
      if (n < size - 1) out[n++] = c;
      ++p;
    }
  }
  out[n] = 0;
  return p;
}

// Reads a 'quoted' text, where a quote followed by a lowercase letter is kept as an apostrophe:
// 'it's on' gives "it's on". Unquoted text reads as a word. An unclosed or overlong text ends with
// "ERROR IN STRING" and returns where it stopped.
const char* SCRIPT_ReadString(const char* p, char* out, i32 size) {
  p = SCRIPT_SkipSeparators(p);
  if (!p || *p == ')') {
    out[0] = 0;
    return p;
  }
  if (*p != '\'') return SCRIPT_ReadWord(p, out, size, false);
  ++p;
  static const char kError[] = "ERROR IN STRING";
  // Leaves room for the marker and its NUL: with size 2048 the text stops at 2032 characters,
  // though the 2002 limit below comes first.
  const i32 room = size - 1 - (i32)sizeof kError + 1;
  i32 n = 0;
  for (;;) {
    char c = *p;
    if (c == '\'' && !(p[1] >= 'a' && p[1] <= 'z')) {
      out[n] = 0;
      return p + 1;
    }
    if (c == 0 || n >= 2002 || n >= room) {
      out[n] = 0;
      std::strcat(out, kError);
      return p;
    }
    out[n++] = c;
    ++p;
  }
}

// A missing argument gives '*', the same default SCRIPT_ResetSlot uses for character slots.
const char* SCRIPT_ReadChar(const char* p, char* out) {
  p = SCRIPT_SkipSeparators(p);
  if (!p || *p == ')' || *p == 0) {
    *out = '*';
    return p;
  }
  *out = *p;
  return p + 1;
}

namespace {
// The R(a,b) form of a number: its two bounds.
const char* ReadRandomBounds(const char* p, i32* a, i32* b) {
  // Skips "R(", reads both bounds, then steps over one more character, normally the closing ')'.
  p = SCRIPT_ReadInt(p + 2, a);
  p = SCRIPT_ReadInt(p, b);
  p = SCRIPT_SkipSeparators(p);
  return *p ? p + 1 : p;
}
}  // namespace

// Reads a decimal with an optional '-', or R(a,b) as a plus RAND_Int(0, b). Any other character in
// the token sets the value to 1 and drops the sign, and later digits still append: "ON" gives 1
// and "a2" gives 12.
const char* SCRIPT_ReadInt(const char* p, i32* out) {
  p = SCRIPT_SkipSeparators(p);
  *out = 0;
  if (!p || *p == ')') return p;
  if (p[0] == 'R' && p[1] == '(') {
    i32 a, b;
    p = ReadRandomBounds(p, &a, &b);
    *out = Saturate((i64)a + RAND_Int(0, b));
    return p;
  }
  bool negative = false;
  if (*p == '-') negative = true, ++p;
  i64 v = 0;
  for (; !IsTerminator(*p); ++p) {
    if (*p >= '0' && *p <= '9') {
      v = v * 10 + (*p - '0');
      // Capping at 2^31 keeps "-2147483648" exact, while Saturate turns "99999999999" into
      // 2147483647.
      if (v > (i64)INT32_MAX + 1) v = (i64)INT32_MAX + 1;
    } else {
      v = 1;
      negative = false;
    }
  }
  *out = Saturate(negative ? -v : v);
  return p;
}

// Like SCRIPT_ReadInt, but digits after the first '.' add 0.1, 0.01 and so on ("-2.25" gives
// -2.25), and R(a,b) draws RAND_Float between the integer bounds.
const char* SCRIPT_ReadFloat(const char* p, f32* out) {
  p = SCRIPT_SkipSeparators(p);
  *out = 0.0f;
  if (!p || *p == ')') return p;
  if (p[0] == 'R' && p[1] == '(') {
    i32 a, b;
    p = ReadRandomBounds(p, &a, &b);
    *out = RAND_Float((f32)a, (f32)b);
    return p;
  }
  bool negative = false, fraction = false;
  if (*p == '-') negative = true, ++p;
  f64 v = 0.0, w = 0.1;
  for (; !IsTerminator(*p); ++p) {
    if (*p >= '0' && *p <= '9') {
      if (fraction) {
        v += (*p - '0') * w;
        w *= 0.1;
      } else {
        v = v * 10.0 + (*p - '0');
        if (v > FLT_MAX) v = FLT_MAX;
      }
    } else if (*p == '.') {
      fraction = true;
    } else {
      v = 1.0;
      negative = false;
    }
  }
  // Capped so the cast to f32 stays finite.
  if (v > FLT_MAX) v = FLT_MAX;
  *out = (f32)(negative ? -v : v);
  return p;
}

// Copies everything up to the next ')', line ends included, and consumes that ')'.
const char* SCRIPT_ReadRest(const char* p, char* out, i32 size) {
  p = SCRIPT_SkipSeparators(p);
  i32 n = 0;
  if (p && *p != ')') {
    while (*p && *p != ')') {
      if (n < size - 1) out[n++] = *p;
      ++p;
    }
    if (*p == ')') ++p;
  }
  out[n] = 0;
  return p;
}

// Slot numbers follow ScriptArgs: 1-3 characters, 4-6 words, 7-9 strings, 10-13 ints, 14-17
// floats. Used when a command is written without brackets, so handlers see defaults rather than
// old values; other numbers are left alone.
void SCRIPT_ResetSlot(i32 slot) {
  ScriptArgs& a = g_ScriptArgs;
  if (slot >= 1 && slot <= 3) a.c[slot - 1] = '*';
  else if (slot >= 4 && slot <= 6) a.w[slot - 4][0] = 0;
  else if (slot >= 7 && slot <= 9) a.s[slot - 7][0] = 0;
  else if (slot >= 10 && slot <= 13) a.i[slot - 10] = 0;
  else if (slot >= 14 && slot <= 17) a.f[slot - 14] = 0.0f;
}

const char* SCRIPT_ReadSlot(i32 slot, const char* p) {
  ScriptArgs& a = g_ScriptArgs;
  if (slot >= 1 && slot <= 3) return SCRIPT_ReadChar(p, &a.c[slot - 1]);
  // Nested, so an argument such as "f(a,b)" stays one word.
  if (slot >= 4 && slot <= 6) return SCRIPT_ReadWord(p, a.w[slot - 4], SCRIPT_WORD_SIZE, true);
  if (slot >= 7 && slot <= 9) return SCRIPT_ReadString(p, a.s[slot - 7], SCRIPT_STRING_SIZE);
  if (slot >= 10 && slot <= 13) return SCRIPT_ReadInt(p, &a.i[slot - 10]);
  if (slot >= 14 && slot <= 17) return SCRIPT_ReadFloat(p, &a.f[slot - 14]);
  // Unknown slot numbers below read nothing and leave the position as it was.
  if (slot == 18) return SCRIPT_ReadRest(p, a.rest, SCRIPT_WORD_SIZE);
  return p;
}

// ---- Commands -----------------------------------------------------------------------

const char* SCRIPT_Lookup(const char* word, const char* p) {
  s_Found = false;
  // Only words starting with an uppercase letter can match, so "set" is reported as illegal; the
  // name itself is then compared case-insensitively, length first.
  if (!word || word[0] < 'A' || word[0] > 'Z') return p;
  const size_t len = std::strlen(word);
  const ScriptCommand* rows = SCRIPT_Commands();
  // Scans from the letter's first row to the row with a null name, so a match may lie anywhere
  // after it.
  for (const ScriptCommand* r = rows + s_FirstRow[word[0] - 'A']; r->name; ++r) {
    if (r->nameLength != len || strcasecmp(r->name, word) != 0) continue;
    s_Row = r;
    s_Found = true;
    // A command without slots leaves the position where the word ended.
    if (!r->slots[0]) return p;
    const char* q = p;
    while (!IsLineEnd(*q) && *q != '(') ++q;
    if (*q == '(') {
      for (i32 k = 0; k < 15 && r->slots[k]; ++k) q = SCRIPT_ReadSlot(r->slots[k], q);
      return q;
    }
    for (i32 k = 0; k < 15 && r->slots[k]; ++k) SCRIPT_ResetSlot(r->slots[k]);
    return q;
  }
  return p;
}

// Reads the command word, fills its slots and runs its handler, returning whatever position the
// handler left. For an unknown word it logs it and also reads and looks up the following word,
// filling that word's slots without running its handler: "FOO BAR(1)" consumes both.
const char* SCRIPT_Command(const char* p) {
  if (!p) return p;
  p = SCRIPT_ReadWord(p, s_CommandWord, SCRIPT_COMMAND_SIZE, false);
  const char* after = SCRIPT_Lookup(s_CommandWord, p);
  if (s_Found) {
    s_Next = after;
    s_Row->handler();
    return s_Next;
  }
  char unknown[SCRIPT_COMMAND_SIZE];
  CopyCut(unknown, sizeof unknown, s_CommandWord);
  p = SCRIPT_ReadWord(p, s_CommandWord, SCRIPT_COMMAND_SIZE, false);
  p = SCRIPT_Lookup(s_CommandWord, p);
  const SceneObject* o = g_CurrentObject;
  if (o && o->source) {
    LOG_Print("ILLEGAL SCRIPT COMMAND : %s : %s", o->source->name, unknown);
  } else {
    LOG_Print("ILLEGAL SCRIPT COMMAND : %s", unknown);
  }
  return p;
}

// Passes one statement without running it: a command word and its arguments (filling the slots on
// the way), or a whole brace block by depth, so "{ A { B } } C" stops before " C". An unclosed
// block stops at the NUL.
const char* SCRIPT_SkipStatement(const char* p) {
  p = SCRIPT_SkipBlanks(p);
  if (!p || !*p) return p;
  if (*p != '{') {
    char word[SCRIPT_COMMAND_SIZE];
    p = SCRIPT_ReadWord(p, word, sizeof word, false);
    return SCRIPT_Lookup(word, p);
  }
  i32 depth = 0;
  for (; *p; ++p) {
    if (*p == '{') ++depth;
    else if (*p == '}' && --depth == 0) return p + 1;
  }
  return p;
}

// Finds "[label]" anywhere in the current routine's text, case-insensitively, and returns the
// position on its ']'. An unknown label returns the start of the text.
const char* SCRIPT_FindLabel(const char* label) {
  ScriptRoutine* r = g_CurrentRoutine;
  if (!r || !r->start || !label) return nullptr;
  char word[SCRIPT_COMMAND_SIZE];
  for (const char* p = r->start; *p;) {
    if (*p == '[') {
      p = SCRIPT_ReadWord(p + 1, word, sizeof word, false);
      if (strcasecmp(word, label) == 0) return p;
    } else {
      ++p;
    }
  }
  return r->start;
}

// Finds the first "#keyword" (case-insensitive) in the text and reads up to seven slots after it,
// stopping at the first zero; null when it is absent.
const char* SCRIPT_FindKeyword(const char* text, const char* keyword, i32 s0, i32 s1, i32 s2, i32 s3, i32 s4,
                               i32 s5, i32 s6) {
  if (!text || !*text || !keyword) return nullptr;
  const i32 slots[7] = {s0, s1, s2, s3, s4, s5, s6};
  char word[SCRIPT_COMMAND_SIZE];
  for (const char* p = std::strchr(text, '#'); p; p = std::strchr(p, '#')) {
    p = SCRIPT_ReadWord(p + 1, word, sizeof word, false);
    if (strcasecmp(word, keyword) != 0) continue;
    for (i32 k = 0; k < 7 && slots[k]; ++k) p = SCRIPT_ReadSlot(slots[k], p);
    return p;
  }
  return nullptr;
}

// ---- Routines ----------------------------------------------------------------------

void SCRIPT_Init() {
  // Must run before any lookup: it clears the pool and fills each row's name length and the
  // per-letter start rows that SCRIPT_Lookup depends on.
  std::memset(s_Pool, 0, sizeof s_Pool);
  ScriptCommand* rows = const_cast<ScriptCommand*>(SCRIPT_Commands());
  for (i32 k = 0; k < 26; ++k) s_FirstRow[k] = 0;
  for (i32 i = 0; rows[i].name; ++i) {
    rows[i].nameLength = (u8)std::strlen(rows[i].name);
    const i32 letter = rows[i].name[0] - 'A';
    // Row 0 is skipped because 0 already points there; names not starting with A..Z get no entry.
    if (letter >= 0 && letter < 26 && s_FirstRow[letter] == 0 && i != 0) s_FirstRow[letter] = i;
  }
  s_EventCount = s_TagCount = 0;
  g_CurrentRoutine = s_Last = nullptr;
}

// Frees every record without waking callers and keeps the command index, unlike SCRIPT_Init.
void SCRIPT_Reset() {
  for (ScriptRoutine& r : s_Pool) r.active = 0, r.owner = nullptr, r.caller = nullptr;
  s_EventCount = s_TagCount = 0;
  g_CurrentRoutine = s_Last = nullptr;
}

// Advances the current routine by one frame. A finished wait only switches back to running, so
// statements resume on the next step: sleep 3 counts 3, 2, then releases on the third step and
// runs on the fourth. SCRIPT_WAIT_CALL changes only when the called record ends.
void SCRIPT_Step() {
  ScriptRoutine* r = g_CurrentRoutine;
  if (!r) return;
  SceneObject* o = r->object;
  switch (r->state) {
    case SCRIPT_RUNNING:
      RunStatements(r);
      break;
    case SCRIPT_WAIT_PUPPET:
      // An animation that cannot finish does not hold the routine.
      if (!o || !o->puppet || !o->puppet->image || o->puppet->finished) r->state = SCRIPT_RUNNING;
      break;
    case SCRIPT_SLEEP:
      if (r->sleep <= 1) r->state = SCRIPT_RUNNING;
      else --r->sleep;
      break;
    case SCRIPT_WAIT_SECONDS:
      // Counts down in game seconds; any overshoot below zero is discarded.
      r->seconds -= g_Time.gameSeconds;
      if (r->seconds <= 0.0f) r->state = SCRIPT_RUNNING;
      break;
    case SCRIPT_FADE_COLOUR:
      FadeColour(r, o);
      break;
    case SCRIPT_FADE_SCALE:
      FadeScale(r, o);
      break;
    default:
      break;
  }
}

// Gives every active, unsuspended record one step with the current routine and object set to it.
// Records of dying objects are freed without waking their callers, and records allocated during
// the pass at higher indices step in the same pass.
void SCRIPT_Update() {
  for (f32& t : g_ScriptTimers) t += g_Time.gameSeconds;
  for (i32 i = 1; i < SCRIPT_ROUTINES; ++i) {
    ScriptRoutine* r = &s_Pool[i];
    if (!r->active || r->suspended) continue;
    g_CurrentRoutine = r;
    g_CurrentObject = r->object;
    if (!r->object || r->object->state != OBJ_STATE_DYING) {
      SCRIPT_Step();
    } else {
      FreeRecord(r);
    }
  }
  g_CurrentRoutine = nullptr;
  g_CurrentObject = nullptr;
}

// Runs the text for a single step in record 0 on the current object; whatever follows the first
// pause is dropped when the record is freed.
void SCRIPT_RunNow(const char* text) {
  if (!text) return;
  // Key events can run from inside another routine's command: keep its reading state.
  ScriptRoutine* keepRoutine = g_CurrentRoutine;
  const char* keepNext = s_Next;
  const bool keepPause = s_Pause, keepEnd = s_End;
  ScriptRoutine* r = &s_Pool[0];
  std::memset(r, 0, sizeof *r);
  // Active while it runs, so the statement loop goes past the first command; record 0
  // is never in the per-frame pass, so its waits still end with this call.
  r->active = 1;
  r->owner = r->object = g_CurrentObject;
  r->position = r->start = text;
  g_CurrentRoutine = r;
  SCRIPT_Step();
  // Freeing also clears any caller link that points at record 0.
  FreeRecord(r);
  g_CurrentRoutine = keepRoutine;
  s_Next = keepNext;
  s_Pause = keepPause;
  s_End = keepEnd;
}

// Takes the first free record from index 1 and zeroes it; a name that does not fit stays empty. A
// full pool reports through LOG_Fatal and returns null.
ScriptRoutine* SCRIPT_AllocRoutine(const char* text, const char* name, SceneObject* object) {
  s_Last = nullptr;
  if (!text) return nullptr;
  ScriptRoutine* r = nullptr;
  for (i32 i = 1; i < SCRIPT_ROUTINES && !r; ++i)
    if (!s_Pool[i].active) r = &s_Pool[i];
  if (!r) {
    LOG_Fatal("Out of Script Routines : %s", name ? name : "");
    return nullptr;
  }
  std::memset(r, 0, sizeof *r);
  r->active = 1;
  r->owner = r->object = object;
  r->position = r->start = text;
  if (name && std::strlen(name) < SCRIPT_NAME_SIZE) std::strcpy(r->name, name);
  s_Last = r;
  return r;
}

// Uses the current object and its text when none is given, finds "#ROUTINE name"
// case-insensitively and starts a new record just after the name. Each call allocates another
// record even if one with that name is running.
ScriptRoutine* SCRIPT_StartRoutine(const char* name, SceneObject* object, const char* text) {
  s_Last = nullptr;
  if (!object) object = g_CurrentObject;
  if (!text && object) text = object->text;
  if (!text || !*text || !name) return nullptr;
  char word[SCRIPT_COMMAND_SIZE];
  for (const char* p = std::strchr(text, '#'); p; p = std::strchr(p, '#')) {
    p = SCRIPT_ReadWord(p + 1, word, sizeof word, false);
    if (strcasecmp(word, "ROUTINE") != 0) continue;
    p = SCRIPT_ReadWord(p, word, sizeof word, false);
    if (strcasecmp(word, name) == 0) return SCRIPT_AllocRoutine(p, name, object);
  }
  return nullptr;
}

// Ends each record the object owns, or only those with the given name, waking their callers; a
// null object matches owner-less records. Every tag of the object is removed whatever the name.
void SCRIPT_KillRoutines(SceneObject* object, const char* name) {
  for (i32 i = 1; i < SCRIPT_ROUTINES; ++i) {
    ScriptRoutine* r = &s_Pool[i];
    if (!r->active || r->owner != object) continue;
    if (name && strcasecmp(r->name, name) != 0) continue;
    EndRecord(r);
  }
  SCRIPT_RemoveTags(object);
}

void SCRIPT_KillObjectRoutines(SceneObject* object) {
  SCRIPT_KillRoutines(object, nullptr);
  // Records that only act on the object (OBJ moved them there) must let go of it too.
  for (ScriptRoutine& r : s_Pool)
    if (r.active && r.object == object) r.object = r.owner;
}

// Starts the same-named routine for each event whose name matches exactly, with the event's object
// as current object meanwhile.
void SCRIPT_RaiseEvent(const char* name) {
  if (!name) return;
  SceneObject* keep = g_CurrentObject;
  for (i32 i = 0; i < s_EventCount; ++i) {
    if (std::strcmp(s_Events[i].name, name) != 0) continue;
    g_CurrentObject = s_Events[i].object;
    SCRIPT_StartRoutine(name, s_Events[i].object, s_Events[i].text);
  }
  g_CurrentObject = keep;
}

// A full table or a null name is ignored; duplicate names are kept, and SCRIPT_FindTag returns the
// first in table order.
void SCRIPT_AddTag(SceneObject* object, const char* name) {
  if (s_TagCount >= SCRIPT_TAGS || !name) return;
  s_Tags[s_TagCount].object = object;
  CopyCut(s_Tags[s_TagCount].name, SCRIPT_NAME_SIZE, name);
  ++s_TagCount;
}

// Walks backwards and moves the last entry into each hole, so every moved entry has already been
// checked: [A, B, A] for A leaves [B].
void SCRIPT_RemoveTags(SceneObject* object) {
  for (i32 i = s_TagCount - 1; i >= 0; --i)
    if (s_Tags[i].object == object) s_Tags[i] = s_Tags[--s_TagCount];
}

SceneObject* SCRIPT_FindTag(const char* name) {
  for (i32 i = 0; name && i < s_TagCount; ++i)
    if (std::strcmp(s_Tags[i].name, name) == 0) return s_Tags[i].object;
  return nullptr;
}

// Ops 0-5 are ==, !=, <, <=, >, >=; the result is true when the comparison does not hold, and any
// other op always fails.
bool SCRIPT_TestFails(f32 a, f32 b, i32 op) {
  switch (op) {
    case 0: return !(a == b);
    case 1: return !(a != b);
    case 2: return !(a < b);
    case 3: return !(a <= b);
    case 4: return !(a > b);
    case 5: return !(a >= b);
    default: return true;
  }
}

// Only records owned by the current object count, names compared case-insensitively; leaveOut lets
// a record skip itself.
bool SCRIPT_RoutineRunning(const char* name, const ScriptRoutine* leaveOut) {
  if (!name) return false;
  for (i32 i = 1; i < SCRIPT_ROUTINES; ++i) {
    const ScriptRoutine& r = s_Pool[i];
    if (r.active && &r != leaveOut && r.owner == g_CurrentObject && strcasecmp(r.name, name) == 0) return true;
  }
  return false;
}

ScriptRoutine* SCRIPT_Routine(i32 index) { return index >= 0 && index < SCRIPT_ROUTINES ? &s_Pool[index] : nullptr; }
ScriptRoutine* SCRIPT_LastAllocated() { return s_Last; }
void SCRIPT_Pause() { s_Pause = true; }
void SCRIPT_End() { s_End = true; }
const char* SCRIPT_NextPosition() { return s_Next; }
void SCRIPT_SetNextPosition(const char* p) { s_Next = p; }
