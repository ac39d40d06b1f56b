// Tokenizer and writer of the program's own text syntax: words split by blanks, TAB,
// CR, LF, "(" and ")" (and "," in comma mode), keys written "#NAME value".
#pragma once
#include "core/types.h"

constexpr u32 TOK_WORD_SIZE = 512;        // word and quoted-string buffers, NUL included
constexpr u32 TOK_WRITE_CAPACITY = 50000; // first size of a written text (it grows)
// File-format constant of scrambled texts (player profiles); shared with the tools.
constexpr u8 TOK_SCRAMBLE_KEY = 0xA7;

// Reading.
void TOK_OpenText(const char* text, bool commaMode);
bool TOK_OpenFile(const char16_t* path, bool commaMode);
bool TOK_FindKeyword(const char* text, const char* key);
char* TOK_Word(char* buffer);  // buffer: TOK_WORD_SIZE bytes, or null for the shared one
i32 TOK_Int();
f32 TOK_Float();
bool TOK_Bool();
char16_t* TOK_QuotedW(char16_t* buffer);  // buffer: TOK_WORD_SIZE units, or null
void TOK_SkipBlanks(bool comments);
void TOK_SkipLine();
void TOK_Unscramble();

// Writing.
void TOK_Create(const char16_t* path);
void TOK_WriteWord(const char* s);
void TOK_WriteInt(i32 v);
void TOK_WriteFloat(f32 v);
void TOK_WriteBool(bool b);
void TOK_WriteQuotedW(const char16_t* s);
void TOK_Scramble();
// Saves a written text (atomically) and closes; false when the save failed (logged).
bool TOK_Close();

// The text being read or written (null when closed); for tests and tools.
const char* TOK_Text();
