// Language table: every user-visible text looked up by id ("T_" + id), macro slots
// "~0".."~9", the language number, case tables and the player-name character filter.
#pragma once
#include "core/types.h"

enum {
  TXT_BUFFER_CHARS = 4096,  // result and read buffers, terminator included
  TXT_MACRO_CHARS = 256,    // one macro slot, terminator included
  TXT_ID_CHARS = 16         // an id without "T_", terminator included
};

struct LanguageEntry {
  char16_t id[TXT_ID_CHARS];
  char16_t* text;
};

// A language file being read: the entry's bytes and a read position.
struct LanguageStream {
  const u8* data;
  u32 size;
  u32 pos;
};

// Loads "TXT_LANGUAGE" and the optional "TXT_LANGUAGEEX" from the archives.
void TXT_LoadLanguage();
// The same from two blocks of bytes (ex may be null); used by the loader above.
bool TXT_LoadLanguageData(const u8* main, u32 mainSize, const u8* ex, u32 exSize);
// Reads one language file into the table.
void TXT_ReadLanguageFile(const char* cid, bool override);
void TXT_ReadLanguageData(const u8* data, u32 size, bool override);

bool TXT_CheckBOM(LanguageStream* stream);
i32 TXT_ReadUTF8Char(LanguageStream* stream);

// The entry's text for "T_<id>", else the text itself, macros expanded; null for null.
// The result lies in a shared buffer valid until the next call.
const char16_t* TXT_Get(const char16_t* text);
const char16_t* TXT_ExpandMacros(const char16_t* text);
const char16_t* TXT_SetMacro(i32 slot, const char16_t* text);
void TXT_ChangeCase(char16_t* text, i32 mode);
char16_t TXT_NameCharAllowed(char16_t c, bool any);

i32 TXT_LanguageNumber();
i32 TXT_EntryCount();  // the ending entry included once loaded
// The shared read buffer (also the widening buffer of the 8-bit text operations).
char16_t* TXT_ReadBuffer();
// Length of a wide text (0 for null).
u32 TXT_Length(const char16_t* text);
