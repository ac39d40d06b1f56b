// Rendering and measuring sound through the mixer's loopback device.
#pragma once
#include <vector>

#include "core/types.h"

struct DsDevice;

namespace loopback {

constexpr u32 kRate = 44100;

// While alive, DS_Create opens the loopback device at kRate.
struct Scope {
  Scope();
  ~Scope();
};

// Interleaved stereo float frames.
std::vector<f32> Render(DsDevice* device, u32 frames);
f32 Rms(const std::vector<f32>& stereo, int channel);
f32 Decibels(f32 ratio);
// Frequency from rising zero crossings of one channel.
f32 Frequency(const std::vector<f32>& stereo, int channel, u32 rate = kRate);

// 16-bit sine, `channels` interleaved copies, peak 0.5 of full scale.
std::vector<u8> Sine16(u32 frames, u32 rate, f32 hz, u32 channels);

}  // namespace loopback
