// The recording device: a state shadow, a call log and failures on demand.
#include "platform/d3d/recording.h"

#include <cstring>

// Deletes the texture itself, so a test that wants to see the release must give releasedFlag; that
// flag outlives the object and is the only trace left.
void RecordingTexture::Release() {
  if (releasedFlag) *releasedFlag = true;
  delete this;
}

// An injected failLock wins before any check, and the flags are ignored. Size 0 skips the length
// check, and offset may equal the buffer size. With 16 bytes, offset 12 and size 8: 8 > 16 - 12,
// so the call fails with D3DERR_INVALIDCALL.
HRESULT RecordingBuffer::Lock(u32 offset, u32 size, u8** data, u32) {
  if (failLock != D3D_OK) return failLock;
  if (offset > bytes.size() || (size && size > bytes.size() - offset)) return D3DERR_INVALIDCALL;
  *data = bytes.data() + offset;
  locked = true;
  return D3D_OK;
}

// Clears locked even when the injected failUnlock is returned.
HRESULT RecordingBuffer::Unlock() {
  locked = false;
  return failUnlock;
}

// releaseCounter points at the creating device's buffersReleased, so that device must still exist
// when the buffer is released.
void RecordingBuffer::Release() {
  if (releaseCounter) ++*releaseCounter;
  delete this;
}

// The shadow arrays have no member initialisers, so SetDefaults must run before any of them is
// read.
RecordingDevice::RecordingDevice() { SetDefaults(); }

// Zeroes everything first, so any render or stage state not named below defaults to 0. Textures,
// transforms, shader, stream and indices are reset too. Viewport, params, streamStride and the
// call log are left as they were.
void RecordingDevice::SetDefaults() {
  std::memset(renderStates, 0, sizeof renderStates);
  u32* rs = renderStates;
  rs[D3DRS_ZENABLE] = D3DZB_TRUE;  // the game always asks for a depth buffer
  rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  rs[D3DRS_ZWRITEENABLE] = 1;
  rs[D3DRS_LASTPIXEL] = 1;
  rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_CLIPPING] = 1;
  rs[D3DRS_LIGHTING] = 1;
  rs[D3DRS_COLORVERTEX] = 1;
  rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
  rs[D3DRS_COLORWRITEENABLE] = 0xF;
  rs[D3DRS_BLENDOP] = 1;
  std::memset(stageStates, 0, sizeof stageStates);
  // Only stage 0 is enabled: it modulates the texture with the current colour and takes alpha from
  // the texture. Each stage's texture coordinate index equals its own number.
  for (u32 s = 0; s < D3D_STAGE_COUNT; ++s) {
    u32* ts = stageStates[s];
    ts[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    ts[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    ts[D3DTSS_TEXCOORDINDEX] = s;
    ts[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
    ts[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
    ts[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
    ts[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
    ts[D3DTSS_MINFILTER] = D3DTEXF_POINT;
    ts[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
    textures[s] = nullptr;
  }
  static const f32 identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::memcpy(world, identity, sizeof world);
  std::memcpy(view, identity, sizeof view);
  std::memcpy(projection, identity, sizeof projection);
  vertexShader = 0;
  stream = nullptr;
  indices = nullptr;
}

// Names must match exactly; CreateTextureFromImage is logged as "CreateTexture".
size_t RecordingDevice::Count(const std::string& name) const {
  size_t n = 0;
  for (const RecordedCall& c : calls) n += c.name == name;
  return n;
}

// The returned reference points into calls, so it stays valid only until the next push_back.
// Callers fill object and data at once for that reason.
RecordedCall& RecordingDevice::Log(const char* name, u32 a, u32 b, u32 c, u32 d, u32 e) {
  RecordedCall call;
  call.name = name;
  call.a = a, call.b = b, call.c = c, call.d = d, call.e = e;
  calls.push_back(std::move(call));
  return calls.back();
}

// Fixed capabilities; every field not set here stays zero from the memset.
HRESULT RecordingDevice::GetDeviceCaps(D3dCaps* caps) {
  Log("GetDeviceCaps");
  std::memset(caps, 0, sizeof *caps);
  caps->deviceType = D3DDEVTYPE_HAL;
  caps->maxTextureWidth = caps->maxTextureHeight = 4096;
  caps->maxTextureBlendStages = caps->maxSimultaneousTextures = 8;
  caps->maxPrimitiveCount = 0xFFFFF;
  caps->maxVertexIndex = 0xFFFFFF;
  caps->maxStreams = 1;
  caps->maxStreamStride = 255;
  return D3D_OK;
}

HRESULT RecordingDevice::TestCooperativeLevel() {
  Log("TestCooperativeLevel");
  return cooperativeResult;
}

// Logged before resetResult is checked, so a failed reset still appears in the log but leaves the
// shadow untouched. On success the texture, stream and index pointers are only forgotten; nothing
// is released.
HRESULT RecordingDevice::Reset(const D3dPresentParams& p) {
  Log("Reset", p.backBufferWidth, p.backBufferHeight, (u32)p.windowed, p.swapEffect,
      p.presentationInterval);
  if (resetResult != D3D_OK) return resetResult;
  params = p;
  SetDefaults();
  return D3D_OK;
}

HRESULT RecordingDevice::SetViewport(const D3dViewport& v) {
  Log("SetViewport", v.x, v.y, v.width, v.height);
  viewport = v;
  return D3D_OK;
}

// The z value is not logged.
HRESULT RecordingDevice::Clear(u32 flags, u32 colour, f32, u32 stencil) {
  Log("Clear", flags, colour, stencil);
  return D3D_OK;
}

HRESULT RecordingDevice::BeginScene() {
  Log("BeginScene");
  return beginSceneResult;
}

HRESULT RecordingDevice::EndScene() {
  Log("EndScene");
  return D3D_OK;
}

HRESULT RecordingDevice::Present() {
  Log("Present");
  return D3D_OK;
}

// Logged before the range check, so rejected calls still show in the log.
HRESULT RecordingDevice::SetRenderState(u32 state, u32 value) {
  Log("SetRenderState", state, value);
  if (state >= D3D_RENDERSTATE_COUNT) return D3DERR_INVALIDCALL;
  renderStates[state] = value;
  return D3D_OK;
}

HRESULT RecordingDevice::SetTextureStageState(u32 stage, u32 type, u32 value) {
  Log("SetTextureStageState", stage, type, value);
  if (stage >= D3D_STAGE_COUNT || type >= D3D_STAGESTATE_COUNT) return D3DERR_INVALIDCALL;
  stageStates[stage][type] = value;
  return D3D_OK;
}

// The texture pointer goes into the record's object field, even when the stage is out of range.
HRESULT RecordingDevice::SetTexture(u32 stage, D3dTexture* texture) {
  Log("SetTexture", stage).object = texture;
  if (stage >= D3D_STAGE_COUNT) return D3DERR_INVALIDCALL;
  textures[stage] = texture;
  return D3D_OK;
}

HRESULT RecordingDevice::SetVertexShader(u32 handle) {
  Log("SetVertexShader", handle);
  vertexShader = handle;
  return D3D_OK;
}

// Each register takes 16 bytes: a count of 4 copies 64 bytes from data.
HRESULT RecordingDevice::SetVertexShaderConstant(u32 reg, const void* data, u32 count) {
  RecordedCall& c = Log("SetVertexShaderConstant", reg, count);
  const u8* p = static_cast<const u8*>(data);
  c.data.assign(p, p + count * 16);
  return D3D_OK;
}

// Only world, view and projection update the shadow; any other transform type is logged only.
HRESULT RecordingDevice::SetTransform(u32 type, const f32 m[16]) {
  RecordedCall& c = Log("SetTransform", type);
  const u8* p = reinterpret_cast<const u8*>(m);
  c.data.assign(p, p + 64);
  f32* target = type == D3DTS_WORLD ? world : type == D3DTS_VIEW ? view
                : type == D3DTS_PROJECTION ? projection : nullptr;
  if (target) std::memcpy(target, m, 64);
  return D3D_OK;
}

// index is logged but ignored: a single stream is shadowed, whatever its number.
HRESULT RecordingDevice::SetStreamSource(u32 index, D3dVertexBuffer* vb, u32 stride) {
  Log("SetStreamSource", index, stride).object = vb;
  stream = vb;
  streamStride = stride;
  return D3D_OK;
}

// baseVertex is logged but not kept.
HRESULT RecordingDevice::SetIndices(D3dIndexBuffer* ib, u32 baseVertex) {
  Log("SetIndices", baseVertex).object = ib;
  indices = ib;
  return D3D_OK;
}

// The buffer has length bytes, zero-filled by resize, and *out is nullptr whenever the injected
// result is a failure.
HRESULT RecordingDevice::CreateVertexBuffer(u32 length, u32 usage, u32 fvf, u32 pool,
                                            D3dVertexBuffer** out) {
  Log("CreateVertexBuffer", length, usage, fvf, pool);
  *out = nullptr;
  if (vertexBufferResult != D3D_OK) return vertexBufferResult;
  RecordingBuffer* b = new RecordingBuffer;
  b->bytes.resize(length);
  b->releaseCounter = &buffersReleased;
  *out = b;
  return D3D_OK;
}

HRESULT RecordingDevice::CreateIndexBuffer(u32 length, u32 usage, u32 format, u32 pool,
                                           D3dIndexBuffer** out) {
  Log("CreateIndexBuffer", length, usage, format, pool);
  *out = nullptr;
  if (indexBufferResult != D3D_OK) return indexBufferResult;
  RecordingBuffer* b = new RecordingBuffer;
  b->bytes.resize(length);
  b->releaseCounter = &buffersReleased;
  *out = b;
  return D3D_OK;
}

// Copies image.size bytes from image.bits, so the caller's size must match its data.
HRESULT RecordingDevice::CreateTextureFromImage(const D3dImageData& image, D3dTexture** out) {
  Log("CreateTexture", image.width, image.height, image.format);
  *out = nullptr;
  if (textureResult != D3D_OK) return textureResult;
  RecordingTexture* t = new RecordingTexture;
  t->width = image.width;
  t->height = image.height;
  t->format = image.format;
  t->bits.assign(image.bits, image.bits + image.size);
  *out = t;
  return D3D_OK;
}

// The vertex count follows from the primitive type: a triangle list uses 3 per primitive and a
// strip uses count + 2. A strip of 2 triangles with stride 24 copies 4 vertices, or 96 bytes.
// Other types copy nothing. The current vertex shader is logged as d.
HRESULT RecordingDevice::DrawPrimitiveUP(u32 type, u32 count, const void* vertices, u32 stride) {
  RecordedCall& c = Log("DrawPrimitiveUP", type, count, stride, vertexShader);
  c.object = vertices;
  u32 n = type == D3DPT_TRIANGLELIST ? count * 3 : type == D3DPT_TRIANGLESTRIP ? count + 2 : 0;
  const u8* p = static_cast<const u8*>(vertices);
  c.data.assign(p, p + (size_t)n * stride);
  return D3D_OK;
}

// Records the bound stream as object and the current world matrix as data, not the vertices drawn.
HRESULT RecordingDevice::DrawIndexedPrimitive(u32 type, u32 minIndex, u32 vertexCount,
                                              u32 startIndex, u32 count) {
  RecordedCall& c = Log("DrawIndexedPrimitive", type, minIndex, vertexCount, startIndex, count);
  c.object = stream;
  c.data.assign(reinterpret_cast<const u8*>(world), reinterpret_cast<const u8*>(world) + 64);
  return D3D_OK;
}

void RecordingDevice::GetBackBufferSize(u32* width, u32* height) {
  *width = params.backBufferWidth;
  *height = params.backBufferHeight;
}

// Nothing is drawn, so there is never a back buffer to read.
bool RecordingDevice::ReadBackBuffer(u8*) { return false; }

// The object owns the last device it created.
RecordingObject::~RecordingObject() { delete device; }

// Returns the injected failure before writing anything to mode.
HRESULT RecordingObject::GetAdapterDisplayMode(u32, D3dDisplayMode* mode) {
  if (displayModeResult != D3D_OK) return displayModeResult;
  *mode = desktop;
  return D3D_OK;
}

// Returns the injected failure before touching id.
HRESULT RecordingObject::GetAdapterIdentifier(u32, u32, D3dAdapterIdentifier* id) {
  if (identifierResult != D3D_OK) return identifierResult;
  std::memset(id, 0, sizeof *id);
  std::strcpy(id->description, "Recording Device");
  std::strcpy(id->driver, "recording");
  return D3D_OK;
}

// Deletes the previous device, so any pointer kept to it now dangles. The new device starts from
// the defaults with an empty log; params are copied directly, not through Reset, so nothing is
// logged.
HRESULT RecordingObject::CreateDevice(u32, u32, void*, u32, const D3dPresentParams& params,
                                      D3dDevice** out) {
  *out = nullptr;
  if (createResult != D3D_OK) return createResult;
  delete device;
  device = new RecordingDevice;
  device->params = params;
  *out = device;
  return D3D_OK;
}
