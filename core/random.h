// The random generator (state x 214013 + 2531011, bits 16..30) and the fade,
// envelope and easing curves.
#pragma once
#include "core/types.h"

void RAND_Seed(u32 seed);  // 0: seed from the clock
i32 RAND_Draw();           // one draw, 0..32767
f32 RAND_Float(f32 base, f32 range);
i32 RAND_Int(i32 base, i32 range);
bool RAND_Chance(f32 percent);

bool UTIL_FadeUp(f32* level, f32 duration);
bool UTIL_FadeDown(f32* level, f32 duration);
f32 UTIL_Envelope(f32 t, f32 t0, f32 t1, f32 t2, f32 t3);
f32 UTIL_EaseCos(f32 t);
f32 UTIL_EaseOutCos(f32 t);
f32 UTIL_EaseSin(f32 t);
