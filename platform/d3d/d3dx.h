// The helper library calls the game makes: texture creation from an image file in
// memory, and the matrix and projection helpers. Matrices are 16 floats, row-major,
// used with row vectors (translation in the last row).
#pragma once
#include "platform/d3d/device.h"

struct D3dImageInfo {
  u32 width, height, depth, mipLevels;
  u32 format;           // the file's own pixel format
  u32 imageFileFormat;  // D3DXIFF_*
};

// Decodes the file (PNG, JPEG, BMP, DIB, TGA, PPM, DDS) and makes a texture of it. The
// texture has the file's size and one level; width, height, levels, usage, format,
// pool, filters and colour key are accepted as given by the caller and the defaults are
// what the game asks for. Bad data gives D3DXERR_INVALIDDATA.
HRESULT D3DXCreateTextureFromFileInMemoryEx(D3dDevice* device, const void* data, u32 size,
                                            u32 width, u32 height, u32 mipLevels, u32 usage,
                                            u32 format, u32 pool, u32 filter, u32 mipFilter,
                                            u32 colourKey, D3dImageInfo* info, void* palette,
                                            D3dTexture** out);

void D3DXMatrixPerspectiveFovLH(f32 out[16], f32 fovY, f32 aspect, f32 zn, f32 zf);
void D3DXMatrixLookAtLH(f32 out[16], const f32 eye[3], const f32 at[3], const f32 up[3]);
void D3DXMatrixTranspose(f32 out[16], const f32 m[16]);
void D3DXMatrixMultiply(f32 out[16], const f32 a[16], const f32 b[16]);  // a then b
bool D3DXMatrixInverse(f32 out[16], const f32 m[16]);                     // false: singular
void D3DXVec3Project(f32 out[3], const f32 v[3], const D3dViewport& viewport,
                     const f32 projection[16], const f32 view[16], const f32 world[16]);
void D3DXVec3Unproject(f32 out[3], const f32 v[3], const D3dViewport& viewport,
                       const f32 projection[16], const f32 view[16], const f32 world[16]);
