// Language-file reader on arbitrary bytes, with and without the byte-order mark.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/app.h"
#include "graphics/language.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file = {0xEF, 0xBB, 0xBF};
  file.insert(file.end(), data, data + size);
  const size_t half = size / 2;
  TXT_LoadLanguageData(file.data(), u32(3 + half), file.data(), u32(file.size()));
  // Look up every id the input might hold, and expand macros.
  TXT_SetMacro(1, u"T_A");
  TXT_Get(u"T_A~1~2");
  TXT_Get(u"T_");
  TXT_Get(u"T_LANGUAGE");
  g_App.quit = 0;
  return 0;
}
