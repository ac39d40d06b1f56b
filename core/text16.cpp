// UTF-16 string helpers.
#include "core/text16.h"

#include <cstring>
#include <string>

#include "platform/files.h"

u32 STR16_Length(const char16_t* s) {
  u32 n = 0;
  while (s && s[n]) ++n;
  return n;
}

char16_t* STR16_Copy(char16_t* dst, u32 cap, const char16_t* src) {
  if (cap == 0) return dst;
  u32 n = 0;
  // Cap 4 with "hello" gives "hel" and the NUL; a null src gives an empty string.
  while (src && src[n] && n + 1 < cap) {
    dst[n] = src[n];
    ++n;
  }
  dst[n] = 0;
  return dst;
}

char16_t* STR16_Append(char16_t* dst, u32 cap, const char16_t* src) {
  u32 len = STR16_Length(dst);
  // When dst already fills cap units, nothing is appended.
  if (len < cap) STR16_Copy(dst + len, cap - len, src);
  return dst;
}

bool STR16_Equal(const char16_t* a, const char16_t* b) {
  u32 i = 0;
  for (; a[i] && a[i] == b[i]; ++i) {
  }
  // Equal only when both strings end at the same index.
  return a[i] == b[i];
}

char16_t* STR16_FromUtf8(char16_t* dst, u32 cap, const char* src) {
  std::u16string w = PLAT_ToUtf16(src);
  return STR16_Copy(dst, cap, w.c_str());
}

char* STR16_ToUtf8(char* dst, u32 cap, const char16_t* src) {
  if (cap == 0) return dst;
  std::string s = PLAT_ToUtf8(src);
  size_t n = s.size() < cap - 1 ? s.size() : cap - 1;
  // Never cut inside a multi-byte sequence.
  while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  // Cap 3 with "aé" (bytes 61 C3 A9): n starts at 2, sits on continuation byte A9 and backs off to
  // 1, giving "a".
  memcpy(dst, s.data(), n);
  dst[n] = 0;
  return dst;
}
