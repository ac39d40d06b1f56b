// The program's run state, which every subsystem reads (quit, fatal, window), and the
// hooks through which lower modules reach the screens; the top installs them.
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
  u8 closed;               // the player asked to quit (window closed, Alt+F4); never cleared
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

// Calls up from lower modules; a null hook does nothing (tests and tools run without).
struct AppHooks {
  void (*loadingInit)();                // before the preload: the loading screen's textures
  void (*loadingDraw)(f32 progress);    // one frame of the loading screen per preloaded entry
  const char16_t* (*profileName)();     // the current profile's file stem, null when none
  const char16_t* (*profileFolder)();   // the profile folder, null before the profiles load
  // A typed character as a name (any false) or a text (any true) takes it, 0 when refused;
  // with none installed nothing is typed.
  char16_t (*typedChar)(char16_t c, bool any);
  void (*toWindowed)();                 // before a message box or the web browser
  const char* (*cardName)();            // the graphics adapter, for error reports
};

extern AppHooks g_AppHooks;
