// The device on OpenGL (compatibility profile, fixed function) through libepoxy.
// The back buffer is a framebuffer object of the chosen size; Present scales it into
// the window with its aspect kept (windowed, the window's client area is its size).
// Matrices are row-major for row vectors and load unchanged; the projection gets
// z' = 2z - w; pre-transformed vertices go through an orthographic projection with the
// half-pixel offset. GL loses no device, so the cooperative level is always fine.
#include <SDL.h>
#include <epoxy/gl.h>

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/d3d/device.h"
#include "platform/d3d/gl_internal.h"
#include "platform/d3d/image.h"
#include "platform/d3d/png.h"
#include "platform/window.h"

namespace {

// Declared ahead so textures and buffers can point back at the device that made them.
class GlDevice;

// Direct3D comparisons 1 to 8 run in the same order as GL's consecutive GL_NEVER to GL_ALWAYS; any
// other value compares as always. Example: D3DCMP_LESSEQUAL, 4, gives GL_NEVER + 3, which is
// GL_LEQUAL.
GLenum CmpFunc(u32 v) { return v >= 1 && v <= 8 ? GL_NEVER + (v - 1) : GL_ALWAYS; }

GLenum BlendFactor(u32 v) {
  // Indexed by the Direct3D blend value. Entry 0 is not one of them and gives zero; entries 1 to
  // 11 follow D3DBLEND_ZERO to D3DBLEND_SRCALPHASAT. Any value past the table gives GL_ONE.
  static const GLenum table[] = {GL_ZERO, GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                                 GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA,
                                 GL_ONE_MINUS_DST_ALPHA, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR,
                                 GL_SRC_ALPHA_SATURATE};
  return v < sizeof table / sizeof table[0] ? table[v] : GL_ONE;
}

GLenum AddressMode(u32 v) {
  // Wrap and any unknown mode repeat.
  switch (v) {
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
  }
}

// Turns a primitive count into a vertex count. Example: 2 triangles are 4 vertices as a strip or
// fan and 6 as a list. Unknown types are treated as lists.
GLenum PrimitiveMode(u32 type, u32 count, u32* vertices) {
  switch (type) {
    case D3DPT_POINTLIST: *vertices = count; return GL_POINTS;
    case D3DPT_LINELIST: *vertices = count * 2; return GL_LINES;
    case D3DPT_LINESTRIP: *vertices = count + 1; return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: *vertices = count + 2; return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: *vertices = count + 2; return GL_TRIANGLE_FAN;
    default: *vertices = count * 3; return GL_TRIANGLES;
  }
}

// Keeps the GL name and its device, so Release can clear the device's references before deleting.
class GlTexture : public D3dTexture {
 public:
  GLuint id = 0;
  GlDevice* device = nullptr;
  void Release() override;
};

// One class serves both buffer kinds, with target picking the GL binding. The shadow is a CPU
// copy: Lock hands it out, and Unlock uploads all of it, whatever range was locked.
class GlBuffer : public D3dVertexBuffer, public D3dIndexBuffer {
 public:
  GLuint id = 0;
  GLenum target = GL_ARRAY_BUFFER;
  std::vector<u8> shadow;
  GlDevice* device = nullptr;
  HRESULT Lock(u32 offset, u32 size, u8** data, u32) override {
    // A range past the end is refused; a size of 0 is accepted with only the offset checked.
    // Example: on a 64-byte buffer, Lock(48, 32) fails and Lock(48, 0) points at the last 16
    // bytes.
    if (offset > shadow.size() || (size && size > shadow.size() - offset)) return D3DERR_INVALIDCALL;
    *data = shadow.data() + offset;
    return D3D_OK;
  }
  HRESULT Unlock() override {
    glBindBuffer(target, id);
    // Reallocates the GL store from the full shadow on every unlock.
    glBufferData(target, (GLsizeiptr)shadow.size(), shadow.data(), GL_STATIC_DRAW);
    glBindBuffer(target, 0);
    return D3D_OK;
  }
  void Release() override;
};

// A stage's Direct3D states as last set, and its texture. GL sees them only when ApplyStages runs
// at draw time.
struct StageShadow {
  u32 states[D3D_STAGESTATE_COUNT];
  GlTexture* texture;
};

// Direct3D calls mostly update shadows of state. Triangles drawn from memory gather in pending and
// reach GL in Flush. A call that changes what a draw would use flushes first, so queued triangles
// are drawn with the state in force when they were queued.
class GlDevice : public D3dDevice {
 public:
  SDL_Window* window = nullptr;
  WindowHandle owner = nullptr;  // the platform window, once the game has given it
  GLuint fbo = 0, colourRb = 0, depthRb = 0;
  GLuint samplers[D3D_STAGE_COUNT] = {};
  u32 width = 0, height = 0;
  bool windowed = true;
  bool compressed = false;
  // Texture units in use. Stages past this count are stored but never drawn with.
  u32 units = 1;
  // Render states by Direct3D index. They are read back when GL needs two of them in one call, or
  // when a restore is needed.
  u32 rs[D3D_RENDERSTATE_COUNT];
  StageShadow stages[D3D_STAGE_COUNT];
  u32 fvf = 0;
  f32 world[16], view[16], projection[16];
  // Set when world, view or projection changes; cleared when ApplyMatrices loads them.
  bool matricesDirty = true;
  int loadedSpace = -1;  // 0 pre-transformed, 1 world; -1 unknown
  // Bound by SetStreamSource and SetIndices, and read only by DrawIndexedPrimitive.
  GlBuffer* stream = nullptr;
  u32 streamStride = 0;
  GlBuffer* indices = nullptr;

  // Needs the GL context current. Creates one sampler per stage and the back buffer's framebuffer
  // and renderbuffers; ApplyParams then gives them their size.
  bool Init(SDL_Window* w, const D3dPresentParams& params) {
    window = w;
    compressed = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    GLint n = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &n);
    // Clamped to 1..D3D_STAGE_COUNT, so the stage and cache arrays cover every unit used.
    units = n < 1 ? 1 : n > (GLint)D3D_STAGE_COUNT ? D3D_STAGE_COUNT : (u32)n;
    glGenSamplers(D3D_STAGE_COUNT, samplers);
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &colourRb);
    glGenRenderbuffers(1, &depthRb);
    return ApplyParams(params) == D3D_OK;
  }

  HRESULT ApplyParams(const D3dPresentParams& p) {
    // A zero width or height means 800 or 600. Sizes over 8192 are refused before anything
    // changes.
    u32 w = p.backBufferWidth ? p.backBufferWidth : 800, h = p.backBufferHeight ? p.backBufferHeight : 600;
    if (w > 8192 || h > 8192) return D3DERR_INVALIDCALL;
    windowed = p.windowed != 0;
    // With a platform window, the platform layer sets fullscreen and the buffer size, and the SDL
    // window is resized only when windowed. Without one, the SDL window goes to desktop
    // fullscreen, which keeps the display mode; Present then scales the back buffer into it.
    if (p.deviceWindow) {
      WindowHandle handle = static_cast<WindowHandle>(p.deviceWindow);
      owner = handle;
      PLAT_SetFullscreen(handle, !windowed);
      PLAT_SetBackBufferSize(handle, (i32)w, (i32)h);
      if (windowed && window) SDL_SetWindowSize(window, (int)w, (int)h);
    } else if (window) {
      if (windowed) {
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowSize(window, (int)w, (int)h);
      } else {
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
      }
    }
    // Every reset reallocates both renderbuffers at the new size, and their contents are lost.
    width = w, height = h;
    glBindRenderbuffer(GL_RENDERBUFFER, colourRb);
    // X8R8G8B8: no destination alpha, so a blend that touches alpha (the subtractive one
    // zeroes it) can never leave a see-through pixel in a screenshot or on a compositor.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, (GLsizei)w, (GLsizei)h);
    glBindRenderbuffer(GL_RENDERBUFFER, depthRb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, (GLsizei)w, (GLsizei)h);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colourRb);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb);
    // An incomplete framebuffer fails before any state is set, and Init fails with it.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return E_FAIL;
    SetDefaults();
    D3dViewport vp = {0, 0, w, h, 0.0f, 1.0f};
    // The viewport covers the whole new buffer.
    SetViewport(vp);
    return D3D_OK;
  }

  // Direct3D's state after creation or reset, applied to GL.
  void SetDefaults() {
    // The GL state set here matches the rs and stage values written below, so shadows and GL agree
    // from the start.
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_ALPHA_TEST);
    glAlphaFunc(GL_ALWAYS, 0.0f);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_DITHER);
    // Zeroed first, so only the non-zero defaults need writing.
    std::memset(rs, 0, sizeof rs);
    rs[D3DRS_ZENABLE] = D3DZB_TRUE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = 1;
    rs[D3DRS_LASTPIXEL] = 1;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_LIGHTING] = 1;
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    // Stage 0 multiplies its texture by the incoming colour and passes the texture's alpha; every
    // other stage starts disabled. Samplers get repeat and nearest to match the stored address and
    // filter values.
    for (u32 s = 0; s < D3D_STAGE_COUNT; ++s) {
      u32* ts = stages[s].states;
      std::memset(ts, 0, sizeof stages[s].states);
      ts[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
      ts[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
      ts[D3DTSS_COLORARG1] = ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
      ts[D3DTSS_COLORARG2] = ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
      ts[D3DTSS_TEXCOORDINDEX] = s;
      ts[D3DTSS_ADDRESSU] = ts[D3DTSS_ADDRESSV] = ts[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
      ts[D3DTSS_MAGFILTER] = ts[D3DTSS_MINFILTER] = D3DTEXF_POINT;
      stages[s].texture = nullptr;
      glSamplerParameteri(samplers[s], GL_TEXTURE_WRAP_S, GL_REPEAT);
      glSamplerParameteri(samplers[s], GL_TEXTURE_WRAP_T, GL_REPEAT);
      glSamplerParameteri(samplers[s], GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glSamplerParameteri(samplers[s], GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    static const f32 identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(world, identity, 64);
    std::memcpy(view, identity, 64);
    std::memcpy(projection, identity, 64);
    matricesDirty = true;
    loadedSpace = -1;  // the orthographic projection depends on the back-buffer size
    // Every unit's binding and combiner are sent again at the next draw.
    for (UnitApplied& u : applied) u.valid = false;
    fvf = 0;
    // The buffer pointers are dropped, so indexed draws are refused until buffers are bound again.
    stream = nullptr;
    indices = nullptr;
  }

  // Called as a texture is deleted, so that no stage shadow or unit cache goes on referring to it.
  void Forget(GlTexture* t) {
    for (StageShadow& s : stages)
      if (s.texture == t) s.texture = nullptr;
    for (UnitApplied& u : applied)  // GL unbinds it, and may hand its name out again
      if (u.texture == t->id) u.valid = false;
  }
  // Called as a buffer is deleted, so DrawIndexedPrimitive refuses to draw until another is bound.
  void Forget(GlBuffer* b) {
    if (stream == b) stream = nullptr;
    if (indices == b) indices = nullptr;
  }

  // Fields not set stay 0. Limits come from GL queries; the rest are fixed values for what this
  // device handles.
  HRESULT GetDeviceCaps(D3dCaps* caps) override {
    std::memset(caps, 0, sizeof *caps);
    GLint maxTex = 0, maxVerts = 0, maxIdx = 0, maxPlanes = 0, maxLights = 0;
    GLfloat point[2] = {1, 1};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTex);
    glGetIntegerv(GL_MAX_ELEMENTS_VERTICES, &maxVerts);
    glGetIntegerv(GL_MAX_ELEMENTS_INDICES, &maxIdx);
    glGetIntegerv(GL_MAX_CLIP_PLANES, &maxPlanes);
    glGetIntegerv(GL_MAX_LIGHTS, &maxLights);
    glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, point);
    caps->deviceType = D3DDEVTYPE_HAL;
    caps->presentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | 1;
    caps->zCmpCaps = caps->alphaCmpCaps = 0xFF;
    caps->srcBlendCaps = caps->destBlendCaps = 0x1FFF;
    caps->textureAddressCaps = 0x1F;
    caps->maxTextureWidth = caps->maxTextureHeight = (u32)maxTex;
    caps->maxTextureRepeat = (u32)maxTex;
    caps->maxTextureAspectRatio = (u32)maxTex;
    caps->maxAnisotropy = 1;
    caps->maxVertexW = 1.0e10f;
    caps->maxTextureBlendStages = caps->maxSimultaneousTextures = units;
    caps->maxActiveLights = (u32)maxLights;
    caps->maxUserClipPlanes = (u32)maxPlanes;
    caps->maxPointSize = point[1];
    caps->maxPrimitiveCount = 0xFFFFF;
    // At least 0xFFFF, so every 16-bit index is in range.
    caps->maxVertexIndex = maxVerts > 0xFFFF ? (u32)maxVerts : 0xFFFF;
    // One stream, since SetStreamSource ignores the stream number.
    caps->maxStreams = 1;
    caps->maxStreamStride = 255;
    (void)maxIdx;
    return D3D_OK;
  }

  HRESULT TestCooperativeLevel() override { return D3D_OK; }
  HRESULT Reset(const D3dPresentParams& p) override {
    // Queued triangles are drawn into the old buffer before it is reallocated.
    Flush();
    return ApplyParams(p);
  }

  // Flushes because queued triangles belong to the old viewport. Direct3D counts y from the top
  // and GL from the bottom. Example: in a buffer 600 pixels high, y 100 and height 200 give GL y
  // 600 - 300 = 300.
  HRESULT SetViewport(const D3dViewport& v) override {
    Flush();
    glViewport((GLint)v.x, (GLint)height - (GLint)(v.y + v.height), (GLsizei)v.width, (GLsizei)v.height);
    glDepthRange(v.minZ, v.maxZ);
    return D3D_OK;
  }

  // The stencil value is ignored, since the back buffer has no stencil.
  HRESULT Clear(u32 flags, u32 colour, f32 z, u32) override {
    Flush();
    GLbitfield mask = 0;
    // Binds the back buffer so the clear never reaches the window.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (flags & D3DCLEAR_TARGET) {
      // glClear obeys the write masks, so both are opened here and then restored from the shadowed
      // states.
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      // The ARGB colour is split into GL's RGBA floats.
      glClearColor((colour >> 16 & 255) / 255.0f, (colour >> 8 & 255) / 255.0f, (colour & 255) / 255.0f,
                   (colour >> 24 & 255) / 255.0f);
      mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
      glDepthMask(GL_TRUE);
      glClearDepth(z);
      mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (mask) glClear(mask);
    ApplyColourMask();
    glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    return D3D_OK;
  }

  // Drawing goes into the back buffer, not the window's framebuffer, until Present copies it.
  HRESULT BeginScene() override {
    Flush();
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    return D3D_OK;
  }
  HRESULT EndScene() override { return D3D_OK; }

  HRESULT Present() override {
    Flush();
    // The screenshot is read from the back buffer before the copy to the window.
    const char* shot = D3D_PendingScreenshotPath();
    if (shot && *shot) {
      std::vector<u8> rgba((size_t)width * height * 4);
      if (ReadBackBuffer(rgba.data())) D3D_WritePng(shot, rgba.data(), width, height);
    }
    if (window) {
      // The window as it is, which the pointer is mapped through too.
      int dw = 0, dh = 0;
      if (owner) PLAT_GetClientSize(owner, &dw, &dh);
      else SDL_GL_GetDrawableSize(window, &dw, &dh);
      glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      glDisable(GL_SCISSOR_TEST);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      // Scale to fit with the aspect kept, centred.
      double s = std::fmin((double)dw / width, (double)dh / height);
      // Example: 800 by 600 into 1920 by 1080 gives s = min(2.4, 1.8) = 1.8, a 1440 by 1080
      // picture at x 240, y 0. The black clear fills the side bars.
      int w = (int)(width * s), h = (int)(height * s);
      int x = (dw - w) / 2, y = (dh - h) / 2;
      // At exactly 1:1 the copy uses nearest sampling, so pixels stay exact; any scaling filters
      // linearly.
      bool same = w == (int)width && h == (int)height;
      glBlitFramebuffer(0, 0, (GLint)width, (GLint)height, x, y, x + w, y + h, GL_COLOR_BUFFER_BIT,
                        same ? GL_NEAREST : GL_LINEAR);
      SDL_GL_SwapWindow(window);
      // The back buffer is bound again and its colour mask restored, since the clear above opened
      // it.
      glBindFramebuffer(GL_FRAMEBUFFER, fbo);
      ApplyColourMask();
    }
    return D3D_OK;
  }

  // Bits 0 to 3 enable red, green, blue and alpha.
  void ApplyColourMask() {
    u32 m = rs[D3DRS_COLORWRITEENABLE];
    glColorMask(m & 1, (m >> 1) & 1, (m >> 2) & 1, (m >> 3) & 1);
  }

  void ApplyCull() {
    // Both count winding as the triangle appears in the picture: Direct3D's CCW culls
    // what GL calls counter-clockwise (the back faces when GL's front is clockwise).
    u32 c = rs[D3DRS_CULLMODE];
    if (c == D3DCULL_NONE) {
      glDisable(GL_CULL_FACE);
      return;
    }
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(c == D3DCULL_CCW ? GL_BACK : GL_FRONT);
  }

  // Unknown states are refused. Only a change of value flushes, and the shadow takes every value,
  // even for states with no GL effect here.
  HRESULT SetRenderState(u32 state, u32 v) override {
    if (state >= D3D_RENDERSTATE_COUNT) return D3DERR_INVALIDCALL;
    if (rs[state] != v) Flush();
    rs[state] = v;
    switch (state) {
      case D3DRS_ZENABLE: v ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST); break;
      case D3DRS_ZWRITEENABLE: glDepthMask(v ? GL_TRUE : GL_FALSE); break;
      case D3DRS_ZFUNC: glDepthFunc(CmpFunc(v)); break;
      case D3DRS_ALPHATESTENABLE: v ? glEnable(GL_ALPHA_TEST) : glDisable(GL_ALPHA_TEST); break;
      case D3DRS_ALPHAFUNC:
      case D3DRS_ALPHAREF:
        // GL sets the test function and reference in one call, so either state resends both. The
        // reference is the low byte scaled to 0..1; for example, 128 gives about 0.502.
        glAlphaFunc(CmpFunc(rs[D3DRS_ALPHAFUNC]), (rs[D3DRS_ALPHAREF] & 255) / 255.0f);
        break;
      case D3DRS_ALPHABLENDENABLE: v ? glEnable(GL_BLEND) : glDisable(GL_BLEND); break;
      case D3DRS_SRCBLEND:
      case D3DRS_DESTBLEND:
        // Both factors go in one GL call, so either state resends the pair.
        glBlendFunc(BlendFactor(rs[D3DRS_SRCBLEND]), BlendFactor(rs[D3DRS_DESTBLEND]));
        break;
      case D3DRS_CULLMODE: ApplyCull(); break;
      case D3DRS_SHADEMODE: glShadeModel(v == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH); break;
      case D3DRS_FILLMODE:
        glPolygonMode(GL_FRONT_AND_BACK, v == D3DFILL_POINT ? GL_POINT : v == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL);
        break;
      case D3DRS_ZBIAS:
        // Larger bias draws nearer; the offset is in units of the depth resolution.
        if (v) {
          glEnable(GL_POLYGON_OFFSET_FILL);
          // Example: a bias of 2 moves depth by 8 units plus one slope step toward the viewer.
          glPolygonOffset(-1.0f, -(f32)v * 4.0f);
        } else {
          glDisable(GL_POLYGON_OFFSET_FILL);
        }
        break;
      case D3DRS_COLORWRITEENABLE: ApplyColourMask(); break;
      case D3DRS_DITHERENABLE: v ? glEnable(GL_DITHER) : glDisable(GL_DITHER); break;
      default: break;  // lighting and fog are not drawn: the game never turns them on
    }
    return D3D_OK;
  }

  HRESULT SetTextureStageState(u32 stage, u32 type, u32 v) override {
    // Flushes on every call, changed or not, and before the range check.
    Flush();
    if (stage >= D3D_STAGE_COUNT || type >= D3D_STAGESTATE_COUNT) return D3DERR_INVALIDCALL;
    stages[stage].states[type] = v;
    GLuint s = samplers[stage];
    // Only U and V addressing and the min and mag filters touch the sampler. Every other stage
    // state is read by ApplyStages at draw time.
    switch (type) {
      case D3DTSS_ADDRESSU: glSamplerParameteri(s, GL_TEXTURE_WRAP_S, (GLint)AddressMode(v)); break;
      case D3DTSS_ADDRESSV: glSamplerParameteri(s, GL_TEXTURE_WRAP_T, (GLint)AddressMode(v)); break;
      case D3DTSS_MINFILTER:
        // Any filter other than point becomes linear. The mip filter is only stored.
        glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, v == D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR);
        break;
      case D3DTSS_MAGFILTER:
        glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, v == D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR);
        break;
      default: break;
    }
    return D3D_OK;
  }

  // Stored only; GL binds the texture in ApplyStages at the next draw.
  HRESULT SetTexture(u32 stage, D3dTexture* t) override {
    if (stage >= D3D_STAGE_COUNT) return D3DERR_INVALIDCALL;
    if (stages[stage].texture != t) Flush();
    stages[stage].texture = static_cast<GlTexture*>(t);
    return D3D_OK;
  }

  // Holds a vertex format. ApplyFormat refuses values with bits above 0xFFF.
  HRESULT SetVertexShader(u32 handle) override {
    if (fvf != handle) Flush();
    fvf = handle;
    return D3D_OK;
  }
  // Accepted and ignored, since nothing here runs shaders.
  HRESULT SetVertexShaderConstant(u32, const void*, u32) override { return D3D_OK; }

  HRESULT SetTransform(u32 type, const f32 m[16]) override {
    f32* target = type == D3DTS_WORLD ? world : type == D3DTS_VIEW ? view
                  : type == D3DTS_PROJECTION ? projection : nullptr;
    if (!target) return D3DERR_INVALIDCALL;
    // An identical matrix neither flushes nor dirties, so setting the same matrix again keeps the
    // batch.
    if (std::memcmp(target, m, 64) == 0) return D3D_OK;
    Flush();
    std::memcpy(target, m, 64);
    matricesDirty = true;
    return D3D_OK;
  }

  // No flush: only DrawIndexedPrimitive reads these, and it flushes first. The stream number is
  // ignored.
  HRESULT SetStreamSource(u32, D3dVertexBuffer* vb, u32 stride) override {
    stream = static_cast<GlBuffer*>(vb);
    streamStride = stride;
    return D3D_OK;
  }
  HRESULT SetIndices(D3dIndexBuffer* ib, u32) override {
    indices = static_cast<GlBuffer*>(ib);
    return D3D_OK;
  }

  HRESULT MakeBuffer(u32 length, GLenum target, GlBuffer** out) {
    *out = nullptr;
    // Lengths run from 1 byte to 256 MiB. The shadow starts zeroed, and the GL store is allocated
    // at the same size but stays empty until the first Unlock.
    if (length == 0 || length > (256u << 20)) return D3DERR_INVALIDCALL;
    GlBuffer* b = new GlBuffer;
    b->target = target;
    b->device = this;
    b->shadow.assign(length, 0);
    glGenBuffers(1, &b->id);
    glBindBuffer(target, b->id);
    glBufferData(target, length, nullptr, GL_STATIC_DRAW);
    glBindBuffer(target, 0);
    *out = b;
    return D3D_OK;
  }
  HRESULT CreateVertexBuffer(u32 length, u32, u32, u32, D3dVertexBuffer** out) override {
    GlBuffer* b;
    // MakeBuffer nulls b on failure, so out is null along with the error.
    HRESULT hr = MakeBuffer(length, GL_ARRAY_BUFFER, &b);
    *out = b;
    return hr;
  }
  // The index format is not kept: DrawIndexedPrimitive always reads 16-bit indices.
  HRESULT CreateIndexBuffer(u32 length, u32, u32, u32, D3dIndexBuffer** out) override {
    GlBuffer* b;
    HRESULT hr = MakeBuffer(length, GL_ELEMENT_ARRAY_BUFFER, &b);
    *out = b;
    return hr;
  }

  HRESULT CreateTextureFromImage(const D3dImageData& img, D3dTexture** out) override {
    // Flushes because the upload rebinds texture unit 0.
    Flush();
    *out = nullptr;
    bool dxt = img.format == D3DFMT_DXT1 || img.format == D3DFMT_DXT3 || img.format == D3DFMT_DXT5;
    // The bytes the data must hold. Example: 64 by 64 uncompressed needs 16384.
    u32 need = dxt ? D3D_DxtSize(img.format, img.width, img.height) : img.width * img.height * 4;
    if (!img.bits || img.size < need || img.width == 0 || img.height == 0) return D3DERR_INVALIDCALL;
    GlTexture* t = new GlTexture;
    t->device = this;
    t->width = img.width, t->height = img.height, t->format = img.format;
    glGenTextures(1, &t->id);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t->id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);  // one level
    // Rows are packed, with no padding to 4 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // S3TC data is uploaded as it is when the driver supports it; otherwise it is first decoded to
    // BGRA here.
    if (dxt && compressed) {
      GLenum f = img.format == D3DFMT_DXT1 ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
                 : img.format == D3DFMT_DXT3 ? GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
                                             : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
      glCompressedTexImage2D(GL_TEXTURE_2D, 0, f, (GLsizei)img.width, (GLsizei)img.height, 0,
                             (GLsizei)need, img.bits);
    } else if (dxt) {
      std::vector<u8> bgra((size_t)img.width * img.height * 4);
      D3D_DecodeDxt(img.format, img.width, img.height, img.bits, bgra.data());
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, (GLsizei)img.width, (GLsizei)img.height, 0, GL_BGRA,
                   GL_UNSIGNED_BYTE, bgra.data());
    } else {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, (GLsizei)img.width, (GLsizei)img.height, 0, GL_BGRA,
                   GL_UNSIGNED_BYTE, img.bits);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    // Unit 0's binding changed here, so its cache is marked stale before the next draw.
    applied[0].valid = false;
    // On an upload error the texture is released, and the call reports out of video memory.
    if (glGetError() != GL_NO_ERROR) {
      t->Release();
      return D3DERR_OUTOFVIDEOMEMORY;
    }
    *out = t;
    return D3D_OK;
  }

  // One argument of a stage operation as a GL source and operand.
  static void Arg(u32 arg, bool alpha, GLenum* source, GLenum* operand) {
    // Current, and any other source, reads the previous unit's result, which for unit 0 is the
    // vertex colour.
    switch (arg & D3DTA_SELECTMASK) {
      case D3DTA_TEXTURE: *source = GL_TEXTURE; break;
      case D3DTA_DIFFUSE: *source = GL_PRIMARY_COLOR; break;
      case D3DTA_TFACTOR: *source = GL_CONSTANT; break;
      default: *source = GL_PREVIOUS; break;
    }
    // Complement gives one-minus. An alpha combiner always reads alpha, and alpha-replicate makes
    // a colour argument read it too.
    bool inv = arg & D3DTA_COMPLEMENT;
    bool rep = alpha || (arg & D3DTA_ALPHAREPLICATE);
    *operand = rep ? (inv ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA)
                   : (inv ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR);
  }

  // Unknown operations combine as modulate. Example: D3DTOP_MODULATE2X modulates and then scales
  // by 2.
  static void Combine(u32 op, u32 a1, u32 a2, bool alpha) {
    GLenum mode = GL_MODULATE, s0, o0, s1, o1;
    f32 scale = 1.0f;
    switch (op) {
      case D3DTOP_SELECTARG1: mode = GL_REPLACE; break;
      // REPLACE reads only source 0, so the second argument is moved there.
      case D3DTOP_SELECTARG2: mode = GL_REPLACE, a1 = a2; break;
      case D3DTOP_MODULATE2X: scale = 2.0f; break;
      case D3DTOP_MODULATE4X: scale = 4.0f; break;
      case D3DTOP_ADD: mode = GL_ADD; break;
      case D3DTOP_ADDSIGNED: mode = GL_ADD_SIGNED; break;
      case D3DTOP_SUBTRACT: mode = GL_SUBTRACT; break;
      default: break;
    }
    Arg(a1, alpha, &s0, &o0);
    Arg(a2, alpha, &s1, &o1);
    glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB, (GLint)mode);
    glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB, (GLint)s0);
    glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB, (GLint)o0);
    glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_SRC1_ALPHA : GL_SRC1_RGB, (GLint)s1);
    glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB, (GLint)o1);
    glTexEnvf(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, scale);
  }

  // Stages to texture units: each enabled stage with a texture is one combiner unit; a
  // stage without a texture passes the colour on.
  // What each texture unit was last given, so that unchanged stages cost no GL call
  // (the GL implementation re-validates its pipeline on every environment change).
  struct UnitApplied {
    // False means everything is sent again at the next draw.
    bool valid;
    bool enabled;
    GLuint texture;
    u32 colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2, factor;
  };
  // Zero-initialised, so every unit starts stale.
  UnitApplied applied[D3D_STAGE_COUNT] = {};

  // Walks the units in order. Once a stage's colour op is disabled, that unit and every later one
  // are off; a stage with no texture turns off only its own unit.
  void ApplyStages(const u8* base, u32 stride, u32 texOffset, bool hasTex) {
    bool on = true;
    const u32 tf = rs[D3DRS_TEXTUREFACTOR];
    for (u32 s = 0; s < units; ++s) {
      const u32* ts = stages[s].states;
      if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE) on = false;
      GlTexture* t = stages[s].texture;
      UnitApplied& u = applied[s];
      bool enable = on && t;
      // GL binding calls are made only when the cache is stale, the unit turns on or off, or a
      // different texture is bound.
      if (!u.valid || u.enabled != enable || (enable && u.texture != t->id)) {
        glActiveTexture(GL_TEXTURE0 + s);
        if (enable) {
          glEnable(GL_TEXTURE_2D);
          glBindTexture(GL_TEXTURE_2D, t->id);
          // While the unit is on, the stage's sampler overrides the texture's own wrap and filter
          // settings.
          glBindSampler(s, samplers[s]);
        } else {
          glDisable(GL_TEXTURE_2D);
          glBindTexture(GL_TEXTURE_2D, 0);
          glBindSampler(s, 0);
        }
        if (!u.valid) u.colorOp = 0;  // forces the combiner below
        u.valid = true;
        u.enabled = enable;
        u.texture = enable ? t->id : 0;
      }
      // Coordinate arrays are set on every draw, because their address depends on the vertices
      // being drawn.
      glClientActiveTexture(GL_TEXTURE0 + s);
      if (!enable) {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        continue;
      }
      // A disabled alpha op on an enabled stage becomes select-current, which passes the previous
      // alpha on.
      u32 aop = ts[D3DTSS_ALPHAOP] == D3DTOP_DISABLE ? D3DTOP_SELECTARG1 : ts[D3DTSS_ALPHAOP];
      u32 aa1 = ts[D3DTSS_ALPHAOP] == D3DTOP_DISABLE ? D3DTA_CURRENT : ts[D3DTSS_ALPHAARG1];
      if (u.colorOp != ts[D3DTSS_COLOROP] || u.colorArg1 != ts[D3DTSS_COLORARG1] ||
          u.colorArg2 != ts[D3DTSS_COLORARG2] || u.alphaOp != aop || u.alphaArg1 != aa1 ||
          u.alphaArg2 != ts[D3DTSS_ALPHAARG2] || u.factor != tf) {
        glActiveTexture(GL_TEXTURE0 + s);
        // The texture factor's ARGB is split into GL's RGBA.
        const GLfloat factor[4] = {(tf >> 16 & 255) / 255.0f, (tf >> 8 & 255) / 255.0f,
                                   (tf & 255) / 255.0f, (tf >> 24 & 255) / 255.0f};
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
        Combine(ts[D3DTSS_COLOROP], ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2], false);
        Combine(aop, aa1, ts[D3DTSS_ALPHAARG2], true);
        u.colorOp = ts[D3DTSS_COLOROP], u.colorArg1 = ts[D3DTSS_COLORARG1];
        u.colorArg2 = ts[D3DTSS_COLORARG2], u.alphaOp = aop, u.alphaArg1 = aa1;
        u.alphaArg2 = ts[D3DTSS_ALPHAARG2], u.factor = tf;
      }
      // Every stage reads the first coordinate set.
      if (hasTex) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, (GLsizei)stride, base + texOffset);
      } else {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        // Without coordinates, each unit samples one fixed texel at (0, 0).
        glMultiTexCoord2f(GL_TEXTURE0 + s, 0, 0);
      }
    }
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
  }

  void ApplyMatrices(bool pretransformed) {
    int space = pretransformed ? 0 : 1;
    // Skips reloading when the same space is already loaded and, for world space, no matrix has
    // changed.
    if (space == loadedSpace && !(space == 1 && matricesDirty)) return;
    glMatrixMode(GL_PROJECTION);
    if (pretransformed) {
      // Pixel centres at integer coordinates; z is the depth itself. The small shift
      // up and left makes edges through pixel centres fall as Direct3D's top-left rule
      // has them (GL counts rows from the bottom, so its ties go the other way).
      const double e = 1.0 / 32;
      glLoadIdentity();
      // Top and bottom are swapped so y grows downward. Near 0 and far -1 give GL depth 2z - 1, so
      // z 0 becomes -1 and z 1 becomes 1.
      glOrtho(-0.5 + e, width - 0.5 + e, height - 0.5 + e, -0.5 + e, 0.0, -1.0);
      glMatrixMode(GL_MODELVIEW);
      glLoadIdentity();
    } else {
      f32 p[16];
      std::memcpy(p, projection, 64);
      // Example: at the near plane the stored matrix gives z 0, so the new column gives -w, which
      // is -1 after the divide. The row-major layout for row vectors is the same memory as GL's
      // column-major layout for column vectors, so no transpose is needed.
      for (int r = 0; r < 4; ++r) p[r * 4 + 2] = 2.0f * projection[r * 4 + 2] - projection[r * 4 + 3];
      glLoadMatrixf(p);
      glMatrixMode(GL_MODELVIEW);
      glLoadMatrixf(view);
      // Loading view and then multiplying by world gives Direct3D's order, with world applied
      // first.
      glMultMatrixf(world);
      matricesDirty = false;
    }
    loadedSpace = space;
  }

  // Sets the arrays for the current vertex format at `base`; false for a format that
  // this device cannot draw (a shader handle).
  bool ApplyFormat(const u8* base, u32 stride) {
    // Position types other than XYZ and XYZRHW are refused. Fields follow in the format's order:
    // position 12 or 16 bytes, normal 12, diffuse 4, specular 4, then coordinates. Example: XYZRHW
    // with diffuse and one coordinate set puts colour at 16 and coordinates at 20, in a 28-byte
    // vertex.
    if (fvf & ~0xFFFu) return false;
    u32 pos = fvf & D3DFVF_POSITION_MASK;
    if (pos != D3DFVF_XYZ && pos != D3DFVF_XYZRHW) return false;
    u32 off = pos == D3DFVF_XYZ ? 12 : 16;
    ApplyMatrices(pos == D3DFVF_XYZRHW);
    glEnableClientState(GL_VERTEX_ARRAY);
    // Only x, y and z are read. A pre-transformed vertex's rhw is skipped, so such vertices are
    // placed by the orthographic projection alone.
    glVertexPointer(3, GL_FLOAT, (GLsizei)stride, base);
    if (fvf & D3DFVF_NORMAL) off += 12;
    if (fvf & D3DFVF_DIFFUSE) {
      glEnableClientState(GL_COLOR_ARRAY);
      // The GL_BGRA size reads Direct3D's stored colour bytes in their order.
      glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, (GLsizei)stride, base + off);
      off += 4;
    } else {
      glDisableClientState(GL_COLOR_ARRAY);
      // Vertices without colour draw as opaque white.
      glColor4ub(255, 255, 255, 255);
    }
    if (fvf & D3DFVF_SPECULAR) off += 4;
    bool hasTex = (fvf & D3DFVF_TEXCOUNT_MASK) != 0;
    ApplyStages(base, stride, off, hasTex);
    return true;
  }

  // Triangle lists and strips drawn from memory wait here while no state changes, and
  // go to GL as one draw: the game hands over a few quads at a time.
  std::vector<u8> pending;
  // The stride and count of queued vertices; the batch is always drawn as a triangle list.
  u32 pendingStride = 0, pendingVertices = 0;

  void Flush() {
    // An empty batch returns at once, so every state change can call Flush cheaply.
    if (!pendingVertices) return;
    // Unbinding the array buffer makes the pointers address client memory.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // A batch whose format cannot be drawn is dropped.
    if (ApplyFormat(pending.data(), pendingStride)) glDrawArrays(GL_TRIANGLES, 0, (GLsizei)pendingVertices);
    pending.clear();
    pendingVertices = 0;
  }

  HRESULT DrawPrimitiveUP(u32 type, u32 count, const void* vertices, u32 stride) override {
    if (!vertices || count == 0 || stride == 0) return D3DERR_INVALIDCALL;
    const u8* v = static_cast<const u8*>(vertices);
    if (type == D3DPT_TRIANGLELIST || type == D3DPT_TRIANGLESTRIP) {
      // Refused now, because a queued batch is drawn later with no way to report a failure.
      if (fvf & ~0xFFFu) return D3DERR_INVALIDCALL;
      // A batch has one stride, so a different stride sends the queued triangles first.
      if (pendingVertices && pendingStride != stride) Flush();
      pendingStride = stride;
      if (type == D3DPT_TRIANGLELIST) {
        pending.insert(pending.end(), v, v + (size_t)count * 3 * stride);
      } else {
        for (u32 t = 0; t < count; ++t) {  // strip triangles keep the strip's winding
          // Odd triangles swap their last two vertices. Example: a 2-triangle strip over vertices
          // 0..3 queues 0,1,2 and 1,3,2, six vertices in all.
          const u32 order[3] = {t, t % 2 ? t + 2 : t + 1, t % 2 ? t + 1 : t + 2};
          for (u32 k : order) pending.insert(pending.end(), v + (size_t)k * stride, v + (size_t)(k + 1) * stride);
        }
      }
      pendingVertices += count * 3;
      return D3D_OK;
    }
    // Lines, points and fans are drawn at once from the caller's memory, after the batch.
    Flush();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (!ApplyFormat(v, stride)) return D3DERR_INVALIDCALL;
    u32 n;
    GLenum mode = PrimitiveMode(type, count, &n);
    glDrawArrays(mode, 0, (GLsizei)n);
    return D3D_OK;
  }

  HRESULT DrawIndexedPrimitive(u32 type, u32 minIndex, u32 vertexCount, u32 startIndex,
                               u32 count) override {
    Flush();
    // Needs a bound stream and a bound index buffer.
    if (!stream || !indices || count == 0 || streamStride == 0) return D3DERR_INVALIDCALL;
    u32 n;
    GLenum mode = PrimitiveMode(type, count, &n);
    // Indices are 16-bit, so the range must fit the index shadow. Example: a list of 100 triangles
    // from index 30 reads 300 indices and needs 660 bytes.
    if ((u64)(startIndex + (u64)n) * 2 > indices->shadow.size()) return D3DERR_INVALIDCALL;
    glBindBuffer(GL_ARRAY_BUFFER, stream->id);
    // With the vertex buffer bound, a null base makes every attribute pointer an offset into it.
    bool ok = ApplyFormat(nullptr, streamStride);
    if (ok) {
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->id);
      // minIndex and vertexCount bound the vertices the indices may name.
      glDrawRangeElements(mode, minIndex, minIndex + (vertexCount ? vertexCount - 1 : 0), (GLsizei)n,
                          GL_UNSIGNED_SHORT, reinterpret_cast<const void*>((uintptr_t)startIndex * 2));
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return ok ? D3D_OK : D3DERR_INVALIDCALL;
  }

  void GetBackBufferSize(u32* w, u32* h) override {
    *w = width;
    *h = height;
  }

  // Always true, since this device keeps its pixels in the framebuffer.
  bool ReadBackBuffer(u8* rgba) override {
    Flush();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<u8> tmp((size_t)width * height * 4);
    glReadPixels(0, 0, (GLsizei)width, (GLsizei)height, GL_RGBA, GL_UNSIGNED_BYTE, tmp.data());
    size_t row = (size_t)width * 4;
    // GL reads rows bottom first, so the rows are copied in reverse order to put the top row
    // first.
    for (u32 y = 0; y < height; ++y) std::memcpy(rgba + y * row, tmp.data() + (height - 1 - y) * row, row);
    return true;
  }
};

void GlTexture::Release() {
  // Queued triangles may still use this texture through the stage shadow, so they are drawn before
  // it is deleted.
  if (device) device->Flush(), device->Forget(this);
  glDeleteTextures(1, &id);
  // The object is freed; no pointer to it may be used after this call.
  delete this;
}

void GlBuffer::Release() {
  // No flush is needed: queued triangles live in client memory, not in buffers.
  if (device) device->Forget(this);
  glDeleteBuffers(1, &id);
  delete this;
}

// One process-wide object. It makes the window and GL context when first needed and holds at most
// one device.
class GlObject : public D3dObject {
 public:
  SDL_Window* window = nullptr;
  bool ownWindow = false;
  SDL_GLContext context = nullptr;
  GlDevice* device = nullptr;

  bool EnsureContext() {
    if (context) return true;
    // The GL driver takes and frees its vertex upload memory every frame; keeping up to
    // 64 MB of freed heap spares the page faults of handing it back to the system.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    // Starts SDL video if nothing has started it yet.
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // Uses the platform's main window when there is one; otherwise a hidden 800 by 600 window is
    // made and owned here.
    window = D3D_MainWindow();
    if (!window) {
      window = SDL_CreateWindow("Zembricks", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 800, 600,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
      ownWindow = window != nullptr;
    }
    if (!window) return false;
    // The compatibility profile keeps the fixed-function calls this device uses.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    context = SDL_GL_CreateContext(window);
    if (!context) return false;
    SDL_GL_MakeCurrent(window, context);
    // With swap interval 0, buffer swaps do not wait for the display.
    SDL_GL_SetSwapInterval(0);
    return true;
  }

  // Needs only SDL video, not a GL context.
  HRESULT GetAdapterDisplayMode(u32, D3dDisplayMode* mode) override {
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return E_FAIL;
    SDL_DisplayMode dm;
    if (SDL_GetDesktopDisplayMode(0, &dm) != 0) return E_FAIL;
    // The size as the desktop is now, which SDL's mode may not follow.
    i32 w = dm.w, h = dm.h;
    PLAT_GetScreenSize(&w, &h);
    *mode = {(u32)w, (u32)h, (u32)dm.refresh_rate, D3DFMT_X8R8G8B8};
    return D3D_OK;
  }

  HRESULT GetAdapterIdentifier(u32, u32, D3dAdapterIdentifier* id) override {
    // The GL strings need a current context.
    if (!EnsureContext()) return E_FAIL;
    std::memset(id, 0, sizeof *id);
    const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    std::snprintf(id->description, sizeof id->description, "%s", r ? r : "OpenGL");
    std::snprintf(id->driver, sizeof id->driver, "OpenGL %s", v ? v : "");
    return D3D_OK;
  }

  HRESULT CreateDevice(u32, u32, void*, u32, const D3dPresentParams& params,
                       D3dDevice** out) override {
    *out = nullptr;
    if (!EnsureContext()) return D3DERR_NOTAVAILABLE;
    // Needs GL 3.3 or the sampler-object extension, because every stage uses a sampler object.
    if (epoxy_gl_version() < 33 && !epoxy_has_gl_extension("GL_ARB_sampler_objects"))
      return D3DERR_NOTAVAILABLE;
    // Only one device exists at a time; any earlier one is deleted here.
    delete device;
    device = new GlDevice;
    if (!device->Init(window, params)) {
      delete device;
      device = nullptr;
      return D3DERR_NOTAVAILABLE;
    }
    *out = device;
    return D3D_OK;
  }
};

// Set by tests. When non-null, Direct3DCreate8 returns it.
D3dObject* g_testObject = nullptr;

}  // namespace

D3dObject* Direct3DCreate8(u32 sdkVersion) {
  // A wrong version gives null before any object is made.
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  if (g_testObject) return g_testObject;
  // Made on the first call and kept for the process. No window or context is made until a method
  // needs one.
  static GlObject gl;
  return &gl;
}

void D3D_SetObjectForTests(D3dObject* object) { g_testObject = object; }

// Draws count vertices as a triangle list straight through GL, past the state shadows. The
// vertices are 28-byte pre-transformed ones with colour at 16 and coordinates at 20. The texture
// is modulated by vertex colour and alpha-blended, and a null texture binds GL name 0.
void D3D_DrawDirect(D3dDevice* device, D3dTexture* texture, const void* vertices, u32 count) {
  GlDevice* d = static_cast<GlDevice*>(device);
  d->Flush();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The same pixel projection as ApplyMatrices, without the small shift.
  glOrtho(-0.5, d->width - 0.5, d->height - 0.5, -0.5, 0.0, -1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture ? static_cast<GlTexture*>(texture)->id : 0);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  const u8* v = static_cast<const u8*>(vertices);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glClientActiveTexture(GL_TEXTURE0);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glVertexPointer(3, GL_FLOAT, 28, v);
  glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, 28, v + 16);
  glTexCoordPointer(2, GL_FLOAT, 28, v + 20);
  glDrawArrays(GL_TRIANGLES, 0, (GLsizei)count);
  // Marks the GL state changed here as stale: the matrices reload and unit 0 is rebound at the
  // next draw.
  d->loadedSpace = -1;
  d->applied[0].valid = false;
  // The values equal the shadow, so these calls do not flush but do resend their GL state. The
  // SRCBLEND case sets both blend factors, restoring what this function changed.
  d->SetRenderState(D3DRS_SRCBLEND, d->rs[D3DRS_SRCBLEND]);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, d->rs[D3DRS_ALPHABLENDENABLE]);
}

// Draws any queued triangles, then waits until GL has finished all its work.
void D3D_Finish(D3dDevice* device) {
  static_cast<GlDevice*>(device)->Flush();
  glFinish();
}
