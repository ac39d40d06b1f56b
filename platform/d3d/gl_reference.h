// Plain OpenGL drawing for comparison in benchmarks: the same pre-transformed,
// textured quads that the game batches, drawn with no state tracking at all.
#pragma once
#include "platform/d3d/device.h"

// vertices: `count` vertices of 28 bytes (x, y, z, rhw, ARGB, u, v) as triangle lists.
// The device must be the OpenGL one; its own state is marked unknown afterwards.
void D3D_DrawDirect(D3dDevice* device, D3dTexture* texture, const void* vertices, u32 count);
// Waits until the device has drawn everything asked so far.
void D3D_Finish(D3dDevice* device);
