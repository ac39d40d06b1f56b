// Language-file reader on arbitrary bytes (behind the byte-order mark), then the
// looked-up text laid out with a small font, codes and all.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/app.h"
#include "graphics/font.h"
#include "graphics/language.h"

namespace {

const char kFont[] =
    "32, 0, 0, 0, 0, 10, 0, 90, 90\n63, 10, 10, 0, 5, 10, 0, 0, 0\n"
    "65, 10, 10, 0, 5, 10, 0, 10, 0\n0, 0, 0, 0, 0, 0, 0, 0, -1\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool fontReady = false;
  if (!fontReady) {
    FontRecord* f = TXT_Font(0);
    TXT_ParseGlyphs(kFont, sizeof(kFont) - 1, 100, 100, 0, false, f);
    f->scale = 1.0f;
    f->lineHeight = 0.1f;
    TXT_SetFont(0);
    TXT_SetBox(0.0f, 0.0f, 0.5f, 1.0f);
    fontReady = true;
  }
  std::vector<uint8_t> file = {0xEF, 0xBB, 0xBF};
  file.insert(file.end(), data, data + size);
  const size_t half = size / 2;
  TXT_LoadLanguageData(file.data(), u32(3 + half), file.data(), u32(file.size()));
  TXT_SetMacro(1, u"T_A");
  TXT_Get(u"T_A~1~2");
  TXT_Get(u"T_");
  // The input itself as wide text, measured with every output asked for.
  std::vector<char16_t> text(size / 2 + 1, 0);
  for (size_t i = 0; i + 1 < size; i += 2) text[i / 2] = char16_t(data[i] | (data[i + 1] << 8));
  static f32 positions[TXT_BUFFER_CHARS];
  f32 w, h;
  TXT_Measure(text.data(), 1.0f, 1.0f, &w, &h, positions, TXT_BUFFER_CHARS);
  g_App.quit = 0;
  return 0;
}
