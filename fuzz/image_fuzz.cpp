// Image files of any content through the texture decoders: never a crash, an exit or a
// read outside the data, and never more than the bounded decoded size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/d3d/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  D3dDecodedImage img;
  if (D3D_DecodeImage(data, (u32)size, &img) != D3D_OK) return 0;
  if ((u64)img.width * img.height > D3D_IMAGE_MAX_PIXELS) __builtin_trap();
  if (img.format != D3DFMT_A8R8G8B8) {
    if (img.bits.size() < D3D_DxtSize(img.format, img.width, img.height)) __builtin_trap();
    std::vector<u8> bgra((size_t)img.width * img.height * 4);
    D3D_DecodeDxt(img.format, img.width, img.height, img.bits.data(), bgra.data());
  } else if (img.bits.size() != (size_t)img.width * img.height * 4) {
    __builtin_trap();
  }
  return 0;
}
