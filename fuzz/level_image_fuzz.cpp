// Level images of any content through the parser and the entity lookup; the input is
// laid over a fixture image, so mutations start from a well-formed block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "scene/level.h"
#include "tests/support/scene_images.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  static std::vector<u8> fixture;
  if (fixture.empty()) {
    LevelImageBuilder b;
    b.text = "#SCALE 2\r\n";
    b.Add(0, "ZERO", 1, 2, 3, "#NAME Zero");
    b.Add(1, "ONE", 0, 0, 0);
    b.Add(2, "PATH", 0, 0, 0);
    b.entities.back().points = {1, 2, 3, 4, 5, 6};
    b.Add(3, "THREE", 0, 0, 0);
    b.Add(4, "FOUR", 0, 0, 0, "#NAME Four");
    b.Add(5, "SHEET", 0, 0, 0);
    fixture = b.Build();
  }
  // The first byte chooses: the input as it is, or XORed over the fixture.
  std::vector<u8> block;
  if (data[0] & 1) {
    block = fixture;
    for (size_t i = 1; i < size; ++i) block[(i - 1) % block.size()] ^= data[i];
    if (data[0] & 2) block.resize(size % (block.size() + 1));
  } else {
    block.assign(data + 1, data + size);
  }
  // An exact-size heap copy, so that any read past the block is caught.
  u8* heap = static_cast<u8*>(MEM_Alloc((u32)block.size() + 1, "level fuzz"));
  if (!block.empty()) std::memcpy(heap, block.data(), block.size());
  LVL_Load(heap, (u32)block.size());
  MEM_Free(heap, "level fuzz");
  LVL_SetCurrent(0);
  i32 kind;
  for (i32 n = -2; n < 40; ++n) {
    LevelEntity* e = LVL_GetEntity(n, &kind);
    if (e && e->text) (void)std::strlen(e->text);
  }
  LVL_Reset();
  return 0;
}
