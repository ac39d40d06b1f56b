/*
 * Drives the mixer's loopback device and measures what comes out. Scope turns loopback on at kRate
 * for as long as it lives, and Render pulls interleaved stereo floats from a device. Rms,
 * Frequency and Decibels reduce those samples to single numbers, and Sine16 builds 16-bit input to
 * feed in.
 */
#include "loopback.h"

#include <cmath>
#include <cstring>

#include "platform/dsound/dsound.h"

namespace loopback {

Scope::Scope() { DS_SetLoopback(kRate); }
Scope::~Scope() { DS_SetLoopback(0); }

std::vector<f32> Render(DsDevice* device, u32 frames) {
  std::vector<f32> out((size_t)frames * 2, 0.0f);
  DS_RenderLoopback(device, out.data(), frames);
  return out;
}

f32 Rms(const std::vector<f32>& s, int channel) {
  f64 sum = 0;
  size_t n = 0;
  // Starting at `channel` and stepping by 2 reads only that channel's samples. An empty buffer
  // gives 0 instead of dividing by zero.
  for (size_t i = (size_t)channel; i < s.size(); i += 2, ++n) sum += (f64)s[i] * s[i];
  return n ? (f32)std::sqrt(sum / (f64)n) : 0.0f;
}

f32 Decibels(f32 ratio) { return 20.0f * std::log10(ratio); }

f32 Frequency(const std::vector<f32>& s, int channel, u32 rate) {
  i64 first = -1, last = -1;
  u32 crossings = 0;
  for (size_t i = (size_t)channel + 2; i < s.size(); i += 2) {
    if (s[i - 2] < 0.0f && s[i] >= 0.0f) {
      const i64 frame = (i64)(i / 2);
      if (first < 0) first = frame;
      last = frame;
      ++crossings;
    }
  }
  // The rate is measured over whole periods between the first and last rising crossing, so partial
  // cycles at either end do not count. For example, crossings at frames 0, 100 and 200 give 2 *
  // 44100 / 200 = 441 Hz.
  if (crossings < 2) return 0.0f;
  return (f32)(crossings - 1) * (f32)rate / (f32)(last - first);
}

std::vector<u8> Sine16(u32 frames, u32 rate, f32 hz, u32 channels) {
  std::vector<u8> out((size_t)frames * channels * 2);
  for (u32 f = 0; f < frames; ++f) {
    // 16383 is about half of 32767, which gives the documented peak of 0.5 full scale.
    const i16 v = (i16)std::lround(16383.0 * std::sin(2.0 * M_PI * hz * f / rate));
    for (u32 c = 0; c < channels; ++c) std::memcpy(&out[((size_t)f * channels + c) * 2], &v, 2);
  }
  return out;
}

}  // namespace loopback
