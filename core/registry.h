// The program's few stored values (current player, toggle codes, editor level name),
// kept in a small key/value file of the user's configuration folder.
#pragma once
#include "core/types.h"

constexpr const char REG_PATH[] = "Software\\Ostlewick\\Zembricks";

bool REG_Create(const char* path);
// Logs what REG_Create found before the log existed (a failure, a store too long to read
// whole); called once the log is open.
void REG_LogPending();
bool REG_SetString(const char* name, const char* text);
bool REG_GetWString(const char* name, char16_t* out, u32 byteSize);
bool REG_SetWString(const char* name, const char16_t* s);
bool REG_GetBool(const char* name, bool* out);
bool REG_SetBool(const char* name, bool b);
