#include "core/pending.h"

// placeholder until the main-loop module lands
__attribute__((weak)) AppState g_App;
// placeholder until the input module lands
__attribute__((weak)) MouseState g_Mouse;
// placeholder until the input module lands
__attribute__((weak)) void MOUSE_Reset() {}
// placeholder until the input module lands
__attribute__((weak)) void MOUSE_Show(bool) {}
// placeholder until the timing module lands
__attribute__((weak)) TimeState g_Time;
// placeholder until the timing module lands
__attribute__((weak)) void TIME_SkipSmoothing() {}
