// PNG writing through libpng's simplified interface (no jumps out of the writer).
#include "platform/d3d/png.h"

#include <png.h>

#include <cstring>

bool D3D_WritePng(const char* path, const u8* rgba, u32 width, u32 height) {
  if (!path || !rgba || !width || !height) return false;
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = width;
  img.height = height;
  img.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&img, path, 0, rgba, 0, nullptr) != 0;
}
