// The high-resolution counter; a scripted run counts exact 1/60 s frames instead.
#include "platform/clock.h"
#include "platform/script.h"
#include <SDL.h>

namespace {
// A scripted frame counts 1,000,000 ticks against a frequency of 60,000,000, so each frame is
// exactly 1/60 s.
const u64 kScriptTicksPerFrame = 1000000;
// When on, the fake clock takes precedence over both the scripted and the real clock.
bool s_fake = false;
u64 s_fakeFrequency = 0, s_fakeCounter = 0;
u32 s_fakeMs = 0;
}  // namespace

u64 PLAT_CounterFrequency() {
  if (s_fake) return s_fakeFrequency;
  if (PLAT_ScriptActive()) return kScriptTicksPerFrame * 60;
  return SDL_GetPerformanceFrequency();
}

u64 PLAT_Counter() {
  if (s_fake) return s_fakeCounter;
  if (PLAT_ScriptActive()) return (u64)PLAT_ScriptFrame() * kScriptTicksPerFrame;
  return SDL_GetPerformanceCounter();
}

u32 PLAT_Milliseconds() {
  if (s_fake) return s_fakeMs;
  // Example: frame 61 gives 61000 / 60 = 1016 ms. The product is formed in 64 bits before the cut
  // to 32.
  if (PLAT_ScriptActive()) return (u32)((u64)PLAT_ScriptFrame() * 1000 / 60);
  return SDL_GetTicks();
}

// Turning it on or off restarts both fake values at zero.
void PLAT_FakeClock(bool on, u64 frequency) {
  s_fake = on;
  s_fakeFrequency = frequency;
  s_fakeCounter = 0;
  s_fakeMs = 0;
}

void PLAT_FakeClockAdvance(u64 counterTicks, u32 milliseconds) {
  s_fakeCounter += counterTicks;
  s_fakeMs += milliseconds;  // wraps like the system's millisecond clock
}
