// The high-resolution counter and the millisecond clock. In a scripted run both
// advance by exactly 1/60 s per frame.
#pragma once
#include "core/types.h"

// Ticks per second of PLAT_Counter; 0 when no counter is available.
u64 PLAT_CounterFrequency();
u64 PLAT_Counter();
// Milliseconds since an arbitrary origin (wraps at 2^32).
u32 PLAT_Milliseconds();

// Tests: a fake clock that moves only when told (frequency 0 = no counter, so the
// millisecond clock is used). Off returns to the real clock.
void PLAT_FakeClock(bool on, u64 frequency);
void PLAT_FakeClockAdvance(u64 counterTicks, u32 milliseconds);
