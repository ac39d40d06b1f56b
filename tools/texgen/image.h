// Float RGBA pictures for the texture generator, with PNG in and out through the
// game's own decoder and writer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Image {
  int w = 0, h = 0;
  std::vector<float> px;  // r, g, b, a in 0..1, top row first
  Image() = default;
  Image(int width, int height) : w(width), h(height), px(size_t(width) * height * 4, 0.0f) {}
  float* At(int x, int y) { return &px[(size_t(y) * w + x) * 4]; }
  const float* At(int x, int y) const { return &px[(size_t(y) * w + x) * 4]; }
};

bool LoadPng(const std::string& path, Image* out);
bool SavePng(const std::string& path, const Image& img);

// Periodic noise: lattice coordinates wrap at the period, so a picture that spans whole
// periods tiles without a seam. x and y are in lattice units.
float PeriodicNoise(float x, float y, int periodX, int periodY, uint32_t seed);
// Sum of octaves of periodic noise over the unit square (u, v in 0..1), in about -1..1.
float Fbm(float u, float v, int basePeriod, int octaves, float gain, uint32_t seed);
// Distance to the nearest of cells x cells jittered points over the wrapped unit square;
// second gives the distance to the second nearest.
float Cells(float u, float v, int cells, uint32_t seed, float* second);
float Smooth(float e0, float e1, float x);
float Clamp01(float x);
