// A device that draws nothing: it keeps a shadow of every state (starting from
// Direct3D's defaults after creation and after each reset), logs every call, and fails
// on demand. Tests of the graphics code run on it.
//
// Usual set-up in a test:
//   RecordingObject d3d;                 // the Direct3D object that creates RecordingDevices
//   D3D_SetObjectForTests(&d3d);         // Direct3DCreate8 now returns it
//   DEV_GameInit();                      // graphics/device.h: creates the device through it
//   RecordingDevice* dev = d3d.device;   // inspect dev->calls, dev->renderStates, ...
//   ...
//   D3D_SetObjectForTests(nullptr);
// Code that needs only a current device, without the start-up sequence, can call
// DEV_SetDeviceForTests(&recordingDevice) from graphics/device.h instead.
#pragma once
#include <string>
#include <vector>

#include "platform/d3d/device.h"

struct RecordedCall {
  std::string name;       // the device call, e.g. "SetRenderState", "DrawPrimitiveUP"
  u32 a = 0, b = 0, c = 0, d = 0, e = 0;  // its numeric arguments in order
  const void* object = nullptr;            // texture, buffer or vertex pointer passed
  std::vector<u8> data;   // DrawPrimitiveUP: the vertices; SetTransform: the 64 bytes
};

class RecordingTexture : public D3dTexture {
 public:
  void Release() override;
  std::vector<u8> bits;
  bool* releasedFlag = nullptr;  // set to true on Release when given
};

class RecordingBuffer : public D3dVertexBuffer, public D3dIndexBuffer {
 public:
  HRESULT Lock(u32 offset, u32 size, u8** data, u32 flags) override;
  HRESULT Unlock() override;
  void Release() override;
  std::vector<u8> bytes;
  HRESULT failLock = D3D_OK, failUnlock = D3D_OK;
  bool locked = false;
  int* releaseCounter = nullptr;
};

class RecordingDevice : public D3dDevice {
 public:
  RecordingDevice();
  void SetDefaults();  // Direct3D's state after creation or reset

  // Failures on demand.
  HRESULT cooperativeResult = D3D_OK;  // e.g. D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET
  HRESULT resetResult = D3D_OK;
  HRESULT vertexBufferResult = D3D_OK;
  HRESULT indexBufferResult = D3D_OK;
  HRESULT textureResult = D3D_OK;
  HRESULT beginSceneResult = D3D_OK;

  // The shadow.
  u32 renderStates[D3D_RENDERSTATE_COUNT];
  u32 stageStates[D3D_STAGE_COUNT][D3D_STAGESTATE_COUNT];
  D3dTexture* textures[D3D_STAGE_COUNT];
  u32 vertexShader = 0;
  f32 world[16], view[16], projection[16];
  D3dViewport viewport = {};
  D3dPresentParams params = {};
  D3dVertexBuffer* stream = nullptr;
  u32 streamStride = 0;
  D3dIndexBuffer* indices = nullptr;
  std::vector<RecordedCall> calls;
  int buffersReleased = 0;  // vertex and index buffers released so far

  void ClearLog() { calls.clear(); }
  size_t Count(const std::string& name) const;  // calls of that name in the log

  HRESULT GetDeviceCaps(D3dCaps* caps) override;
  HRESULT TestCooperativeLevel() override;
  HRESULT Reset(const D3dPresentParams& params) override;
  HRESULT SetViewport(const D3dViewport& viewport) override;
  HRESULT Clear(u32 flags, u32 colour, f32 z, u32 stencil) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Present() override;
  HRESULT SetRenderState(u32 state, u32 value) override;
  HRESULT SetTextureStageState(u32 stage, u32 type, u32 value) override;
  HRESULT SetTexture(u32 stage, D3dTexture* texture) override;
  HRESULT SetVertexShader(u32 fvfOrHandle) override;
  HRESULT SetVertexShaderConstant(u32 reg, const void* data, u32 count) override;
  HRESULT SetTransform(u32 type, const f32 m[16]) override;
  HRESULT SetStreamSource(u32 stream, D3dVertexBuffer* vb, u32 stride) override;
  HRESULT SetIndices(D3dIndexBuffer* ib, u32 baseVertex) override;
  HRESULT CreateVertexBuffer(u32 length, u32 usage, u32 fvf, u32 pool,
                             D3dVertexBuffer** out) override;
  HRESULT CreateIndexBuffer(u32 length, u32 usage, u32 format, u32 pool,
                            D3dIndexBuffer** out) override;
  HRESULT CreateTextureFromImage(const D3dImageData& image, D3dTexture** out) override;
  HRESULT DrawPrimitiveUP(u32 type, u32 primitiveCount, const void* vertices,
                          u32 stride) override;
  HRESULT DrawIndexedPrimitive(u32 type, u32 minIndex, u32 vertexCount, u32 startIndex,
                               u32 primitiveCount) override;
  void GetBackBufferSize(u32* width, u32* height) override;
  bool ReadBackBuffer(u8* rgba) override;

 private:
  RecordedCall& Log(const char* name, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0, u32 e = 0);
};

// The Direct3D object of the tests: reports an 1024x768 desktop and an adapter named
// "Recording Device", and creates RecordingDevices (the last one in `device`).
class RecordingObject : public D3dObject {
 public:
  ~RecordingObject() override;
  D3dDisplayMode desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
  HRESULT displayModeResult = D3D_OK;
  HRESULT identifierResult = D3D_OK;
  HRESULT createResult = D3D_OK;
  RecordingDevice* device = nullptr;  // owned; replaced by the next CreateDevice

  HRESULT GetAdapterDisplayMode(u32 adapter, D3dDisplayMode* mode) override;
  HRESULT GetAdapterIdentifier(u32 adapter, u32 flags, D3dAdapterIdentifier* id) override;
  HRESULT CreateDevice(u32 adapter, u32 deviceType, void* focusWindow, u32 behaviour,
                       const D3dPresentParams& params, D3dDevice** out) override;
};
