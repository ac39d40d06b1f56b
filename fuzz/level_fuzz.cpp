// The level reader on arbitrary bytes: it must refuse or accept without reading past
// the block or writing outside the board.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "puzzle/board.h"
#include "puzzle/level.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    GRID_Init();
    ready = true;
  }
  // A copy of exactly the input, so any read past it is caught.
  std::vector<char> text(data, data + size);
  if (GRID_ParseLevel(text.data(), (u32)text.size())) {
    GRID_AssignDecalTextures();
    static char out[GRID_LEVEL_TEXT_MAX];
    GRID_FormatLevel(out, sizeof out);
  }
  return 0;
}
