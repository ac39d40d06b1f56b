// fxtex: draws the textures of the screen effects and particles as RGBA PNGs.
//
//   fxtex white <out.png>             plain white, for untextured quads
//   fxtex spark <out.png> <r> <g> <b> a soft round spark with a white-hot core
//   fxtex glow  <out.png> <r> <g> <b> the same spark for additive drawing
//   fxtex glare <out.png>             four glare cells: glow, star, ring, soft round glow
//   fxtex lens  <out.png>             the lens-flare atlas (128 texels square)

#include "platform/d3d/png.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Textures drawn added to the frame (one, one) carry their strength in the colour, so
// they are written with colour times alpha; alpha-blended ones keep plain colour.
bool g_premultiply = false;

struct Image {
  int size;
  std::vector<float> rgba;  // 0..1, premultiplied by nothing: colour and alpha apart
  explicit Image(int s) : size(s), rgba(size_t(s) * s * 4, 0.0f) {}
  float* At(int x, int y) { return &rgba[(size_t(y) * size + x) * 4]; }
  // Adds a colour with the given alpha over what is there (brighter wins).
  void Add(int x, int y, float r, float g, float b, float a) {
    if (x < 0 || y < 0 || x >= size || y >= size || a <= 0.0f) return;
    float* p = At(x, y);
    p[3] = std::min(1.0f, p[3] + a);
    const float k = g_premultiply ? std::min(1.0f, a) : 1.0f;
    p[0] = std::max(p[0], r * k);
    p[1] = std::max(p[1], g * k);
    p[2] = std::max(p[2], b * k);
  }
};

float Smooth(float edge0, float edge1, float x) {
  float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

// A shape inside the rectangle (x0, y0, w, h): f gives alpha from the position in -1..1.
template <typename F>
void Shape(Image* img, int x0, int y0, int w, int h, float r, float g, float b, F f) {
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      float u = (x + 0.5f - x0) / w * 2.0f - 1.0f, v = (y + 0.5f - y0) / h * 2.0f - 1.0f;
      img->Add(x, y, r, g, b, f(u, v));
    }
}

float Glow(float u, float v) {
  float d = std::sqrt(u * u + v * v);
  return std::pow(1.0f - Smooth(0.0f, 1.0f, d), 2.0f);
}
float Disc(float u, float v) { return 1.0f - Smooth(0.8f, 1.0f, std::sqrt(u * u + v * v)); }
float Ring(float u, float v) {
  float d = std::sqrt(u * u + v * v);
  return std::max(0.0f, 1.0f - std::fabs(d - 0.8f) / 0.15f) * (1.0f - Smooth(0.95f, 1.0f, d));
}
float Star(float u, float v) {
  float d = std::sqrt(u * u + v * v);
  float rays = std::max(std::exp(-std::fabs(u) * 18.0f), std::exp(-std::fabs(v) * 18.0f));
  return std::min(1.0f, (rays * 0.8f + Glow(u, v) * 0.6f) * (1.0f - Smooth(0.7f, 1.0f, d)));
}

bool Write(const char* path, Image& img) {
  std::vector<unsigned char> bytes(img.rgba.size());
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = (unsigned char)std::lround(std::clamp(img.rgba[i], 0.0f, 1.0f) * 255.0f);
  return D3D_WritePng(path, bytes.data(), img.size, img.size);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fxtex white|spark|glare|lens <out.png> [r g b]\n");
    return 2;
  }
  const char* kind = argv[1];
  g_premultiply = std::strcmp(kind, "glare") == 0 || std::strcmp(kind, "lens") == 0 || std::strcmp(kind, "glow") == 0;
  if (std::strcmp(kind, "white") == 0) {
    Image img(8);
    Shape(&img, 0, 0, 8, 8, 1, 1, 1, [](float, float) { return 1.0f; });
    return Write(argv[2], img) ? 0 : 1;
  }
  if ((std::strcmp(kind, "spark") == 0 || std::strcmp(kind, "glow") == 0) && argc == 6) {
    const float r = std::atof(argv[3]) / 255.0f, g = std::atof(argv[4]) / 255.0f,
                b = std::atof(argv[5]) / 255.0f;
    Image img(64);
    Shape(&img, 0, 0, 64, 64, r, g, b, Glow);
    Shape(&img, 24, 24, 16, 16, 1, 1, 1, [](float u, float v) { return Glow(u, v) * 0.7f; });
    return Write(argv[2], img) ? 0 : 1;
  }
  if (std::strcmp(kind, "glare") == 0) {
    Image img(128);
    Shape(&img, 0, 0, 64, 64, 1, 1, 1, Glow);
    Shape(&img, 64, 0, 64, 64, 1, 1, 1, Star);
    Shape(&img, 0, 64, 64, 64, 1, 1, 1, Ring);
    // Cell 3 lights runes, links, the beam and the beetle: round, soft, no streak.
    Shape(&img, 64, 64, 64, 64, 1, 1, 1, [](float u, float v) { return std::pow(Glow(u, v), 0.8f); });
    return Write(argv[2], img) ? 0 : 1;
  }
  if (std::strcmp(kind, "lens") == 0) {
    // The regions the lens-flare table samples: glows, discs and rings.
    Image img(128);
    Shape(&img, 0, 0, 70, 70, 1, 1, 1, Glow);
    Shape(&img, 64, 64, 64, 64, 1, 1, 1, Star);
    Shape(&img, 70, 2, 16, 16, 1, 1, 1, Disc);
    Shape(&img, 86, 2, 16, 16, 1, 1, 1, Glow);
    Shape(&img, 76, 18, 50, 50, 1, 1, 1, Ring);
    Shape(&img, 2, 70, 54, 58, 1, 1, 1, [](float u, float v) { return Disc(u, v) * 0.6f; });
    return Write(argv[2], img) ? 0 : 1;
  }
  std::fprintf(stderr, "fxtex: unknown kind or arguments\n");
  return 2;
}
