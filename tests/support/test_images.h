// Small image files made in memory for texture and decoder tests.
#pragma once
#include <vector>

#include "core/types.h"

// A bottom-up 24-bit BMP (with file header) of one colour.
std::vector<u8> TEST_Bmp24(u32 width, u32 height, u8 r, u8 g, u8 b);
// An uncompressed 32-bit TGA, top row first, of one colour.
std::vector<u8> TEST_Tga32(u32 width, u32 height, u8 r, u8 g, u8 b, u8 a);
// A DDS file with DXT1 blocks of one 565 colour.
std::vector<u8> TEST_DdsDxt1(u32 width, u32 height, u16 colour565);
// A PNG of the given RGBA pixels (top row first); empty on failure.
std::vector<u8> TEST_Png(u32 width, u32 height, const u8* rgba);
