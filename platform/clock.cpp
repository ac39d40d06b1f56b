// The high-resolution counter; a scripted run counts exact 1/60 s frames instead.
#include "platform/clock.h"
#include "platform/script.h"
#include <SDL.h>

static const u64 kScriptTicksPerFrame = 1000000;

u64 PLAT_CounterFrequency() {
  if (PLAT_ScriptActive()) return kScriptTicksPerFrame * 60;
  return SDL_GetPerformanceFrequency();
}

u64 PLAT_Counter() {
  if (PLAT_ScriptActive()) return (u64)PLAT_ScriptFrame() * kScriptTicksPerFrame;
  return SDL_GetPerformanceCounter();
}

u32 PLAT_Milliseconds() {
  if (PLAT_ScriptActive()) return (u32)((u64)PLAT_ScriptFrame() * 1000 / 60);
  return SDL_GetTicks();
}
