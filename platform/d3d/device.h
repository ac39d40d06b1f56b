// The Direct3D 8 device surface the game draws through: exactly the calls the graphics
// code makes, with Direct3D's numeric values (platform/d3d/d3d8.h). Two implementations:
// the OpenGL device (gl_device.cpp) and the recording device for tests (recording.h).
//
// Direct3DCreate8 hands out the OpenGL implementation unless a test has put another
// object in its place with D3D_SetObjectForTests (see recording.h for the usual set-up).
#pragma once
#include "platform/d3d/d3d8.h"

struct D3dDisplayMode {
  u32 width, height, refreshRate, format;
};

struct D3dAdapterIdentifier {
  char driver[512];
  char description[512];
};

struct D3dPresentParams {
  u32 backBufferWidth, backBufferHeight, backBufferFormat, backBufferCount;
  u32 multiSampleType, swapEffect;
  void* deviceWindow;  // opaque window handle; null: the platform's main window
  i32 windowed;
  i32 enableAutoDepthStencil;
  u32 autoDepthStencilFormat, flags, refreshRate, presentationInterval;
};

struct D3dViewport {
  u32 x, y, width, height;
  f32 minZ, maxZ;
};

// The capability record, fields in the order they are logged.
struct D3dCaps {
  u32 deviceType, adapterOrdinal, caps, caps2, caps3, presentationIntervals, cursorCaps, devCaps;
  u32 primitiveMiscCaps, rasterCaps, zCmpCaps, srcBlendCaps, destBlendCaps, alphaCmpCaps;
  u32 shadeCaps, textureCaps, textureFilterCaps, cubeTextureFilterCaps, volumeTextureFilterCaps;
  u32 textureAddressCaps, volumeTextureAddressCaps, lineCaps, maxTextureWidth, maxTextureHeight;
  u32 maxVolumeExtent, maxTextureRepeat, maxTextureAspectRatio, maxAnisotropy;
  f32 maxVertexW, guardBandLeft, guardBandTop, guardBandRight, guardBandBottom, extentsAdjust;
  u32 stencilCaps, fvfCaps, textureOpCaps, maxTextureBlendStages, maxSimultaneousTextures;
  u32 vertexProcessingCaps, maxActiveLights, maxUserClipPlanes, maxVertexBlendMatrices;
  u32 maxVertexBlendMatrixIndex;
  f32 maxPointSize;
  u32 maxPrimitiveCount, maxVertexIndex, maxStreams, maxStreamStride, vertexShaderVersion;
  u32 maxVertexShaderConst, pixelShaderVersion;
  f32 maxPixelShaderValue;
};

// A decoded image ready for upload: 32-bit B, G, R, A bytes per pixel, or DXT blocks.
struct D3dImageData {
  u32 width, height;
  u32 format;  // D3DFMT_A8R8G8B8, D3DFMT_DXT1, D3DFMT_DXT3 or D3DFMT_DXT5
  const u8* bits;
  u32 size;
};

class D3dTexture {
 public:
  virtual ~D3dTexture() {}
  virtual void Release() = 0;  // frees the texture
  u32 width = 0, height = 0, format = 0;
};

class D3dVertexBuffer {
 public:
  virtual ~D3dVertexBuffer() {}
  virtual HRESULT Lock(u32 offset, u32 size, u8** data, u32 flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual void Release() = 0;
};

class D3dIndexBuffer {
 public:
  virtual ~D3dIndexBuffer() {}
  virtual HRESULT Lock(u32 offset, u32 size, u8** data, u32 flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual void Release() = 0;
};

class D3dDevice {
 public:
  virtual ~D3dDevice() {}
  virtual HRESULT GetDeviceCaps(D3dCaps* caps) = 0;
  virtual HRESULT TestCooperativeLevel() = 0;
  virtual HRESULT Reset(const D3dPresentParams& params) = 0;
  virtual HRESULT SetViewport(const D3dViewport& viewport) = 0;
  virtual HRESULT Clear(u32 flags, u32 colour, f32 z, u32 stencil) = 0;  // whole target
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  virtual HRESULT Present() = 0;  // whole back buffer
  virtual HRESULT SetRenderState(u32 state, u32 value) = 0;
  virtual HRESULT SetTextureStageState(u32 stage, u32 type, u32 value) = 0;
  virtual HRESULT SetTexture(u32 stage, D3dTexture* texture) = 0;
  virtual HRESULT SetVertexShader(u32 fvfOrHandle) = 0;
  virtual HRESULT SetVertexShaderConstant(u32 reg, const void* data, u32 count) = 0;
  virtual HRESULT SetTransform(u32 type, const f32 m[16]) = 0;
  virtual HRESULT SetStreamSource(u32 stream, D3dVertexBuffer* vb, u32 stride) = 0;
  virtual HRESULT SetIndices(D3dIndexBuffer* ib, u32 baseVertex) = 0;
  virtual HRESULT CreateVertexBuffer(u32 length, u32 usage, u32 fvf, u32 pool,
                                     D3dVertexBuffer** out) = 0;
  virtual HRESULT CreateIndexBuffer(u32 length, u32 usage, u32 format, u32 pool,
                                    D3dIndexBuffer** out) = 0;
  // Texture creation for the image loader (d3dx.h): one level from decoded data.
  virtual HRESULT CreateTextureFromImage(const D3dImageData& image, D3dTexture** out) = 0;
  virtual HRESULT DrawPrimitiveUP(u32 type, u32 primitiveCount, const void* vertices,
                                  u32 stride) = 0;
  virtual HRESULT DrawIndexedPrimitive(u32 type, u32 minIndex, u32 vertexCount, u32 startIndex,
                                       u32 primitiveCount) = 0;
  // Back-buffer size and read-back for screenshots and tests: RGBA bytes, top row first.
  // False when the device keeps no pixels.
  virtual void GetBackBufferSize(u32* width, u32* height) = 0;
  virtual bool ReadBackBuffer(u8* rgba) = 0;
};

// The Direct3D object: adapter queries and device creation.
class D3dObject {
 public:
  virtual ~D3dObject() {}
  virtual HRESULT GetAdapterDisplayMode(u32 adapter, D3dDisplayMode* mode) = 0;
  virtual HRESULT GetAdapterIdentifier(u32 adapter, u32 flags, D3dAdapterIdentifier* id) = 0;
  virtual HRESULT CreateDevice(u32 adapter, u32 deviceType, void* focusWindow, u32 behaviour,
                               const D3dPresentParams& params, D3dDevice** out) = 0;
};

// The process-wide Direct3D object; null when sdkVersion is not the expected one or no
// implementation can start.
D3dObject* Direct3DCreate8(u32 sdkVersion);
// Tests: Direct3DCreate8 returns this object instead (null restores the OpenGL one).
void D3D_SetObjectForTests(D3dObject* object);
