// A small key/value store standing in for the registry: one text file per key under
// $XDG_CONFIG_HOME (default ~/.config), e.g. "Software\Ostlewick\Zembricks" is
// <config>/Ostlewick/Zembricks/Registry.txt. Written atomically on every change.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Opens (creating its folder) the store of a key path; false when it cannot be made.
bool PLAT_RegOpen(const char* keyPath, std::string* errorOut);
bool PLAT_RegIsOpen();
void PLAT_RegClose();
std::string PLAT_RegFilePath();
// Only the first PLAT_REG_READ_LIMIT bytes of the file are read; true when it held more.
constexpr size_t PLAT_REG_READ_LIMIT = 64 * 1024;
bool PLAT_RegCut();
bool PLAT_RegGetString(const char* name, std::string* out);
bool PLAT_RegSetString(const char* name, const char* value);
bool PLAT_RegGetDword(const char* name, uint32_t* out);
bool PLAT_RegSetDword(const char* name, uint32_t value);
