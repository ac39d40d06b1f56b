/*
 * Builds tiny one-colour image files in memory for texture and decoder tests, each laid out byte
 * by byte in little-endian order through two shared writers. The PNG helper instead goes through
 * the renderer's own PNG writer by way of a temporary file.
 */
#include "support/test_images.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/d3d/png.h"

namespace {
void Put16(std::vector<u8>& v, size_t at, u32 x) { v[at] = (u8)x, v[at + 1] = (u8)(x >> 8); }
void Put32(std::vector<u8>& v, size_t at, u32 x) {
  for (int i = 0; i < 4; ++i) v[at + i] = (u8)(x >> (8 * i));
}
}  // namespace

std::vector<u8> TEST_Bmp24(u32 width, u32 height, u8 r, u8 g, u8 b) {
  // BMP rows are padded to a multiple of four bytes: width 5 gives 15 bytes, rounded up to 16.
  u32 stride = (width * 3 + 3) & ~3u;
  // The 54 bytes are the 14-byte file header plus the 40-byte info header, and the pixels start
  // right after them.
  std::vector<u8> f(54 + (size_t)stride * height, 0);
  f[0] = 'B', f[1] = 'M';
  Put32(f, 2, (u32)f.size());
  Put32(f, 10, 54);
  Put32(f, 14, 40);
  Put32(f, 18, width);
  Put32(f, 22, height);
  Put16(f, 26, 1);
  Put16(f, 28, 24);
  for (u32 y = 0; y < height; ++y)
    for (u32 x = 0; x < width; ++x) {
      size_t at = 54 + (size_t)y * stride + x * 3;
      // BMP stores each pixel as blue, green, red.
      f[at] = b, f[at + 1] = g, f[at + 2] = r;
    }
  return f;
}

std::vector<u8> TEST_Tga32(u32 width, u32 height, u8 r, u8 g, u8 b, u8 a) {
  std::vector<u8> f(18 + (size_t)width * height * 4, 0);
  f[2] = 2;
  Put16(f, 12, width);
  Put16(f, 14, height);
  f[16] = 32;
  f[17] = 0x28;  // top row first, 8 alpha bits
  for (size_t i = 0; i < (size_t)width * height; ++i) {
    f[18 + i * 4] = b, f[19 + i * 4] = g, f[20 + i * 4] = r, f[21 + i * 4] = a;
  }
  return f;
}

std::vector<u8> TEST_DdsDxt1(u32 width, u32 height, u16 colour565) {
  // DXT1 codes 4x4 texel blocks of 8 bytes each, rounding partial blocks up: 5x3 gives 2 x 1 = 2
  // blocks.
  u32 blocks = ((width + 3) / 4) * ((height + 3) / 4);
  std::vector<u8> f(128 + (size_t)blocks * 8, 0);
  std::memcpy(f.data(), "DDS ", 4);
  Put32(f, 4, 124);
  Put32(f, 8, 0x1007);
  Put32(f, 12, height);
  Put32(f, 16, width);
  Put32(f, 76, 32);
  Put32(f, 80, 0x4);
  std::memcpy(&f[84], "DXT1", 4);
  for (u32 i = 0; i < blocks; ++i) {
    Put16(f, 128 + i * 8, colour565);
    // The second colour and all index bits stay zero, so every texel takes the first colour.
    Put16(f, 130 + i * 8, 0);
  }
  return f;
}

std::vector<u8> TEST_Png(u32 width, u32 height, const u8* rgba) {
  std::error_code ec;
  std::string path =
      (std::filesystem::temp_directory_path(ec) / ("zb_test_image_" + std::to_string(getpid()) + ".png")).string();
  std::vector<u8> out;
  if (!D3D_WritePng(path.c_str(), rgba, width, height)) return out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  u8 buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  std::remove(path.c_str());
  return out;
}
