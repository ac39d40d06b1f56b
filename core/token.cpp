// One shared cursor over one text: words, keys, numbers, quoted UTF-16 strings; and a
// writer that appends items to a growing text and saves it on close.
#include "core/token.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/files.h"
#include "core/memory.h"
#include "core/text16.h"

namespace {

struct Tokenizer {
  u8* start;
  u8* cursor;
  u8 commaMode;
  u8 owned;
  char16_t target[PATH_SIZE];
  u32 length;    // writer: bytes in the text
  u32 capacity;  // writer: bytes allocated
  char word[TOK_WORD_SIZE];
  char16_t wide[TOK_WORD_SIZE];
};
Tokenizer g_Tok;

const char kCaller[] = "Tokenizer";

bool IsSeparator(u8 c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '(' || c == ')' || (c == ',' && g_Tok.commaMode);
}

void SkipSeparators() {
  if (!g_Tok.cursor) return;
  while (*g_Tok.cursor && IsSeparator(*g_Tok.cursor)) ++g_Tok.cursor;
}

// Appends n bytes to the written text, growing it when needed.
void Append(const char* s, u32 n) {
  if (!g_Tok.start || !g_Tok.target[0]) return;
  if (g_Tok.length + n + 1 > g_Tok.capacity) {
    u32 cap = g_Tok.capacity;
    while (g_Tok.length + n + 1 > cap) cap *= 2;
    u8* bigger = static_cast<u8*>(MEM_Alloc(cap, kCaller));
    if (!bigger) return;
    memcpy(bigger, g_Tok.start, g_Tok.length + 1);
    MEM_Free(g_Tok.start, kCaller);
    g_Tok.start = g_Tok.cursor = bigger;
    g_Tok.capacity = cap;
  }
  memcpy(g_Tok.start + g_Tok.length, s, n);
  g_Tok.length += n;
  g_Tok.start[g_Tok.length] = 0;
}

void AppendStr(const char* s) { Append(s, static_cast<u32>(strlen(s))); }

}  // namespace

const char* TOK_Text() { return reinterpret_cast<const char*>(g_Tok.start); }

void TOK_OpenText(const char* text, bool commaMode) {
  TOK_Close();
  // Read in place: the text is never written while it is not owned.
  g_Tok.start = g_Tok.cursor = reinterpret_cast<u8*>(const_cast<char*>(text));
  g_Tok.commaMode = commaMode;
  g_Tok.owned = 0;
  SkipSeparators();
}

bool TOK_OpenFile(const char16_t* path, bool commaMode) {
  TOK_Close();
  // The files opened here are the player's own (MP3 settings): read up to the data limit.
  u8* text = FILE_ReadCapped(path, nullptr, FILE_DATA_READ_LIMIT, nullptr);
  if (!text) return false;
  g_Tok.start = g_Tok.cursor = text;
  g_Tok.commaMode = commaMode;
  g_Tok.owned = 1;
  SkipSeparators();
  return true;
}

bool TOK_FindKeyword(const char* text, const char* key) {
  TOK_OpenText(text, true);
  char word[TOK_WORD_SIZE];
  while (TOK_Word(word)) {
    if (word[0] == '#' && strcasecmp(word + 1, key) == 0) return true;
  }
  return false;
}

char* TOK_Word(char* buffer) {
  if (!g_Tok.cursor || !*g_Tok.cursor) return nullptr;
  char* out = buffer ? buffer : g_Tok.word;
  u32 n = 0;
  // An over-long word is cut to fit; the rest of it is skipped.
  while (*g_Tok.cursor && !IsSeparator(*g_Tok.cursor)) {
    if (n + 1 < TOK_WORD_SIZE) out[n++] = static_cast<char>(*g_Tok.cursor);
    ++g_Tok.cursor;
  }
  out[n] = 0;
  SkipSeparators();
  return out;
}

i32 TOK_Int() {
  char word[TOK_WORD_SIZE];
  if (!TOK_Word(word)) return 0;
  long v = strtol(word, nullptr, 10);
  if (v > 2147483647L) v = 2147483647L;
  if (v < -2147483647L - 1) v = -2147483647L - 1;
  return static_cast<i32>(v);
}

f32 TOK_Float() {
  char word[TOK_WORD_SIZE];
  if (!TOK_Word(word)) return 0.0f;
  // Independent of the process locale: "." is always the decimal point.
  const char* p = word;
  if (*p == '+') ++p;
  double v = 0.0;
  auto r = std::from_chars(p, p + strlen(p), v);
  if (r.ec != std::errc()) return 0.0f;
  return static_cast<f32>(v);
}

bool TOK_Bool() {
  char word[TOK_WORD_SIZE];
  if (!TOK_Word(word)) return false;
  return word[0] == 't';
}

char16_t* TOK_QuotedW(char16_t* buffer) {
  if (!g_Tok.cursor || *g_Tok.cursor != '"') return nullptr;
  char16_t* out = buffer ? buffer : g_Tok.wide;
  u32 n = 0;
  u8* p = g_Tok.cursor + 1;
  if (*p == '"') {
    // Numeric form: each code in decimal followed by one blank.
    ++p;
    while (*p && *p != '"') {
      u8* code = p;
      while (*p && *p != ' ' && *p != '"') ++p;
      if (*p != ' ') break;  // a code without its blank is dropped
      long v = strtol(reinterpret_cast<const char*>(code), nullptr, 10);
      if (n + 1 < TOK_WORD_SIZE) out[n++] = static_cast<char16_t>(v);
      ++p;
    }
  } else {
    // Plain form: each byte widened as a signed value.
    while (*p && *p != '"') {
      if (n + 1 < TOK_WORD_SIZE) out[n++] = static_cast<char16_t>(static_cast<i16>(static_cast<signed char>(*p)));
      ++p;
    }
  }
  out[n] = 0;
  if (*p == '"') ++p;
  g_Tok.cursor = p;
  SkipSeparators();
  return out;
}

void TOK_SkipBlanks(bool comments) {
  if (!g_Tok.cursor) return;
  for (;;) {
    SkipSeparators();
    if (comments && g_Tok.cursor[0] == '/' && g_Tok.cursor[1] == '/') {
      while (*g_Tok.cursor && *g_Tok.cursor != '\r' && *g_Tok.cursor != '\n') ++g_Tok.cursor;
      continue;
    }
    return;
  }
}

void TOK_SkipLine() {
  if (!g_Tok.cursor) return;
  while (*g_Tok.cursor && *g_Tok.cursor != '\r' && *g_Tok.cursor != '\n') ++g_Tok.cursor;
}

void TOK_Unscramble() {
  if (!g_Tok.start || !(g_Tok.start[0] & 0x80)) return;
  if (!g_Tok.owned) {
    // Never write into the caller's text: unscramble a copy.
    u32 len = static_cast<u32>(strlen(reinterpret_cast<char*>(g_Tok.start)));
    u8* copy = static_cast<u8*>(MEM_Alloc(len + 1, kCaller));
    if (!copy) return;
    memcpy(copy, g_Tok.start, len + 1);
    g_Tok.start = copy;
    g_Tok.owned = 1;
  }
  const u8 key = TOK_SCRAMBLE_KEY | 0x80;
  for (u8* p = g_Tok.start; *p; ++p) *p ^= key;
  g_Tok.cursor = g_Tok.start;
  SkipSeparators();
}

void TOK_Create(const char16_t* path) {
  TOK_Close();
  u8* text = static_cast<u8*>(MEM_Alloc(TOK_WRITE_CAPACITY, kCaller));
  if (!text) return;
  text[0] = 0;
  g_Tok.start = g_Tok.cursor = text;
  g_Tok.owned = 1;
  g_Tok.length = 0;
  g_Tok.capacity = TOK_WRITE_CAPACITY;
  STR16_Copy(g_Tok.target, PATH_SIZE, path);
  if (!g_Tok.target[0]) {  // nowhere to save: nothing to write
    TOK_Close();
  }
}

void TOK_WriteWord(const char* s) {
  AppendStr(" ");
  AppendStr(s ? s : "");
}

void TOK_WriteInt(i32 v) {
  char buf[32];
  snprintf(buf, sizeof buf, " %d", v);
  AppendStr(buf);
}

void TOK_WriteFloat(f32 v) {
  // Six decimals with "." whatever the process locale.
  char buf[400];
  buf[0] = ' ';
  auto r = std::to_chars(buf + 1, buf + sizeof buf - 1, static_cast<double>(v), std::chars_format::fixed, 6);
  *r.ptr = 0;
  AppendStr(buf);
}

void TOK_WriteBool(bool b) { AppendStr(b ? " t" : " f"); }

void TOK_WriteQuotedW(const char16_t* s) {
  AppendStr(" \"\"");
  char buf[16];
  for (u32 i = 0; s && s[i]; ++i) {
    snprintf(buf, sizeof buf, "%d ", static_cast<int>(s[i]));
    AppendStr(buf);
  }
  AppendStr("\"");
}

void TOK_Scramble() {
  if (!g_Tok.start || !g_Tok.owned || !g_Tok.start[0] || (g_Tok.start[0] & 0x80)) return;
  const u8 key = TOK_SCRAMBLE_KEY | 0x80;
  for (u8* p = g_Tok.start; *p; ++p) *p ^= key;
}

bool TOK_Close() {
  bool ok = true;
  if (g_Tok.target[0] && g_Tok.start) {
    ok = FILE_WriteAll(g_Tok.target, nullptr, g_Tok.start, static_cast<u32>(strlen(reinterpret_cast<char*>(g_Tok.start))));
  }
  g_Tok.target[0] = 0;
  if (g_Tok.owned && g_Tok.start) MEM_Free(g_Tok.start, kCaller);
  g_Tok.start = g_Tok.cursor = nullptr;
  g_Tok.owned = 0;
  g_Tok.length = g_Tok.capacity = 0;
  return ok;
}
