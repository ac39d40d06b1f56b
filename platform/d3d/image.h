// Image files in memory decoded for texture upload: PNG (libpng), JPEG (libjpeg), and
// BMP/DIB, TGA, PPM and DDS read here. DXT blocks from DDS stay compressed. Decoding
// never exits or throws; a bad file gives a failed result.
#pragma once
#include <vector>

#include "platform/d3d/d3d8.h"

// Largest image accepted: side and pixel count (the decoded size is so bounded).
constexpr u32 D3D_IMAGE_MAX_SIDE = 8192;
constexpr u32 D3D_IMAGE_MAX_PIXELS = 4096 * 4096;

struct D3dDecodedImage {
  u32 width = 0, height = 0;
  u32 fileFormat = D3DFMT_UNKNOWN;  // the file's own pixel format (D3DFMT_R8G8B8, _P8, ...)
  u32 fileType = 0;                 // D3DXIFF_PNG, _JPG, ...
  u32 format = D3DFMT_A8R8G8B8;     // of bits: A8R8G8B8 (B, G, R, A bytes) or DXT1/3/5
  std::vector<u8> bits;
};

HRESULT D3D_DecodeImage(const u8* data, u32 size, D3dDecodedImage* out);

// Bytes of one level of a DXT image of that size.
u32 D3D_DxtSize(u32 format, u32 width, u32 height);
// DXT blocks to B, G, R, A bytes (for devices without compressed textures).
void D3D_DecodeDxt(u32 format, u32 width, u32 height, const u8* blocks, u8* bgra);
