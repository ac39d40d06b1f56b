/*
 * Converts PNG files to and from the float RGBA Image through the platform's decoder and PNG
 * writer, and supplies the tileable noise the texture generator draws with. Hash turns integer
 * lattice points and a seed into pseudo-random bits; Wrap folds lattice coordinates into one
 * period, so PeriodicNoise and Cells repeat exactly over whole periods. Fbm stacks octaves of
 * PeriodicNoise whose periods double, so each octave still spans whole periods of the unit square.
 */
#include "image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/d3d/image.h"
#include "platform/d3d/png.h"

// Reads the whole file in 64 KiB chunks, then decodes it. Only decoder output in A8R8G8B8 is
// accepted; any other format returns false.
bool LoadPng(const std::string& path, Image* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<u8> bytes;
  u8 buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(f);
  D3dDecodedImage img;
  if (D3D_DecodeImage(bytes.data(), (u32)bytes.size(), &img) < 0 || img.format != D3DFMT_A8R8G8B8)
    return false;
  *out = Image((int)img.width, (int)img.height);
  for (size_t i = 0; i < size_t(img.width) * img.height; ++i) {
    // The decoder stores each pixel as B, G, R, A bytes, so channels 0 and 2 swap on the way into
    // the r, g, b, a floats.
    const u8* p = &img.bits[i * 4];  // B, G, R, A
    out->px[i * 4 + 0] = p[2] / 255.0f;
    out->px[i * 4 + 1] = p[1] / 255.0f;
    out->px[i * 4 + 2] = p[0] / 255.0f;
    out->px[i * 4 + 3] = p[3] / 255.0f;
  }
  return true;
}

// Each float is clamped to 0..1 and rounded to a byte in r, g, b, a order; for example 0.5 gives
// 127.5, which rounds to 128.
bool SavePng(const std::string& path, const Image& img) {
  std::vector<u8> bytes(img.px.size());
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = (u8)std::lround(Clamp01(img.px[i]) * 255.0f);
  return D3D_WritePng(path.c_str(), bytes.data(), (u32)img.w, (u32)img.h);
}

namespace {

// Unsigned multiplication wraps modulo 2^32. The xor-shift and multiply steps spread the bits of
// x, y and seed over the whole word.
uint32_t Hash(int x, int y, uint32_t seed) {
  uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// A true modulo for negative i, because C++ % keeps the sign of the dividend: Wrap(-1, 4) = ((-1 %
// 4) + 4) % 4 = 3.
int Wrap(int i, int p) { return ((i % p) + p) % p; }

float Grad(int ix, int iy, int px, int py, uint32_t seed, float dx, float dy) {
  // The 32-bit hash is mapped to an angle in 0..2π. The dot product of that unit gradient with the
  // offset to the corner is the corner's contribution.
  const float a = Hash(Wrap(ix, px), Wrap(iy, py), seed) * (6.2831853f / 4294967296.0f);
  return std::cos(a) * dx + std::sin(a) * dy;
}

// The quintic 6t^5 - 15t^4 + 10t^3 has zero first and second derivatives at 0 and 1, so cell
// borders show no creases.
float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

}  // namespace

// This also works with e0 > e1 and then falls instead of rising, as in Smooth(0.16, 0.0, x).
float Smooth(float e0, float e1, float x) {
  float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

float Clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

float PeriodicNoise(float x, float y, int px, int py, uint32_t seed) {
  // floor rather than truncation keeps negative x in the correct cell, with fx in 0..1.
  const int ix = (int)std::floor(x), iy = (int)std::floor(y);
  const float fx = x - ix, fy = y - iy;
  const float n00 = Grad(ix, iy, px, py, seed, fx, fy);
  const float n10 = Grad(ix + 1, iy, px, py, seed, fx - 1, fy);
  const float n01 = Grad(ix, iy + 1, px, py, seed, fx, fy - 1);
  const float n11 = Grad(ix + 1, iy + 1, px, py, seed, fx - 1, fy - 1);
  const float u = Fade(fx), v = Fade(fy);
  const float a = n00 + (n10 - n00) * u, b = n01 + (n11 - n01) * u;
  return (a + (b - a) * v) * 1.4f;
}

float Fbm(float u, float v, int base, int octaves, float gain, uint32_t seed) {
  float sum = 0, amp = 1, norm = 0;
  int p = base;
  for (int o = 0; o < octaves; ++o) {
    // Lattice frequency and period are both p, so every octave tiles the unit square. With base 4,
    // 3 octaves and gain 0.5, the periods are 4, 8, 16 and the weights 1, 0.5, 0.25; dividing by
    // 1.75 keeps the sum in range.
    sum += amp * PeriodicNoise(u * p, v * p, p, p, seed + o * 1013u);
    norm += amp;
    amp *= gain;
    p *= 2;
  }
  return sum / norm;
}

float Cells(float u, float v, int cells, uint32_t seed, float* second) {
  const float x = u * cells, y = v * cells;
  const int ix = (int)std::floor(x), iy = (int)std::floor(y);
  float d1 = 1e9f, d2 = 1e9f;
  // The 3x3 neighbourhood is enough, because each jittered point stays inside its own cell.
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i) {
      const int cx = ix + i, cy = iy + j;
      const uint32_t h = Hash(Wrap(cx, cells), Wrap(cy, cells), seed);
      // The low 16 bits give the x jitter and the high 16 bits the y jitter, each kept within
      // 0.1..0.9 of the cell.
      const float jx = (h & 0xFFFF) / 65535.0f * 0.8f + 0.1f, jy = (h >> 16) / 65535.0f * 0.8f + 0.1f;
      const float dx = cx + jx - x, dy = cy + jy - y;
      const float d = std::sqrt(dx * dx + dy * dy);
      // A new nearest distance pushes the old nearest down to second place, so d2 stays correct.
      if (d < d1) {
        d2 = d1;
        d1 = d;
      } else if (d < d2) {
        d2 = d;
      }
    }
  if (second) *second = d2;
  return d1;
}
