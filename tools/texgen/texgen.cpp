// texgen: the procedural textures of the board and the themes, and the spin atlases.
//
//   texgen atlas <out.png> <columns> <frame.png>...   frames into a grid, row by row
//   texgen metal <out.png>                            brushed metal, tiles every 4 cells
//   texgen grid <out.png>                             floor-tile atlas (8 x 8 cells)
//   texgen cubeframe <out.png>                        frames of 1x1, 2x1, 1x2, 2x2 shapes
//   texgen cubeshadow <out.png>                       shadow strip pieces (4 x 4 cells)
//   texgen runestones <out.png>                       four carved stones (2 x 2)
//   texgen windowback <out.png>                       window cloth, repeating
//   texgen floor|surround|atmosphere <out.png> <theme 1-5>
//
// Everything that tiles is built from periodic noise over whole periods, so opposite
// edges meet.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "image.h"

namespace {

struct Rgb {
  float r, g, b;
};

Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

void Put(Image* img, int x, int y, Rgb c, float a = 1.0f) {
  float* p = img->At(x, y);
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = a;
}

// Light from the upper left, as on every lit piece of the game's art.
float Lambert(float dx, float dy, float strength) {
  const float nx = -dx * strength, ny = -dy * strength, nz = 1.0f;
  const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
  const float lx = -0.5f, ly = -0.6f, lz = 0.62f;
  return std::max(0.0f, (nx * lx + ny * ly + nz * lz) / len);
}

int Atlas(int argc, char** argv) {
  const int cols = std::atoi(argv[3]);
  const int n = argc - 4;
  if (cols <= 0 || n <= 0) return 2;
  Image first;
  if (!LoadPng(argv[4], &first)) return 1;
  const int rows = (n + cols - 1) / cols;
  Image out(first.w * cols, first.h * rows);
  for (int i = 0; i < n; ++i) {
    Image f;
    if (!LoadPng(argv[4 + i], &f) || f.w != first.w || f.h != first.h) {
      std::fprintf(stderr, "texgen: bad frame %s\n", argv[4 + i]);
      return 1;
    }
    const int ox = (i % cols) * f.w, oy = (i / cols) * f.h;
    for (int y = 0; y < f.h; ++y)
      for (int x = 0; x < f.w; ++x) std::memcpy(out.At(ox + x, oy + y), f.At(x, y), 4 * sizeof(float));
  }
  return SavePng(argv[2], out) ? 0 : 1;
}

// Brushed steel: fine streaks along u, slow cloudy variation, a soft diagonal sheen.
Image Metal() {
  const int S = 256;
  Image img(S, S);
  for (int y = 0; y < S; ++y)
    for (int x = 0; x < S; ++x) {
      const float u = (x + 0.5f) / S, v = (y + 0.5f) / S;
      const float streak = PeriodicNoise(u * 4, v * 256, 4, 256, 11) * 0.5f +
                           PeriodicNoise(u * 16, v * 128, 16, 128, 12) * 0.35f;
      const float cloud = Fbm(u, v, 2, 4, 0.5f, 13);
      const float sheen = 0.5f + 0.5f * std::cos((u + v) * 6.2831853f * 2.0f);
      const float g = 0.56f + streak * 0.06f + cloud * 0.07f + sheen * 0.07f;
      Put(&img, x, y, {g * 0.98f, g, g * 1.04f});
    }
  return img;
}

// The floor-tile rules' atlas cells with their wall bits: 1 upper left, 2 above,
// 4 upper right, 8 left, 16 right, 32 lower left, 64 below, 128 lower right.
struct TileCell {
  int col, row, bits;
};
const TileCell kTiles[] = {
    {4, 4, 0x5A}, {3, 4, 0xA5}, {3, 0, 0xA2}, {3, 1, 0x45}, {3, 2, 0x31}, {3, 3, 0x8C}, {2, 3, 0x1A},
    {2, 4, 0x58}, {0, 4, 0x4A}, {1, 4, 0x52}, {4, 1, 0x88}, {7, 1, 0x30}, {4, 2, 0x0C}, {7, 2, 0x11},
    {5, 0, 0x82}, {6, 0, 0x22}, {5, 3, 0x44}, {6, 3, 0x41}, {4, 0, 0x8A}, {7, 0, 0x32}, {4, 3, 0x4C},
    {7, 3, 0x51}, {0, 3, 0x18}, {1, 3, 0x42}, {0, 5, 0x25}, {1, 5, 0x85}, {0, 6, 0xA1}, {1, 6, 0xA4},
    {2, 5, 0x24}, {3, 5, 0x81}, {5, 4, 0xA0}, {5, 5, 0x05}, {6, 4, 0x84}, {7, 4, 0x21}, {0, 0, 0x0A},
    {2, 0, 0x12}, {0, 2, 0x48}, {2, 2, 0x50}, {1, 0, 0x02}, {1, 2, 0x40}, {0, 1, 0x08}, {2, 1, 0x10},
    {6, 2, 0x01}, {5, 2, 0x04}, {6, 1, 0x20}, {5, 1, 0x80}, {1, 1, 0x00}};

// How much a floor point (s, t in 0..1, t down) is shaded by walls at the given bits.
float WallShade(float s, float t, int bits) {
  const float w = 0.45f;  // reach of the shade into the cell
  float d = 9.0f;
  if (bits & 2) d = std::min(d, t);
  if (bits & 64) d = std::min(d, 1 - t);
  if (bits & 8) d = std::min(d, s);
  if (bits & 16) d = std::min(d, 1 - s);
  auto corner = [&](int bit, float cx, float cy) {
    if (bits & bit) d = std::min(d, std::hypot(s - cx, t - cy));
  };
  corner(1, 0, 0);
  corner(4, 1, 0);
  corner(32, 0, 1);
  corner(128, 1, 1);
  if (d > w) return 0.0f;
  const float k = 1.0f - d / w;
  return k * k * 0.8f + (1.0f - Smooth(0.0f, 0.04f, d)) * 0.2f;
}

// Drawn subtracting: black leaves the backdrop as it is, light darkens it. Each cell is a
// floor slab with a thin groove at its edge and the walls' shade along its wall sides.
Image Grid() {
  const int C = 64, S = C * 8;
  Image img(S, S);
  for (float& p : img.px) p = 0.0f;
  for (size_t i = 3; i < img.px.size(); i += 4) img.px[i] = 1.0f;
  for (const TileCell& tc : kTiles)
    for (int y = 0; y < C; ++y)
      for (int x = 0; x < C; ++x) {
        const float s = (x + 0.5f) / C, t = (y + 0.5f) / C;
        const float edge = std::min(std::min(s, 1 - s), std::min(t, 1 - t));
        const float groove = 0.16f * (1.0f - Smooth(0.0f, 0.05f, edge));
        const float grain = 0.03f + 0.025f * Fbm(s * 0.5f + tc.col * 0.13f, t * 0.5f + tc.row * 0.17f, 4, 3, 0.5f, 21);
        const float g = Clamp01(grain + groove + WallShade(s, t, tc.bits) * 0.6f);
        Put(&img, tc.col * C + x, tc.row * C + y, {g, g, g * 0.95f});
      }
  return img;
}

// Signed distance to a rounded rectangle centred at (cx, cy) with half sizes hx, hy.
float RoundRect(float x, float y, float cx, float cy, float hx, float hy, float r) {
  const float qx = std::fabs(x - cx) - hx + r, qy = std::fabs(y - cy) - hy + r;
  const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// One frame over a shape of cw x ch cells: a bevelled gold rim with a soft inner shadow.
void Frame(Image* img, float u0, float v0, int cw, int ch) {
  const int S = img->w;
  const float cell = S / 3.0f;
  const int x0 = (int)std::floor(u0 * S), y0 = (int)std::floor(v0 * S);
  const int x1 = (int)std::ceil((u0 + cw / 3.0f) * S), y1 = (int)std::ceil((v0 + ch / 3.0f) * S);
  const Rgb dark{0.42f, 0.33f, 0.2f}, light{1.0f, 0.9f, 0.62f};
  for (int y = y0; y < y1 && y < S; ++y)
    for (int x = x0; x < x1 && x < S; ++x) {
      const float s = ((x + 0.5f) - u0 * S) / cell, t = ((y + 0.5f) - v0 * S) / cell;  // cells
      const float d = RoundRect(s, t, cw * 0.5f, ch * 0.5f, cw * 0.5f - 0.015f, ch * 0.5f - 0.015f, 0.14f);
      const float rim = 0.12f;
      float a = 1.0f - Smooth(-0.012f, 0.004f, d);
      Rgb c;
      if (d > -rim) {
        // Across the rim: a rounded profile; the slope of the profile lights it.
        const float k = (-d) / rim;  // 0 outside edge .. 1 inner edge
        const float e = 0.004f;
        const float gx = RoundRect(s + e, t, cw * 0.5f, ch * 0.5f, cw * 0.5f - 0.015f, ch * 0.5f - 0.015f, 0.14f) - d;
        const float gy = RoundRect(s, t + e, cw * 0.5f, ch * 0.5f, cw * 0.5f - 0.015f, ch * 0.5f - 0.015f, 0.14f) - d;
        const float slope = std::cos(k * 3.14159f);  // +1 rising outer half, -1 falling inner half
        const float lit = Lambert(-gx / e * slope, -gy / e * slope, 1.4f);
        c = Mix(dark, light, Clamp01(lit * 1.1f - 0.05f));
        const float spec = std::pow(Clamp01(lit), 24.0f) * 0.6f;
        c = {c.r + spec, c.g + spec, c.b + spec};
        const float line = Smooth(0.9f, 1.0f, k);  // a thin dark line where rim meets glass
        c = Mix(c, {0.12f, 0.09f, 0.05f}, line * 0.8f);
      } else {
        // Inside: the glass shows; a soft shadow of the rim falls on it.
        c = {0, 0, 0};
        a = 0.5f * (1.0f - Smooth(rim, rim + 0.1f, -d));
      }
      Put(img, x, y, c, a);
    }
}

Image CubeFrame() {
  Image img(512, 512);
  const float t = 1.0f / 3.0f;
  Frame(&img, 0, 0, 1, 1);
  Frame(&img, t, 0, 2, 1);
  Frame(&img, 0, t, 1, 2);
  Frame(&img, t, t, 2, 2);
  return img;
}

// Soft-edged coverage of the half plane beyond an edge (positive inside).
float Soft(float d, float blur) { return Smooth(-blur, blur, d); }

Image CubeShadow() {
  const int C = 64;
  Image img(C * 4, C * 4);
  const float o = 0.24f, b = 0.12f, strength = 0.6f;
  // (cell column, cell row, coverage from local s, t: t grows downwards)
  struct Piece {
    int col, row;
    float (*f)(float s, float t, float o, float b);
  };
  const Piece pieces[] = {
      {0, 1, [](float s, float t, float o, float b) { return Soft(s - o, b) * Soft(o - t, b); }},
      {1, 0, [](float, float t, float o, float b) { return Soft(o - t, b); }},
      {2, 0, [](float s, float t, float o, float b) { return Soft(o - s, b) * Soft(o - t, b); }},
      {3, 0, [](float s, float t, float o, float b) { return Soft(o - s, b) * Soft(t - o, b); }},
      {0, 0, [](float s, float, float o, float b) { return Soft(o - s, b); }},
  };
  for (const Piece& p : pieces)
    for (int y = 0; y < C; ++y)
      for (int x = 0; x < C; ++x) {
        const float s = (x + 0.5f) / C, t = (y + 0.5f) / C;
        Put(&img, p.col * C + x, p.row * C + y, {0, 0, 0}, p.f(s, t, o, b) * strength);
      }
  return img;
}

// Four carved stone blocks: a bevelled height field over granite, lit from the upper left.
Image RuneStones() {
  const int C = 128;
  Image img(C * 2, C * 2);
  for (int k = 0; k < 4; ++k) {
    const int ox = (k % 2) * C, oy = (k / 2) * C;
    auto height = [&](float s, float t) {
      const float d = RoundRect(s, t, 0.5f, 0.5f, 0.45f, 0.45f, 0.12f);
      const float bevel = Clamp01(-d / 0.1f);
      const float chip = Fbm(s + k * 0.31f, t + k * 0.17f, 3, 4, 0.55f, 40 + k) * 0.12f;
      return std::sqrt(bevel) + chip * bevel;
    };
    for (int y = 0; y < C; ++y)
      for (int x = 0; x < C; ++x) {
        const float s = (x + 0.5f) / C, t = (y + 0.5f) / C, e = 1.0f / C;
        const float h = height(s, t);
        const float dx = (height(s + e, t) - height(s - e, t)) / (2 * e);
        const float dy = (height(s, t + e) - height(s, t - e)) / (2 * e);
        const float lit = Lambert(dx, dy, 0.05f);
        const float speck = Fbm(s * 2, t * 2, 8, 3, 0.6f, 50 + k);
        float cd;
        Cells(s * 0.5f + k * 0.25f, t * 0.5f, 6, 60 + k, &cd);
        const float base = 0.62f + speck * 0.1f + (cd < 0.55f ? 0 : 0.03f);
        const float g = Clamp01(base * (0.35f + lit * 0.9f));
        const float d = RoundRect(s, t, 0.5f, 0.5f, 0.45f, 0.45f, 0.12f);
        const float a = 1.0f - Smooth(-0.01f, 0.01f, d);
        (void)h;
        Put(&img, ox + x, oy + y, {g, g * 0.98f, g * 0.93f}, a);
      }
  }
  return img;
}

// Theme palettes: 1 meadow, 2 desert, 3 autumn wood, 4 lagoon, 5 moonlit crystal cave.
struct Theme {
  Rgb floorA, floorB, wallA, wallB, mortar;
  int blocksX, blocksY;  // wall blocks across the 4-cell repeat
};
const Theme kThemes[5] = {
    {{0.62f, 0.74f, 0.5f}, {0.48f, 0.62f, 0.38f}, {0.66f, 0.66f, 0.6f}, {0.5f, 0.52f, 0.46f}, {0.3f, 0.32f, 0.26f}, 4, 8},
    {{0.86f, 0.74f, 0.52f}, {0.74f, 0.6f, 0.4f}, {0.8f, 0.66f, 0.46f}, {0.66f, 0.52f, 0.36f}, {0.42f, 0.32f, 0.22f}, 4, 6},
    {{0.66f, 0.52f, 0.36f}, {0.52f, 0.38f, 0.26f}, {0.6f, 0.44f, 0.3f}, {0.44f, 0.3f, 0.2f}, {0.24f, 0.16f, 0.1f}, 2, 8},
    {{0.56f, 0.72f, 0.74f}, {0.4f, 0.58f, 0.64f}, {0.56f, 0.66f, 0.64f}, {0.4f, 0.5f, 0.52f}, {0.2f, 0.28f, 0.3f}, 8, 8},
    {{0.52f, 0.5f, 0.66f}, {0.38f, 0.36f, 0.52f}, {0.52f, 0.5f, 0.62f}, {0.36f, 0.34f, 0.48f}, {0.16f, 0.14f, 0.24f}, 4, 4},
};

// The ground behind the board, stretched over it: paving or earth by theme, tinted later
// by the sky colour, so kept near a light neutral.
Image Floor(int th) {
  const Theme& T = kThemes[th];
  const int S = 512;
  Image img(S, S);
  for (int y = 0; y < S; ++y)
    for (int x = 0; x < S; ++x) {
      const float u = (x + 0.5f) / S, v = (y + 0.5f) / S;
      const float n = Fbm(u, v, 4, 6, 0.55f, 100 + th) * 0.5f + 0.5f;
      float second;
      const float d1 = Cells(u, v, th == 2 ? 6 : 10, 110 + th, &second);
      const float crack = Smooth(0.0f, 0.06f, second - d1);
      float k = n;
      if (th == 2) k = 0.5f + 0.5f * std::sin((u * 9 + Fbm(u, v, 3, 4, 0.5f, 120) * 1.5f) * 6.2831853f) * 0.6f + (n - 0.5f);
      Rgb c = Mix(T.floorB, T.floorA, Clamp01(k));
      const float shade = th == 2 ? 1.0f : 0.8f + 0.2f * crack;
      Put(&img, x, y, {c.r * shade, c.g * shade, c.b * shade});
    }
  return img;
}

// Walls: blocks of stone (planks in the wood theme) with mortar, repeating every 4 cells.
Image Surround(int th) {
  const Theme& T = kThemes[th];
  const int S = 256;
  Image img(S, S);
  auto height = [&](float u, float v) {
    const float by = v * T.blocksY;
    const int row = (int)std::floor(by);
    const float bx = u * T.blocksX + (row % 2) * 0.5f;
    const float fx = bx - std::floor(bx), fy = by - row;
    const float ex = std::min(fx, 1 - fx) / T.blocksX, ey = std::min(fy, 1 - fy) / T.blocksY;
    const float e = std::min(ex * (th == 2 ? 4.0f : 1.0f), ey);
    return Smooth(0.0f, 0.02f, e) + Fbm(u, v, 8, 4, 0.5f, 200 + th) * 0.08f;
  };
  for (int y = 0; y < S; ++y)
    for (int x = 0; x < S; ++x) {
      const float u = (x + 0.5f) / S, v = (y + 0.5f) / S, e = 1.0f / S;
      const float h = height(u, v);
      const float dx = (height(u + e, v) - height(u - e, v)) / (2 * e);
      const float dy = (height(u, v + e) - height(u, v - e)) / (2 * e);
      const float lit = Lambert(dx, dy, 0.02f);
      const int row = (int)std::floor(v * T.blocksY);
      // Wrapped, so a block that straddles the repeat keeps one tone on both sides.
      const int col = (int)std::floor(u * T.blocksX + (row % 2) * 0.5f) % T.blocksX;
      const float tone = ((col * 7 + row * 13) % 5) / 5.0f;
      float grain = Fbm(u, v, 16, 3, 0.5f, 210 + th);
      if (th == 2) grain = std::sin((v * T.blocksY * 6 + Fbm(u, v, 4, 3, 0.5f, 211) * 2) * 6.2831853f) * 0.5f;
      Rgb c = Mix(T.wallB, T.wallA, Clamp01(tone * 0.6f + 0.3f + grain * 0.25f));
      c = Mix(T.mortar, c, Clamp01(h * 1.2f));
      const float k = 0.55f + lit * 0.6f;
      Put(&img, x, y, {c.r * k, c.g * k, c.b * k});
    }
  return img;
}

// Multiplied over the scene (twice the product with the quad's grey 0.5): white leaves it
// unchanged and nothing brightens it, so the light stays near white and only the shade
// darkens a little. Dappled light, warm haze, drifting mist, water caustics, a slow shimmer.
Image Atmosphere(int th) {
  const int S = 256;
  Image img(S, S);
  for (int y = 0; y < S; ++y)
    for (int x = 0; x < S; ++x) {
      const float u = (x + 0.5f) / S, v = (y + 0.5f) / S;
      float k = 0;
      Rgb tint{1, 1, 1};
      switch (th) {
        case 0: k = Fbm(u, v, 3, 4, 0.5f, 300) * 0.14f, tint = {1.0f, 1.0f, 0.95f}; break;
        case 1: k = Fbm(u, v, 2, 3, 0.45f, 301) * 0.1f, tint = {1.0f, 0.97f, 0.91f}; break;
        case 2: k = Fbm(u, v, 2, 5, 0.6f, 302) * 0.12f, tint = {1.0f, 0.97f, 0.93f}; break;
        case 3: {
          float second;
          const float d1 = Cells(u, v, 7, 303, &second);
          k = (Smooth(0.16f, 0.0f, second - d1) - 0.3f) * 0.16f;
          tint = {0.93f, 0.98f, 1.0f};
          break;
        }
        default: k = Fbm(u, v, 4, 4, 0.5f, 304) * 0.1f, tint = {0.97f, 0.95f, 1.0f}; break;
      }
      const float g = 0.95f + k;
      Put(&img, x, y, {Clamp01(g * tint.r), Clamp01(g * tint.g), Clamp01(g * tint.b)});
    }
  return img;
}

// Window background, repeating by screen position: deep violet cloth with a faint
// diamond weave.
Image WindowBack() {
  const int S = 256;
  Image img(S, S);
  for (int y = 0; y < S; ++y)
    for (int x = 0; x < S; ++x) {
      const float u = (x + 0.5f) / S, v = (y + 0.5f) / S;
      const float cloth = Fbm(u, v, 4, 5, 0.55f, 400) * 0.5f + 0.5f;
      const float du = std::fabs(std::fmod(u * 4 + v * 4, 1.0f) - 0.5f), dv = std::fabs(std::fmod(u * 4 - v * 4 + 8, 1.0f) - 0.5f);
      const float weave = Smooth(0.47f, 0.5f, std::max(du, dv)) * 0.5f;
      const float k = 0.75f + cloth * 0.35f + weave * 0.25f;
      Put(&img, x, y, {0.16f * k, 0.12f * k, 0.28f * k}, 1.0f);  // opaque: nothing under a dialog shows through
    }
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: texgen <kind> <out.png> [args]\n");
    return 2;
  }
  const std::string kind = argv[1];
  if (kind == "atlas") return argc >= 5 ? Atlas(argc, argv) : 2;
  Image img;
  if (kind == "metal") img = Metal();
  else if (kind == "grid") img = Grid();
  else if (kind == "cubeframe") img = CubeFrame();
  else if (kind == "cubeshadow") img = CubeShadow();
  else if (kind == "runestones") img = RuneStones();
  else if (kind == "windowback") img = WindowBack();
  else if (argc == 4 && (kind == "floor" || kind == "surround" || kind == "atmosphere")) {
    const int th = std::atoi(argv[3]);
    if (th < 1 || th > 5) return 2;
    img = kind == "floor" ? Floor(th - 1) : kind == "surround" ? Surround(th - 1) : Atmosphere(th - 1);
  } else {
    std::fprintf(stderr, "texgen: unknown kind or arguments\n");
    return 2;
  }
  return SavePng(argv[2], img) ? 0 : 1;
}
