// The random generator and the fade, envelope and easing curves.
#include "core/random.h"

#include <chrono>
#include <cmath>

#include "core/timing.h"

namespace {
u32 g_State = 1;
constexpr f32 kInv4095 = 0.00024420026f;
constexpr f32 kPi = 3.1415927f;
constexpr f32 kHalfPi = 1.5707964f;

// Low 12 bits of one draw: 0..4095.
u32 Draw12() { return static_cast<u32>(RAND_Draw()) & 0xFFF; }
}  // namespace

void RAND_Seed(u32 seed) {
  if (seed == 0) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    seed = static_cast<u32>(ms.count());
  }
  g_State = seed;
}

i32 RAND_Draw() {
  // Linear congruential step modulo 2^32; bits 16 to 30 give 0..32767.
  g_State = g_State * 214013u + 2531011u;
  return static_cast<i32>((g_State >> 16) & 0x7FFF);
}

// Dividing by 4095 lets the top draw reach base + range: base 2, range 3 spans 2.0 to 5.0.
f32 RAND_Float(f32 base, f32 range) { return base + static_cast<f32>(Draw12()) * range * kInv4095; }

i32 RAND_Int(i32 base, i32 range) {
  if (range < 1) return base;
  // Range 10 gives base + 0..9; ranges above 4096 never reach their upper values.
  return base + static_cast<i32>(Draw12() % static_cast<u32>(range));
}

// Percent 50 is true for draws 0..2047, half of the 4096 values.
bool RAND_Chance(f32 percent) { return static_cast<f32>(Draw12()) * kInv4095 * 100.0f < percent; }

bool UTIL_FadeUp(f32* level, f32 duration) {
  if (*level >= 1.0f) return false;
  *level += g_Time.gameSeconds / duration;
  // True only on the call that reaches 1: duration 2 at 0.5 game seconds per frame takes four
  // calls.
  if (*level >= 1.0f) {
    *level = 1.0f;
    return true;
  }
  return false;
}

bool UTIL_FadeDown(f32* level, f32 duration) {
  if (*level <= 0.0f) return false;
  *level -= g_Time.gameSeconds / duration;
  if (*level <= 0.0f) {
    *level = 0.0f;
    return true;
  }
  return false;
}

f32 UTIL_Envelope(f32 t, f32 t0, f32 t1, f32 t2, f32 t3) {
  if (t <= t0 || t >= t3) return 0.0f;
  // A trapezoid: t0=0, t1=1, t2=3, t3=5 gives 0.5 at t=0.5, 1 at t=2 and 0.5 at t=4.
  if (t < t1) return (t - t0) / (t1 - t0);
  if (t <= t2) return 1.0f;
  return 1.0f - (t - t2) / (t3 - t2);
}

f32 UTIL_EaseCos(f32 t) { return 1.0f - (0.5f * std::cos(kPi * t) + 0.5f); }
f32 UTIL_EaseOutCos(f32 t) { return 1.0f - std::cos(t * kHalfPi); }
f32 UTIL_EaseSin(f32 t) { return std::sin(t * kHalfPi); }
