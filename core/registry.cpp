// Stored values under the program's key. Wide strings are stored as text: the count,
// then each UTF-16 code after one blank ("Ab" is "2 65 98").
#include "core/registry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/log.h"
#include "core/text16.h"
#include "platform/registry.h"

namespace {
// Set while a REG_Create failure waits for the log to open; cleared once it is logged.
bool g_CreateFailed = false;
std::string g_FailedPath;
std::string g_FailedWhy;
// Keeps the notice about a store read only in part to one line per REG_Create.
bool g_CutLogged = false;

void LogFailure() {
  LOG_Print("REG_Create : Could not create a registry key in HKEY_CURRENT_USER : %s (%s)", g_FailedPath.c_str(),
            g_FailedWhy.c_str());
}

// Reads a non-negative decimal number; false when there is none.
bool ReadNumber(const char** p, long* out) {
  const char* s = *p;
  if (*s < '0' || *s > '9') return false;
  long v = 0;
  while (*s >= '0' && *s <= '9') {
    // Growth stops once the value reaches 100000000, but the digits are still consumed:
    // "1234567890" reads as 123456789.
    if (v < 100000000) v = v * 10 + (*s - '0');
    ++s;
  }
  *out = v;
  *p = s;
  return true;
}
}  // namespace

bool REG_Create(const char* path) {
  g_CutLogged = false;
  std::string why;
  if (PLAT_RegOpen(path, &why)) {
    g_CreateFailed = false;
    return true;
  }
  g_CreateFailed = true;
  g_FailedPath = path;
  g_FailedWhy = why;
  // Logged at once when the log is open; otherwise REG_LogPending reports it later.
  if (LOG_IsOpen()) {
    LogFailure();
    g_CreateFailed = false;
  }
  return false;
}

void REG_LogPending() {
  if (!LOG_IsOpen()) return;
  if (g_CreateFailed) {
    LogFailure();
    g_CreateFailed = false;
  }
  if (!g_CutLogged && PLAT_RegCut()) {
    LOG_Print("REG : Only the first %u bytes of %s are read; the rest is ignored",
              static_cast<unsigned>(PLAT_REG_READ_LIMIT), PLAT_RegFilePath().c_str());
    g_CutLogged = true;
  }
}

bool REG_SetString(const char* name, const char* text) { return PLAT_RegSetString(name, text); }

bool REG_GetWString(const char* name, char16_t* out, u32 byteSize) {
  // At most 1024 bytes of out are ever used.
  if (byteSize > 1024) byteSize = 1024;
  std::string text;
  // The stored text itself, with its NUL, must also fit in byteSize bytes.
  if (!PLAT_RegGetString(name, &text) || text.empty() || text.size() + 1 > byteSize) return false;
  u32 capacity = byteSize / 2;  // UTF-16 units in out
  const char* p = text.c_str();
  long count;
  // The count plus the terminator must fit the units: a count of 2 needs byteSize of at least 6.
  if (!ReadNumber(&p, &count) || static_cast<u32>(count) + 1 > capacity) return false;
  for (long i = 0; i < count; ++i) {
    long code;
    if (*p != ' ') {
      // A malformed entry leaves out as an empty string.
      out[0] = 0;
      return false;
    }
    ++p;
    if (!ReadNumber(&p, &code)) {
      out[0] = 0;
      return false;
    }
    out[i] = static_cast<char16_t>(code);
  }
  // Text after the counted codes is ignored.
  out[count] = 0;
  return true;
}

bool REG_SetWString(const char* name, const char16_t* s) {
  u32 len = STR16_Length(s);
  // An empty string is stored as "0".
  std::string text = std::to_string(len);
  for (u32 i = 0; i < len; ++i) text += " " + std::to_string(static_cast<unsigned>(s[i]));
  return PLAT_RegSetString(name, text.c_str());
}

bool REG_GetBool(const char* name, bool* out) {
  uint32_t v;
  if (!PLAT_RegGetDword(name, &v)) return false;
  *out = v != 0;
  return true;
}

bool REG_SetBool(const char* name, bool b) { return PLAT_RegSetDword(name, b ? 1 : 0); }
