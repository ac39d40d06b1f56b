// Small helpers for UTF-16 strings (char16_t), the form of every path and name
// that the game's file functions take.
#pragma once
#include "core/types.h"

u32 STR16_Length(const char16_t* s);
// Copies at most cap - 1 units and terminates; returns dst.
char16_t* STR16_Copy(char16_t* dst, u32 cap, const char16_t* src);
char16_t* STR16_Append(char16_t* dst, u32 cap, const char16_t* src);
bool STR16_Equal(const char16_t* a, const char16_t* b);
// UTF-8 to UTF-16 and back, cut to fit cap units or bytes (NUL included).
char16_t* STR16_FromUtf8(char16_t* dst, u32 cap, const char* src);
char* STR16_ToUtf8(char* dst, u32 cap, const char16_t* src);
