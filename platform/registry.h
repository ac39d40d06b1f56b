// A small key/value store standing in for the registry: one text file per key under
// $XDG_CONFIG_HOME (default ~/.config), e.g. "Software\Ostlewick\Zembricks" is
// <config>/Ostlewick/Zembricks/Registry.txt. Written atomically on every change.
#pragma once
#include <cstdint>
#include <string>

// Opens (creating its folder) the store of a key path; false when it cannot be made.
bool PREG_Open(const char* keyPath, std::string* errorOut);
bool PREG_IsOpen();
void PREG_Close();
std::string PREG_FilePath();
bool PREG_GetString(const char* name, std::string* out);
bool PREG_SetString(const char* name, const char* value);
bool PREG_GetDword(const char* name, uint32_t* out);
bool PREG_SetDword(const char* name, uint32_t value);
