// Weak stand-ins for the application state, frame timing and input, used only while
// those modules are not in the library yet; the real definitions win when present.
#include "core/app.h"
#include "core/input.h"
#include "core/timing.h"

__attribute__((weak)) AppState g_App;
__attribute__((weak)) TimeState g_Time;
__attribute__((weak)) KeyboardState g_Keys;
__attribute__((weak)) void MOUSE_Show(bool) {}
