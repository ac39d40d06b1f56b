// The program's spine: the window procedure, the message pump, the main loop and
// the fixed start-up, per-frame and shutdown sequences.
#include "screens/app.h"
#include "platform/script.h"
#include "audio/mp3.h"
#include "audio/sound.h"
#include "core/archive.h"
#include "core/config.h"
#include "core/error.h"
#include "core/files.h"
#include "core/input.h"
#include "core/log.h"
#include "core/maths.h"
#include "core/memory.h"
#include "core/random.h"
#include "core/registry.h"
#include "core/timing.h"
#include "graphics/camera.h"
#include "graphics/device.h"
#include "graphics/language.h"
#include "graphics/material.h"
#include "graphics/mesh.h"
#include "graphics/particle_draw.h"
#include "graphics/particle_update.h"
#include "graphics/particles.h"
#include "graphics/quad.h"
#include "graphics/render.h"
#include "graphics/screenfx.h"
#include "graphics/texture.h"
#include "scene/cloth.h"
#include "scene/leech.h"
#include "scene/level.h"
#include "scene/object.h"
#include "scene/puppet.h"
#include "scene/script.h"
#include "scene/strand.h"
#include "scene/trans.h"
#include "screens/game.h"
#include "screens/map.h"
#include "screens/options.h"
#include "screens/profile.h"
#include "screens/splash.h"
#include "screens/state.h"
#include "ui/widget.h"

namespace {

// The window's accelerator table: F1 and F2 are taken and do nothing, Alt+F4 quits.
const AccelEntry kAcceleratorRows[] = {
    {0, (u16)VK_F1, APP_CMD_HELP},
    {0, (u16)VK_F2, APP_CMD_F2},
    {ACCEL_ALT, (u16)VK_F4, APP_CMD_QUIT},
};
const AccelTable kAccelerators = {kAcceleratorRows, 3};

}  // namespace

LRESULT APP_WndProc(WindowHandle window, u32 message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOVE:
      g_App.windowX = PLAT_LoWord(lParam);
      g_App.windowY = PLAT_HiWord(lParam);
      break;
    case WM_SIZE:
      g_App.active = (wParam == SIZE_MINIMIZED || wParam == SIZE_MAXHIDE) ? 0 : 1;
      break;
    case WM_CLOSE:
      g_App.quit = g_App.closed = 1;
      return 0;
    case WM_SETCURSOR:
      if (g_Mouse.x > 0.0f && g_Mouse.x < 1.0f && g_Mouse.y > 0.0f && g_Mouse.y < 1.0f) {
        PLAT_SetCursorNone();
        return 1;
      }
      break;
    case WM_GETMINMAXINFO: {
      MinMaxInfo* info = (MinMaxInfo*)lParam;
      if (info) {
        info->minTrackWidth = 100;
        info->minTrackHeight = 100;
      }
      break;
    }
    case WM_NCHITTEST:
      if (g_Display.windowed == 0) return HTCLIENT;
      break;
    case WM_KEYDOWN: KEY_Event((i32)wParam, true); break;
    case WM_KEYUP: KEY_Event((i32)wParam, false); break;
    case WM_CHAR: KEY_Char((u16)wParam); break;
    case WM_COMMAND:
      if ((wParam & 0xFFFF) == APP_CMD_CLOSE) {
        PLAT_SendMessage(window, WM_CLOSE, 0, 0);
        return 0;
      }
      if ((wParam & 0xFFFF) == APP_CMD_QUIT) g_App.quit = g_App.closed = 1;
      break;
    case WM_SYSCOMMAND:
      // The desktop's own switches are the player's choice of mode, as the Full Screen
      // box is: maximise means full screen (the system never maximises the window), and
      // restore, the window manager taking the game out of full screen, a window.
      if (wParam == SC_MAXIMIZE || wParam == SC_RESTORE) {
        const i32 windowed = wParam == SC_RESTORE ? 1 : 0;
        if ((g_Display.windowed != 0) != (windowed != 0)) {
          g_Display.windowed = windowed;
          DEV_ModeChange(true);
          OPTIONS_ChooseWindowed(windowed);
        }
        return 1;
      }
      break;
    case WM_MOUSEMOVE:
      // The device has no cursor of its own to move: the game draws its pointer.
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      MOUSE_OnButton(message);
      break;
    case WM_MOUSEWHEEL:
      MOUSE_SetWheel(PLAT_HiWord((LPARAM)wParam) > 0 ? 1 : -1);
      return 0;
    case WM_ENTERMENULOOP:
      g_App.inMenuLoop = 1;
      TIME_SetFixedStep(true);
      break;
    case WM_EXITMENULOOP:
      g_App.inMenuLoop = 0;
      TIME_SetFixedStep(false);
      break;
    case WM_ENTERSIZEMOVE:
      if (!g_App.inMenuLoop) TIME_SetFixedStep(true);
      break;
    case WM_EXITSIZEMOVE:
      if (!g_App.inMenuLoop) TIME_SetFixedStep(false);
      break;
    case WM_POWERBROADCAST:
      if (wParam == PBT_APMQUERYSUSPEND || wParam == PBT_APMRESUMESUSPEND) return 1;
      break;
    default:
      break;
  }
  return PLAT_DefWindowProc(window, message, wParam, lParam);
}

void APP_PumpMessages() {
  g_App.hasFocus = PLAT_HasFocus(g_App.window) ? 1 : 0;
  PLAT_KeepDisplayAwake();
  WindowMessage msg;
  for (;;) {
    if (g_App.active) {
      if (!PLAT_PeekMessage(&msg)) break;
    } else {
      // Minimised: wait for the next message, but never once the quit flag is set,
      // so that closing a minimised window cannot hang.
      if (g_App.quit || !PLAT_GetMessage(&msg)) break;
    }
    if (g_App.accelerators && PLAT_TranslateAccelerator(g_App.window, g_App.accelerators, &msg)) continue;
    PLAT_DispatchMessage(&msg);
  }
}

bool APP_CreateWindow(void* instance) {
  g_App.instance = instance;
  if (!g_App.window) {
    if (!PLAT_WindowInit()) {
      LOG_Print("APP_CreateWindow : No video driver could be started.");
      return false;
    }
    MOUSE_Show(false);
    g_App.exStyle = 0;
    g_App.window = PLAT_CreateWindow("Zembricks", 0, 0, 1, 1, WS_POPUP, APP_WndProc);
    if (!g_App.window) {
      // Without a window nothing could ever be drawn or closed.
      LOG_Print("APP_CreateWindow : The window could not be created.");
      return false;
    }
  }
  g_App.style = PLAT_GetWindowStyle(g_App.window);
  return true;
}

bool APP_InitSystems() {
  UI_ResetFrameState();
  TIME_Reset();
  MEM_F_Init();
  RND_ResetCache();
  MTL_ResetTable();
  SCRIPT_Init();
  MESH_Init();
  PAN_Reset();
  OBJ_InitLists();
  PFX_Init();
  SND_Init();
  LEECH_Init();
  QUAD_Reset();
  FX_Init();
  MATRIX_InitIdentity();
  TEX_Reset();
  // The mode change needs the device: stop here when it could not be made.
  if (D3D_Failed(DEV_GameInit())) return false;
  DEV_ModeChange(true);
  return GAME_Load();
}

void APP_FrameBegin() {
  TIME_Update();
  MEM_F_Reset();
  MOUSE_Update();
  KEY_Modifiers();
  SND_Update();
  CAM_SetMatrices();
  RND_SetDefaults();
}

int APP_Run() {
  if (g_App.quit) return 1;
  PLAT_ScriptMainLoopBegins();
  for (;;) {
    APP_PumpMessages();
    if (g_App.active && g_App.ready) {
      DEV_CheckDevice();
      if (!g_App.inMenuLoop) {
        APP_FrameBegin();
        D3dDevice* device = DEV_Device();
        if (device && !D3D_Failed(device->BeginScene())) {
          DEV_SetViewport(-1, -1);
          DEV_Clear(true, 0, 0, 0);
          FRAME_Render();
          device->EndScene();
          DEV_Present();
          // A display change asked for in this frame, now that it is shown.
          OPTIONS_ApplyDeferred();
        }
        KEY_EndFrame();
      }
    }
    if (g_App.quit) break;
  }
  return 1;
}

void APP_ShutdownSystems() {
  SCRIPT_Reset();
  OBJ_Reset();
  MESH_Reset();
  PFX_Clear();
  SND_Reset();
  LEECH_Init();
  PAN_Clear();
  FX_ResetAll();
  MEM_F_Restart();
  LMO_Shutdown();
  LVL_Reset();
  MTL_FreeAll();
  TEX_ReleaseAll();
  GLOW_Clear();
  SND_Destroy();
  LOG_Close(true);
  MP3_Stop();
}

void APP_GameStart() {
  GLOW_Reset();
  CAM_ClearShake();
  FX_ResetLevel();
  TRANS_Reset();
}

void APP_GameUpdate() {
  SCRIPT_Update();
  TRANS_UpdateAll();
  LEECH_UpdateAll(true);
  OBJ_RunRoutines(false);
  LEECH_UpdateAll(false);
  PUP_UpdateAll();
  PFX_Update(g_Time.gameSeconds);
  GLOW_Update();
}

void APP_GameRender() {
  OBJ_RenderAll();
  CLOTH_DrawAll();
  BEAM_DrawAll();
  STRAND_DrawAll();
  PFX_DrawBillboards();
}

const AccelTable* APP_LoadAccelerators() { return &kAccelerators; }

bool APP_SaveAll() {
  PlayerProfile* current = PLR_Current();
  // No profile, or one not yet confirmed: nothing to save, nothing failed.
  if (!current || current == PLR_Creating()) return true;
  return PLR_WriteFile(current);
}

namespace {
const char* AdapterName() { return CardName; }
}  // namespace

void APP_InstallHooks() {
  g_AppHooks.loadingInit = LOADING_Init;
  g_AppHooks.loadingDraw = LOADING_Draw;
  g_AppHooks.profileName = PLR_CurrentName;
  g_AppHooks.profileFolder = PLR_FolderPath;
  g_AppHooks.typedChar = TXT_NameCharAllowed;
  g_AppHooks.toWindowed = DEV_ToWindowed;
  g_AppHooks.cardName = AdapterName;
  LmoContentSink sink = {};
  sink.texture = TEX_Load;
  sink.material = MTL_Load;
  sink.sound = SND_Load;
  sink.levelScene = LVL_Load;
  sink.effect = PFX_Load;
  sink.animation = PAN_Register;
  sink.puppet = PUP_ContentStub;
  sink.mesh = MESH_Load;
  sink.parseMaterials = MTL_ParseAll;
  sink.logMaterials = MTL_LogAll;
  sink.slotHolds = TEX_SlotHolds;
  sink.releaseSlot = TEX_Release;
  sink.fillSlot = TEX_CreateFromMemory;
  sink.nameSlot = TEX_SetName;
  LMO_SetContentSink(sink);
}

bool APP_StartFailed() {
  // Every start-up step stops at once on the player's close, so a close with no report is
  // an ordinary quit. Any other stop is a failure: a fatal or bad-resources report, or a
  // quit the player did not ask for (the language file missing).
  return !g_App.closed || ERROR_RunFailed();
}

AppStartOutcome APP_AfterStart(bool loaded) {
  if (loaded && !g_App.quit) return APP_START_RUN;
  return APP_StartFailed() ? APP_START_FAILED : APP_START_QUIT;
}

int WinMain(void* instance, void* previous, const char* commandLine, int show) {
  (void)previous;
  (void)commandLine;
  (void)show;
  APP_InstallHooks();
  RAND_Seed(0);
  REG_Create(REG_PATH);
  if (!APP_InitPaths("Zembricks")) return 0;
  REG_LogPending();
  // The platform keeps the screen saver and power saving off while the game runs.
  PLAT_KeepDisplayAwake();
  if (!APP_CreateWindow(instance)) return 0;
  // A scripted run (loaded with the window) draws the same randoms every time, so its
  // pictures can be compared.
  if (PLAT_ScriptActive()) RAND_Seed(1);
  const AppStartOutcome start = APP_AfterStart(APP_InitSystems());
  if (start == APP_START_FAILED) {
    SND_Destroy();  // the sound device is let go of on this way out too
    return 0;
  }
  int result = 1;
  if (start == APP_START_RUN) {
    MOUSE_Show(true);
    g_App.accelerators = APP_LoadAccelerators();
    result = APP_Run();
    GAME_KeepCompletedLevel();
    MAP_FinishAdvance();
    // Saved while the log is still open, so a failed last save is logged.
    if (!APP_SaveAll()) LOG_Print("APP_SaveAll : The player profile could not be saved.");
  }
  APP_ShutdownSystems();
  return result;
}
