// The window procedure, the main loop and the fixed start-up, per-frame and shutdown
// sequences: they call into every subsystem, so they live at the top beside the screens.
#pragma once
#include "core/app.h"


// The entry sequence; main() calls it. Returns the process exit code.
int WinMain(void* instance, void* previous, const char* commandLine, int show);

bool APP_CreateWindow(void* instance);
bool APP_InitSystems();
int APP_Run();
// Whether a start-up that stopped before the main loop failed (the process then ends with
// a failure) rather than ended at the player's request.
bool APP_StartFailed();
// What follows the start-up, from its result and the quit flag: the main loop; an
// ordinary quit (the player closed the window before the main loop: nothing was played,
// so nothing is saved); or a failure (a start-up step stopped it, with or without the
// quit flag).
enum AppStartOutcome { APP_START_RUN, APP_START_QUIT, APP_START_FAILED };
AppStartOutcome APP_AfterStart(bool loaded);
void APP_PumpMessages();
LRESULT APP_WndProc(WindowHandle window, u32 message, WPARAM wParam, LPARAM lParam);
void APP_FrameBegin();
void APP_ShutdownSystems();
void APP_GameStart();
void APP_GameUpdate();
void APP_GameRender();
// Saves the current profile; false when the save failed.
bool APP_SaveAll();
// Points the lower modules' hooks at the screens.
void APP_InstallHooks();
// The window's accelerator table (F1, F2, Alt+F4).
const AccelTable* APP_LoadAccelerators();

// Command ids of the window's accelerator table and commands.
constexpr u16 APP_CMD_HELP = 40014;   // F1: not handled
constexpr u16 APP_CMD_F2 = 40013;     // F2: not handled
constexpr u16 APP_CMD_CLOSE = 40011;
constexpr u16 APP_CMD_QUIT = 40019;   // Alt+F4
