// The high-resolution counter and the millisecond clock. In a scripted run both
// advance by exactly 1/60 s per frame.
#pragma once
#include "core/types.h"

// Ticks per second of PLAT_Counter; 0 when no counter is available.
u64 PLAT_CounterFrequency();
u64 PLAT_Counter();
// Milliseconds since an arbitrary origin (wraps at 2^32).
u32 PLAT_Milliseconds();
