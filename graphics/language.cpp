// Language table, macros, case tables and the player-name filter.
#include "graphics/language.h"

#include <cstring>

#include "core/archive.h"
#include "core/error.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/app.h"

namespace {

// Sorted by id once loading ends and closed by one entry with an empty id and a null text; slots
// past the entries read stay unused.
LanguageEntry* s_Table = nullptr;
i32 s_Capacity = 0;  // entries allocated
i32 s_Count = 0;     // entries read (the ending entry is counted once loading ends)
i32 s_Limit = 0;     // entries the main file may add
// For each first id character below 256, the lowest-indexed sorted entry starting with it; TXT_Get
// scans forward from there while the first character still matches.
LanguageEntry* s_Buckets[256];
// Filled only by TXT_SetMacro; "~0".."~9" in any expanded text are replaced by these.
char16_t s_Macros[10][TXT_MACRO_CHARS];
// Shared output of TXT_ExpandMacros, and so of TXT_Get; every call overwrites it.
char16_t s_Result[TXT_BUFFER_CHARS];
// Holds the text of the entry being read, and also the copy TXT_Get expands from when it is handed
// s_Result itself.
char16_t s_Read[TXT_BUFFER_CHARS];
// Set from the first letter of T_LANGUAGE; an unknown letter leaves the previous number.
i32 s_Language = 0;
// Indexed by character code, with 0 meaning no mapping; s_CaseSize is their length, or 0 when
// allocation failed.
char16_t* s_Upper = nullptr;
char16_t* s_Lower = nullptr;
u32 s_CaseSize = 0;

// Small letter, capital.
const char16_t kCasePairs[][2] = {
    {u'à', u'À'}, {u'â', u'Â'}, {u'ç', u'Ç'}, {u'é', u'É'}, {u'è', u'È'}, {u'ê', u'Ê'},
    {u'ë', u'Ë'}, {u'î', u'Î'}, {u'ï', u'Ï'}, {u'ô', u'Ô'}, {u'û', u'Û'}, {u'ù', u'Ù'},
    {u'ü', u'Ü'}, {u'ÿ', u'Ÿ'}, {u'ä', u'Ä'}, {u'ö', u'Ö'}, {u'ñ', u'Ñ'}, {u'á', u'Á'},
    {u'í', u'Í'}, {u'ó', u'Ó'}, {u'ú', u'Ú'}, {u'å', u'Å'}, {u'æ', u'Æ'}, {u'ø', u'Ø'},
    {u'ã', u'Ã'}, {u'õ', u'Õ'}, {u'ĳ', u'Ĳ'}, {u'ё', u'Ё'},
};

// Compares code by code as unsigned 16-bit values, so a prefix sorts first: "AB" against "ABC"
// differs at index 2, where 0 < 'C', giving -1.
i32 CompareIds(const char16_t* a, const char16_t* b) {
  for (i32 i = 0;; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    if (a[i] == 0) return 0;
  }
}

void FreeTable() {
  if (s_Table) {
    // Walks the whole capacity rather than s_Count, so texts in every slot are released.
    for (i32 i = 0; i < s_Capacity; ++i) MEM_Free(s_Table[i].text, "Language Text");
    MEM_Free(s_Table, "Language Entry Table");
  }
  s_Table = nullptr;
  s_Capacity = s_Count = s_Limit = 0;
  // Without this, characters absent from the next file would keep bucket pointers into the freed
  // table.
  std::memset(s_Buckets, 0, sizeof(s_Buckets));
}

char16_t* CopyText(const char16_t* text, u32 length) {
  // Two terminators. A failed allocation leaves the entry's text null, which TXT_Get skips over.
  char16_t* copy = static_cast<char16_t*>(MEM_Alloc((length + 2) * sizeof(char16_t), "Language Text"));
  if (!copy) return nullptr;
  std::memcpy(copy, text, length * sizeof(char16_t));
  copy[length] = 0;
  copy[length + 1] = 0;
  return copy;
}

// False after a fatal report, which ends the reading.
bool StoreEntry(const char16_t* id, u32 textLength, bool override) {
  if (!override) {
    // One slot stays spare for the ending entry. s_Limit caps the main file at its own "T_" count,
    // e.g. 40 pairs give capacity 50 and limit 40.
    if (s_Count >= s_Limit || s_Count >= s_Capacity - 1) {
      ERROR_Fatal("Read too many language entries");
      return false;
    }
    LanguageEntry& e = s_Table[s_Count];
    std::memcpy(e.id, id, sizeof(e.id));
    e.text = CopyText(s_Read, textLength);
    ++s_Count;
    return true;
  }
  // The table is not sorted yet, so this is a linear search; an override may only replace an id
  // the main file defined.
  for (i32 i = 0; i < s_Count; ++i) {
    if (CompareIds(s_Table[i].id, id) == 0) {
      MEM_Free(s_Table[i].text, "Language Text");
      s_Table[i].text = CopyText(s_Read, textLength);
      return true;
    }
  }
  char narrow[TXT_ID_CHARS];
  // ReadEntry zero-fills id and cuts it at 15 characters, so the last byte here is always 0;
  // characters above ASCII print as '?'.
  for (i32 i = 0; i < TXT_ID_CHARS; ++i) narrow[i] = char(id[i] < 128 ? id[i] : '?');
  ERROR_Fatal("Could not find a language entry : %s", narrow);
  return false;
}

// One entry after "T_": the id up to a blank or tab, then the text between quotes.
// False when the data ended first or a fatal report ends the reading.
bool ReadEntry(LanguageStream* s, bool override) {
  char16_t id[TXT_ID_CHARS] = {};
  u32 idLength = 0;
  i32 c;
  // Characters past the 15th are still consumed, so two long ids that share their first 15
  // characters collide.
  while ((c = TXT_ReadUTF8Char(s)) != -1 && c != ' ' && c != '\t') {
    if (idLength < TXT_ID_CHARS - 1) id[idLength++] = char16_t(c);  // longer ids are cut
  }
  if (c == -1) return false;
  // Anything between the id and the opening quote is skipped.
  while ((c = TXT_ReadUTF8Char(s)) != -1 && c != '"') {
  }
  if (c == -1) return false;
  u32 length = 0;
  // There is no escape, so a text cannot contain a quote.
  while ((c = TXT_ReadUTF8Char(s)) != -1 && c != '"') {
    if (length < TXT_BUFFER_CHARS - 1) s_Read[length++] = char16_t(c);  // longer texts are cut
  }
  s_Read[length] = 0;
  if (c == -1) return false;  // an unterminated text is dropped
  return StoreEntry(id, length, override);
}

// Bubble sort that swaps only when strictly greater, so duplicate ids keep file order and TXT_Get
// finds the earlier one.
void SortTable() {
  if (s_Count <= 1) return;
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (i32 i = 0; i + 1 < s_Count; ++i) {
      if (CompareIds(s_Table[i].id, s_Table[i + 1].id) > 0) {
        LanguageEntry t = s_Table[i];
        s_Table[i] = s_Table[i + 1];
        s_Table[i + 1] = t;
        swapped = true;
      }
    }
  }
}

void BuildCaseTables() {
  // The size must reach both the Cyrillic range below and the highest code in kCasePairs.
  u32 highest = 0x44F;  // Cyrillic я
  for (const auto& p : kCasePairs) {
    if (p[0] > highest) highest = p[0];
    if (p[1] > highest) highest = p[1];
  }
  MEM_Free(s_Upper, "Uppercase Table");
  MEM_Free(s_Lower, "Lowercase Table");
  s_CaseSize = highest + 1;
  s_Upper = static_cast<char16_t*>(MEM_AllocZero(s_CaseSize * sizeof(char16_t), "Uppercase Table"));
  s_Lower = static_cast<char16_t*>(MEM_AllocZero(s_CaseSize * sizeof(char16_t), "Lowercase Table"));
  // A size of 0 makes ToUpper and ToLower return every character unchanged.
  if (!s_Upper || !s_Lower) {
    s_CaseSize = 0;
    return;
  }
  auto pair = [](char16_t small, char16_t capital) {
    s_Upper[small] = capital;
    s_Lower[capital] = small;
  };
  // ASCII and the Cyrillic а..я block both sit 32 codes above their capitals, e.g. 'a' (97) maps
  // to 'A' (65).
  for (char16_t c = u'a'; c <= u'z'; ++c) pair(c, char16_t(c - 32));
  for (const auto& p : kCasePairs) pair(p[0], p[1]);
  for (char16_t c = u'а'; c <= u'я'; ++c) pair(c, char16_t(c - 32));
}

// Codes outside the table, or with no pair, pass through unchanged, e.g. digits.
char16_t ToUpper(char16_t c) { return (c < s_CaseSize && s_Upper[c]) ? s_Upper[c] : c; }
char16_t ToLower(char16_t c) { return (c < s_CaseSize && s_Lower[c]) ? s_Lower[c] : c; }

// Appends src to the result buffer at *n, keeping room for the terminator.
void Append(const char16_t* src, u32* n) {
  // Silently stops when the buffer is full.
  for (; *src && *n < TXT_BUFFER_CHARS - 1; ++src) s_Result[(*n)++] = *src;
}

}  // namespace

u32 TXT_Length(const char16_t* text) {
  u32 n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

bool TXT_CheckBOM(LanguageStream* s) {
  // Three bytes are consumed whether or not they match. With fewer left, the stream is ended.
  if (s->size - s->pos < 3) {
    s->pos = s->size;
    return false;
  }
  const u8* p = s->data + s->pos;
  s->pos += 3;
  return p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF;
}

i32 TXT_ReadUTF8Char(LanguageStream* s) {
  if (s->pos >= s->size) return -1;
  // The lead byte gives the number of continuation bytes, whose top bits are not checked. For
  // example, C3 A9 gives 3 << 6 | 0x29 = 0xE9. An invalid lead ends the stream.
  u8 lead = s->data[s->pos++];
  i32 more, code;
  if (lead < 0x80) {
    more = 0;
    code = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    more = 1;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    more = 2;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    more = 3;
    code = lead & 0x07;
  } else {
    s->pos = s->size;
    return -1;
  }
  for (i32 i = 0; i < more; ++i) {
    if (s->pos >= s->size) return -1;
    code = (code << 6) | (s->data[s->pos++] & 0x3F);
  }
  // A decoded zero ends the stream, so a NUL byte acts as the end of the data.
  if (code == 0) {
    s->pos = s->size;
    return -1;
  }
  return code & 0xFFFF;  // one 16-bit character per code
}

void TXT_ReadLanguageData(const u8* data, u32 size, bool override) {
  // Only a main read starts over; an override keeps the entries already read.
  if (!override) s_Count = 0;
  if (!s_Table) return;
  LanguageStream s = {data, size, 0};
  if (!TXT_CheckBOM(&s)) {
    ERROR_Fatal("Language file is not UTF8.");
    return;
  }
  i32 c;
  while ((c = TXT_ReadUTF8Char(&s)) != -1) {
    // Any '/' starts a comment to the end of the line; characters other than "T_" starts are
    // ignored, and a failed entry stops the whole file.
    if (c == '/') {
      while ((c = TXT_ReadUTF8Char(&s)) != -1 && c != '\n' && c != '\r') {
      }
      if (c == -1) break;
    } else if (c == 'T') {
      c = TXT_ReadUTF8Char(&s);
      if (c == -1) break;
      if (c == '_' && !ReadEntry(&s, override)) break;
    }
  }
}

void TXT_ReadLanguageFile(const char* cid, bool override) {
  u8* data = LMO_LoadCID(cid, false);
  if (!data) {
    if (!override) ERROR_Fatal("Unable to open language file.");
    return;
  }
  // Takes the size from g_Content, as TXT_LoadLanguage does after the same load.
  TXT_ReadLanguageData(data, g_Content.size, override);
  LMO_ResetCurrent();
}

bool TXT_LoadLanguageData(const u8* main, u32 mainSize, const u8* ex, u32 exSize) {
  FreeTable();
  i32 pairs = 0;
  // This counts raw "T_" byte pairs, including those inside comments and texts, so it bounds the
  // entries the main file can add; 120 pairs give capacity 130.
  for (u32 i = 0; i + 1 < mainSize; ++i)
    if (main[i] == 'T' && main[i + 1] == '_') ++pairs;
  s_Capacity = pairs + 10;
  s_Limit = pairs;
  s_Table = static_cast<LanguageEntry*>(
      MEM_AllocZero(u32(s_Capacity) * sizeof(LanguageEntry), "Language Entry Table"));
  if (!s_Table) {
    s_Capacity = s_Limit = 0;
    return false;
  }
  TXT_ReadLanguageData(main, mainSize, false);
  if (ex) TXT_ReadLanguageData(ex, exSize, true);
  // Sorting follows both reads, because overrides only replace texts in place.
  SortTable();
  // The ending entry: empty id, null text.
  std::memset(&s_Table[s_Count], 0, sizeof(LanguageEntry));
  ++s_Count;
  // Walking back leaves each bucket at the lowest index for its character; the ending entry's
  // empty id fills bucket 0.
  for (i32 i = s_Count - 1; i >= 0; --i) {
    char16_t first = s_Table[i].id[0];
    if (first < 256) s_Buckets[first] = &s_Table[i];  // walking back leaves the first
  }
  // With no such entry TXT_Get returns "T_LANGUAGE" itself, whose 'T' keeps the old number.
  const char16_t* lang = TXT_Get(u"T_LANGUAGE");
  switch (lang[0]) {
    case u'E': s_Language = 0; break;
    case u'R': s_Language = 1; break;
    case u'G': s_Language = 2; break;
    case u'F': s_Language = 3; break;
    case u'S': s_Language = 4; break;
    default: break;
  }
  BuildCaseTables();
  return true;
}

void TXT_LoadLanguage() {
  u8* main = LMO_LoadCID("TXT_LANGUAGE", false);
  if (!main) {
    LOG_Fatal("Could not find main language file.");
    g_App.quit = 1;
    return;
  }
  // Keep a private copy: the override load replaces the current content.
  u32 mainSize = g_Content.size;
  u8* mainCopy = static_cast<u8*>(MEM_Alloc(mainSize + 1, "Language File"));
  if (!mainCopy) return;
  std::memcpy(mainCopy, main, mainSize);
  LMO_ResetCurrent();
  u8* ex = LMO_LoadCID("TXT_LANGUAGEEX", false);
  TXT_LoadLanguageData(mainCopy, mainSize, ex, ex ? g_Content.size : 0);
  LMO_ResetCurrent();
  MEM_Free(mainCopy, "Language File");
}

// Only '~' followed by a digit is replaced, so text codes such as "~C" pass through. Slot 0
// holding "Ann" turns "Hi ~0!" into "Hi Ann!". Output is cut at 4095 characters.
const char16_t* TXT_ExpandMacros(const char16_t* text) {
  u32 n = 0;
  for (const char16_t* p = text; *p && n < TXT_BUFFER_CHARS - 1; ++p) {
    if (p[0] == u'~' && p[1] >= u'0' && p[1] <= u'9') {
      Append(s_Macros[p[1] - u'0'], &n);
      ++p;
    } else {
      s_Result[n++] = *p;
    }
  }
  s_Result[n] = 0;
  return s_Result;
}

const char16_t* TXT_Get(const char16_t* text) {
  if (!text) return nullptr;
  // A lookup needs "T_", at least one more character and a loaded table; ids whose first character
  // is 256 or above are never found.
  if (text[0] == u'T' && text[1] == u'_' && text[2] != 0 && s_Table) {
    const char16_t* id = text + 2;
    if (id[0] < 256) {
      for (LanguageEntry* e = s_Buckets[id[0]]; e && e < s_Table + s_Count && e->id[0] == id[0]; ++e) {
        if (e->text && CompareIds(e->id, id) == 0) return TXT_ExpandMacros(e->text);
      }
    }
  }
  if (text == s_Result) {
    // Expanding the buffer into itself: work from a copy.
    std::memcpy(s_Read, s_Result, sizeof(s_Read));
    return TXT_ExpandMacros(s_Read);
  }
  // An unknown id comes back as its own text, "T_" included.
  return TXT_ExpandMacros(text);
}

const char16_t* TXT_SetMacro(i32 slot, const char16_t* text) {
  if (slot < 0 || slot > 9) return nullptr;
  // The value goes through TXT_Get, so an id or a literal works and other macros are expanded now
  // rather than at use; null empties the slot. It is cut at 255 characters.
  const char16_t* value = text ? TXT_Get(text) : u"";
  u32 n = 0;
  for (; value[n] && n < TXT_MACRO_CHARS - 1; ++n) s_Macros[slot][n] = value[n];
  s_Macros[slot][n] = 0;
  return s_Macros[slot];
}

void TXT_ChangeCase(char16_t* text, i32 mode) {
  // Mode 1 is upper case, mode 3 is lower case, and mode 2 raises the first letter after a space
  // and lowers the rest, so "hELLO wORLD" becomes "Hello World". Other modes change nothing.
  if (!text || mode < 1 || mode > 3) return;
  for (u32 i = 0; text[i]; ++i) {
    if (mode == 1) {
      text[i] = ToUpper(text[i]);
    } else if (mode == 3) {
      text[i] = ToLower(text[i]);
    } else {
      bool wordStart = i == 0 || text[i - 1] == u' ';
      text[i] = wordStart ? ToUpper(text[i]) : ToLower(text[i]);
    }
  }
}

// Returns c when allowed, else 0; letters and the listed signs pass. Without any, characters that
// cannot appear in file names are also refused, so ':' passes only with any.
char16_t TXT_NameCharAllowed(char16_t c, bool any) {
  static const char16_t kAllowed[] =
      u" !\"$&'()+,-./0123456789:;=?@\\_"
      u"ÀÁÂÃÄÅÆÇÈÉÊËÍÎÏÑÓÔÕÖØÙÚÛÜß"
      u"àáâãäåæçèéêëíîïñóôõöøùúûüÿĲĳŸЁё";
  bool allowed = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                 (c >= u'А' && c <= u'я');
  for (const char16_t* p = kAllowed; !allowed && *p; ++p) allowed = *p == c;
  if (!allowed) return 0;
  if (any) return c;
  static const char16_t kFileChars[] = u"\\/:*?<>|\"";
  for (const char16_t* p = kFileChars; *p; ++p)
    if (*p == c) return 0;
  return c;
}

i32 TXT_LanguageNumber() { return s_Language; }
i32 TXT_EntryCount() { return s_Count; }
char16_t* TXT_ReadBuffer() { return s_Read; }
