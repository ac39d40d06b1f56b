// Glyph-file loader on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back(0);
  FontRecord font = {};
  if (TXT_ParseGlyphs(text.data(), u32(size), 512.0f, 256.0f, -0.005f, false, &font)) {
    // Every code maps inside the glyph array; space and '?' are present.
    for (i32 c = 0; c < font.lookupSize; ++c)
      if (font.lookup[c] >= font.glyphCount) __builtin_trap();
    if (font.lookup[32] < 0 || font.lookup['?'] < 0) __builtin_trap();
  }
  TXT_FreeFont(&font);
  return 0;
}
