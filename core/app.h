// The window, the main loop and the fixed start-up, per-frame and shutdown sequences.
#pragma once
#include "core/types.h"
#include "platform/window.h"

struct AppState {
  u32 powerOffTimeout;     // kept for the record layout; the platform keeps the display awake
  u32 lowPowerTimeout;
  u32 screenSaverTimeout;
  u8 active;               // neither minimised nor hidden; while 0 the pump waits and no frame runs
  u8 ready;                // the device can draw (DEV_ModeChange)
  u8 inMenuLoop;
  u8 quit;                 // ends the main loop at its next test; never cleared
  WindowHandle window;
  void* instance;
  u32 exStyle;
  u32 style;
  const AccelTable* accelerators;
  i32 windowX, windowY;    // client position from WM_MOVE
  u8 hasFocus;             // refreshed at every pump
  u8 fatal;                // a page's web-page button ends the run this way
};

extern AppState g_App;

// The entry sequence; main() calls it. Returns the process exit code.
int WinMain(void* instance, void* previous, const char* commandLine, int show);

bool APP_CreateWindow(void* instance);
bool APP_InitSystems();
int APP_Run();
void APP_PumpMessages();
LRESULT APP_WndProc(WindowHandle window, u32 message, WPARAM wParam, LPARAM lParam);
void APP_FrameBegin();
void APP_ShutdownSystems();
void APP_GameStart();
void APP_GameUpdate();
void APP_GameRender();
bool APP_SaveAll();
// The window's accelerator table (F1, F2, Alt+F4).
const AccelTable* APP_LoadAccelerators();

// Command ids of the window's accelerator table and commands.
constexpr u16 APP_CMD_HELP = 40014;   // F1: not handled
constexpr u16 APP_CMD_F2 = 40013;     // F2: not handled
constexpr u16 APP_CMD_CLOSE = 40011;
constexpr u16 APP_CMD_QUIT = 40019;   // Alt+F4
