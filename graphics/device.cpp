// The device and the per-frame device calls.
#include "graphics/device.h"

#include <cstdio>
#include <cstring>

#include "core/app.h"
#include "core/config.h"
#include "core/error.h"
#include "core/files.h"
#include "core/input.h"
#include "core/log.h"
#include "core/timing.h"
#include "graphics/mesh.h"
#include "graphics/quad.h"
#include "graphics/render.h"

char CardName[DEV_CARD_NAME_SIZE] = "No Card Found";

namespace {

D3dObject* s_d3d = nullptr;
D3dDevice* s_device = nullptr;
D3dDisplayMode s_desktop = {};
PlatRect s_room = {};  // where a windowed client area may go, read with the desktop
D3dViewport s_viewport = {0, 0, 800, 600, 0.0f, 1.0f};


D3dPresentParams Params(bool windowed) {
  D3dPresentParams p = {};
  p.backBufferWidth = (u32)g_Display.width;
  p.backBufferHeight = (u32)g_Display.height;
  p.backBufferFormat = s_desktop.format;
  p.deviceWindow = g_App.window;
  p.enableAutoDepthStencil = 1;
  p.autoDepthStencilFormat = D3DFMT_D16;
  p.windowed = windowed ? 1 : 0;
  if (windowed) {
    p.swapEffect = D3DSWAPEFFECT_COPY;
    p.backBufferCount = 1;
  } else {
    p.swapEffect = D3DSWAPEFFECT_FLIP;
    p.presentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  }
  return p;
}

// Where a windowed client area may go: the desktop's usable part (panels left out) less
// the frame the window manager adds, so the whole window, title bar included, is on
// the screen. Without word from the platform, the whole desktop with no frame.
void ReadTheRoom() {
  PlatDesktop d;
  if (!PLAT_GetDesktop(g_App.window, &d)) {
    s_room = {0, 0, (i32)s_desktop.width, (i32)s_desktop.height};
    return;
  }
  s_room = {d.usable.x + d.frame[0], d.usable.y + d.frame[2], d.usable.w - d.frame[0] - d.frame[1],
            d.usable.h - d.frame[2] - d.frame[3]};
}

// A size larger than its room (the desktop full screen, where a larger back buffer
// would be drawn and then scaled down, far too slowly; the window's room windowed)
// becomes 800x600, or 640x480 where that does not fit either. A room of unknown size
// (0 x 0) keeps the size, which may well fit; and only a size that changes is logged,
// so a desktop too small even for 640x480 does not log at every mode change.
void FitTheDesktop() {
  const bool windowed = g_Display.windowed != 0;
  const PlatRect room = windowed ? s_room : PlatRect{0, 0, (i32)s_desktop.width, (i32)s_desktop.height};
  if (room.w <= 0 || room.h <= 0) return;
  if (g_Display.width <= room.w && g_Display.height <= room.h) return;
  const bool small = room.w < 800 || room.h < 600;
  const i32 width = small ? 640 : 800, height = small ? 480 : 600;
  if (g_Display.width == width && g_Display.height == height) return;
  if (windowed)
    LOG_Print("Display size %d x %d does not fit a window on the desktop (%d x %d free) : using %d x %d",
              g_Display.width, g_Display.height, room.w, room.h, width, height);
  else
    LOG_Print("Display size %d x %d is larger than the desktop (%d x %d) : using %d x %d", g_Display.width,
              g_Display.height, room.w, room.h, width, height);
  g_Display.width = width;
  g_Display.height = height;
}

// The desktop may have changed since the last mode change (a laptop leaving its
// monitor); when it cannot be read, the last size known stands.
void ReadTheDesktop() {
  D3dDisplayMode mode;
  if (s_d3d && !D3D_Failed(s_d3d->GetAdapterDisplayMode(0, &mode))) s_desktop = mode;
}

// A failed start-up ends the run rather than leaving a window that never draws.
HRESULT InitFailed(HRESULT hr) {
  g_App.quit = 1;
  return hr;
}

}  // namespace

D3dDevice* DEV_Device() { return s_device; }

void DEV_SetDeviceForTests(D3dDevice* device) {
  s_device = device;
  s_d3d = nullptr;  // a test's own device has no object to ask for the desktop
  RND_ResetCache();
}

const D3dViewport* DEV_GetViewport() { return &s_viewport; }
const D3dDisplayMode* DEV_GetDesktopMode() { return &s_desktop; }

HRESULT DEV_GameInit() {
  s_d3d = Direct3DCreate8(D3D_SDK_VERSION);
  if (!s_d3d) {
    ERROR_Fatal("%s requires Microsoft DirectX 8.1 or above.", APP_ProgramName());
    return InitFailed(E_FAIL);
  }
  HRESULT hr = s_d3d->GetAdapterDisplayMode(0, &s_desktop);
  if (D3D_Failed(hr)) {
    ERROR_Fatal("DEV_GameInit : Could read the display mode.(%s)", ERROR_DXText(hr));
    return InitFailed(hr);
  }
  LOG_NewLine();
  LOG_Print("Desktop : %d/%d/%d (Refresh %d)", (int)s_desktop.width, (int)s_desktop.height,
            (int)s_desktop.format, (int)s_desktop.refreshRate);
  D3dAdapterIdentifier id;
  hr = s_d3d->GetAdapterIdentifier(0, D3DENUM_NO_WHQL_LEVEL, &id);
  if (D3D_Failed(hr)) {
    ERROR_Fatal("DEV_GameInit : Could not get the adpater info.(%s)", ERROR_DXText(hr));
    return InitFailed(hr);
  }
  id.description[sizeof id.description - 1] = 0;
  id.driver[sizeof id.driver - 1] = 0;
  std::snprintf(CardName, sizeof CardName, "%s", id.description);
  LOG_Print("Testing Device : '%s'", id.description);
  LOG_Print("Driver : '%s'", id.driver);
  if (g_Display.windowed) ReadTheRoom();
  FitTheDesktop();
  D3dDevice* device = nullptr;
  hr = s_d3d->CreateDevice(0, D3DDEVTYPE_HAL, g_App.window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                           Params(true), &device);
  if (D3D_Failed(hr) || !device) {
    ERROR_Fatal("Could not create the DirectX device. (%s)", ERROR_DXText(hr));
    return InitFailed(D3D_Failed(hr) ? hr : E_FAIL);
  }
  s_device = device;
  D3dCaps caps;
  hr = s_device->GetDeviceCaps(&caps);
  if (D3D_Failed(hr)) LOG_Print("DEV_GameInit : Could not read device caps.(%s)", ERROR_DXText(hr));
  else DEV_LogCaps(&caps);
  RND_ResetCache();
  RND_ReapplyModes();
  QUAD_Reset();
  return D3D_Failed(hr) ? InitFailed(hr) : hr;
}

HRESULT DEV_ModeChange(bool recentre) {
  g_App.active = 0;
  g_App.ready = 0;
  if (!s_device) return E_FAIL;
  ReadTheDesktop();
  if (g_Display.windowed) ReadTheRoom();
  FitTheDesktop();
  TIME_SkipSmoothing();
  MESH_ReleaseBuffers();
  HRESULT hr = s_device->Reset(Params(g_Display.windowed != 0));
  if (D3D_Failed(hr)) {
    ERROR_Fatal("DEV_ModeChange : Could not reset the DirectX device. (%s)", ERROR_DXText(hr));
    return hr;
  }
  RND_ResetCache();
  RND_ReapplyModes();
  DEV_PlaceWindow(recentre);
  MOUSE_Reset();
  g_App.active = 1;
  g_App.ready = 1;
  return D3D_OK;
}

bool DEV_CheckDevice() {
  if (!s_device) return false;
  HRESULT hr = s_device->TestCooperativeLevel();
  if (!D3D_Failed(hr)) return true;
  LOG_Print("%s", ERROR_DXText(hr));
  if (hr == D3DERR_DEVICELOST) {
    LOG_Print("DEV : Device Lost");
  } else if (hr == D3DERR_DEVICENOTRESET) {
    LOG_Print("DEV : Device Not Reset");
    DEV_ModeChange(true);
  }
  return false;
}

void DEV_ToWindowed() {
  if (!s_device || g_Display.windowed) return;
  g_Display.windowed = 1;
  DEV_ModeChange(true);
}

void DEV_PlaceWindow(bool recentre) {
  WindowHandle w = g_App.window;
  i32 width = g_Display.width, height = g_Display.height;
  PLAT_SetBackBufferSize(w, width, height);
  if (!g_Display.windowed) {
    // The back buffer is scaled into a desktop-sized window: it is the screen, and
    // the pointer goes to its centre.
    g_App.windowX = g_Display.xOffset;
    g_App.windowY = g_Display.yOffset;
    PLAT_SetWindowOrigin(w, g_App.windowX, g_App.windowY);
    // Shown only once it is full screen, so the desktop never sees a small window first.
    PLAT_SetFullscreen(w, true);
    PLAT_SetWindowStyle(w, WS_VISIBLE | WS_POPUP);
    PLAT_SetCursorPos(w, g_App.windowX + width / 2, g_App.windowY + height / 2);
    PLAT_SetCursorNone();
    return;
  }
  if (recentre) {
    // Centred in its room with its frame; a room too small for it (or of unknown size)
    // keeps the title bar on the screen at the room's corner.
    g_App.windowX = s_room.x + (s_room.w > width ? (s_room.w - width) / 2 : 0) + g_Display.xOffset;
    g_App.windowY = s_room.y + (s_room.h > height ? (s_room.h - height) / 2 : 0) + g_Display.yOffset;
  }
  // The client area is exactly the back buffer here (the frame is the desktop's own).
  PLAT_SetWindowStyle(w, WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  PLAT_SetWindowPos(w, g_App.windowX, g_App.windowY, width, height);
  PLAT_SetCursorPos(w, g_App.windowX + width / 2, g_App.windowY + height / 2);
  PLAT_SetCursorNone();
}

void DEV_LogCaps(const D3dCaps* c) {
  LOG_NewLine();
  LOG_Print("Logging Device Capabilities :");
  struct Row {
    const char* name;
    const void* field;
    bool isFloat;
  };
  const Row first[] = {
      {"DeviceType", &c->deviceType, false}, {"AdapterOrdinal", &c->adapterOrdinal, false}};
  for (const Row& r : first) LOG_Print("  - %s (%d)", r.name, *(const i32*)r.field);
  LOG_Print("  - Caps 1(%d) 2(%d) 3(%d)", (int)c->caps, (int)c->caps2, (int)c->caps3);
  const Row rows[] = {
      {"PresentationIntervals", &c->presentationIntervals, false},
      {"CursorCaps", &c->cursorCaps, false}, {"DevCaps", &c->devCaps, false},
      {"PrimitiveMiscCaps", &c->primitiveMiscCaps, false}, {"RasterCaps", &c->rasterCaps, false},
      {"ZCmpCaps", &c->zCmpCaps, false}, {"SrcBlendCaps", &c->srcBlendCaps, false},
      {"DestBlendCaps", &c->destBlendCaps, false}, {"AlphaCmpCaps", &c->alphaCmpCaps, false},
      {"ShadeCaps", &c->shadeCaps, false}, {"TextureCaps", &c->textureCaps, false},
      {"TextureFilterCaps", &c->textureFilterCaps, false},
      {"CubeTextureFilterCaps", &c->cubeTextureFilterCaps, false},
      {"VolumeTextureFilterCaps", &c->volumeTextureFilterCaps, false},
      {"TextureAddressCaps", &c->textureAddressCaps, false},
      {"VolumeTextureAddressCaps", &c->volumeTextureAddressCaps, false},
      {"LineCaps", &c->lineCaps, false}, {"MaxTextureWidth", &c->maxTextureWidth, false},
      {"MaxTextureHeight", &c->maxTextureHeight, false},
      {"MaxVolumeExtent", &c->maxVolumeExtent, false},
      {"MaxTextureRepeat", &c->maxTextureRepeat, false},
      {"MaxTextureAspectRatio", &c->maxTextureAspectRatio, false},
      {"MaxAnisotropy", &c->maxAnisotropy, false}, {"MaxVertexW", &c->maxVertexW, true},
      {"GuardBandLeft", &c->guardBandLeft, true}, {"GuardBandTop", &c->guardBandTop, true},
      {"GuardBandRight", &c->guardBandRight, true},
      {"GuardBandBottom", &c->guardBandBottom, true},
      // Six lines under one label: the extents adjustment, then the raster word.
      {"RasterCaps", &c->extentsAdjust, true}, {"RasterCaps", &c->rasterCaps, false},
      {"RasterCaps", &c->rasterCaps, false}, {"RasterCaps", &c->rasterCaps, false},
      {"RasterCaps", &c->rasterCaps, false}, {"RasterCaps", &c->rasterCaps, false},
      {"StencilCaps", &c->stencilCaps, false}, {"FVFCaps", &c->fvfCaps, false},
      {"TextureOpCaps", &c->textureOpCaps, false},
      {"MaxTextureBlendStages", &c->maxTextureBlendStages, false},
      {"MaxSimultaneousTextures", &c->maxSimultaneousTextures, false},
      {"VertexProcessingCaps", &c->vertexProcessingCaps, false},
      {"MaxActiveLights", &c->maxActiveLights, false},
      {"MaxUserClipPlanes", &c->maxUserClipPlanes, false},
      {"MaxVertexBlendMatrices", &c->maxVertexBlendMatrices, false},
      {"MaxVertexBlendMatrixIndex", &c->maxVertexBlendMatrixIndex, false},
      {"MaxPointSize", &c->maxPointSize, true}, {"MaxPrimitiveCount", &c->maxPrimitiveCount, false},
      {"MaxVertexIndex", &c->maxVertexIndex, false}, {"MaxStreams", &c->maxStreams, false},
      {"MaxStreamStride", &c->maxStreamStride, false},
      {"VertexShaderVersion", &c->vertexShaderVersion, false},
      {"MaxVertexShaderConst", &c->maxVertexShaderConst, false},
      {"PixelShaderVersion", &c->pixelShaderVersion, false},
      {"MaxPixelShaderValue", &c->maxPixelShaderValue, true},
  };
  for (const Row& r : rows) {
    if (r.isFloat) LOG_Print("  - %s (%f)", r.name, (double)*(const f32*)r.field);
    else LOG_Print("  - %s (%d)", r.name, *(const i32*)r.field);
  }
  LOG_NewLine();
}

void DEV_SetViewport(i32 width, i32 height) {
  s_viewport.x = 0;
  s_viewport.y = 0;
  s_viewport.width = (u32)(width == -1 ? g_Display.width : width);
  s_viewport.height = (u32)(height == -1 ? g_Display.height : height);
  s_viewport.minZ = 0.0f;
  s_viewport.maxZ = 1.0f;
  if (s_device) s_device->SetViewport(s_viewport);
}

void DEV_Clear(bool depthToo, i32 r, i32 g, i32 b) {
  if (!s_device) return;
  // The hole test replaces the colour first, so even a depth-only clear paints the target.
  if (g_Config.testForHoles) {
    i32 k = (i32)(g_Time.gameClock * 10.0f);
    r = 255, g = (k % 2 == 0) ? 255 : 0, b = (k % 2 == 0) ? 0 : 255;
  }
  bool colour = r != -1 && g != -1 && b != -1;
  u32 c = 0xFF000000u | (u32)(r & 255) << 16 | (u32)(g & 255) << 8 | (u32)(b & 255);
  if (depthToo && colour) s_device->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, c, 1.0f, 0);
  else if (depthToo) s_device->Clear(D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  else if (colour) s_device->Clear(D3DCLEAR_TARGET, c, 1.0f, 0);
}

void DEV_Present() {
  if (s_device) s_device->Present();
}
