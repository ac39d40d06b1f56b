// The level map's picture of a level: a flat drawing of the board at its start,
// 128 x 128, walls, floor and every shape in its colour. The map shows only the
// upper nine tenths of the picture, so the board is centred in that part.
#include "tools/leveltool/picture.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/d3d/png.h"
#include "puzzle/board.h"

namespace {

const i32 kSize = 128;
const i32 kShown = kSize * 9 / 10;

struct Rgb {
  f32 r, g, b;
};

// Flat colours of the drawing: gems a little brighter than their rule colours.
const Rgb kGem[5] = {{0.86f, 0.18f, 0.16f}, {0.22f, 0.78f, 0.26f}, {0.22f, 0.42f, 0.92f},
                     {0.93f, 0.83f, 0.2f},  {0.72f, 0.26f, 0.82f}};
const Rgb kMetal = {0.62f, 0.64f, 0.68f};
const Rgb kStone = {0.5f, 0.47f, 0.42f};

struct Canvas {
  std::vector<u8> px = std::vector<u8>(kSize * kSize * 4, 0);
  void Fill(i32 x0, i32 y0, i32 x1, i32 y1, Rgb c, f32 shade = 1.0f) {
    for (i32 y = std::max(y0, 0); y < std::min(y1, kSize); y++)
      for (i32 x = std::max(x0, 0); x < std::min(x1, kSize); x++) {
        u8* p = &px[(y * kSize + x) * 4];
        p[0] = (u8)std::min(255.0f, c.r * shade * 255.0f);
        p[1] = (u8)std::min(255.0f, c.g * shade * 255.0f);
        p[2] = (u8)std::min(255.0f, c.b * shade * 255.0f);
        p[3] = 255;
      }
  }
  // A raised block: lit top and left edges, shaded bottom and right.
  void Block(i32 x0, i32 y0, i32 x1, i32 y1, Rgb c, i32 edge) {
    Fill(x0, y0, x1, y1, c, 0.6f);
    Fill(x0, y0, x1 - edge, y1 - edge, c, 1.25f);
    Fill(x0 + edge, y0 + edge, x1 - edge, y1 - edge, c);
  }
};

Rgb RuneColour(i32 type) {
  if (type >= CT_R_RED) return kGem[type - CT_R_RED];
  const Rgb marks[3] = {{0.95f, 0.95f, 0.95f}, {0.1f, 0.1f, 0.1f}, {1.0f, 0.55f, 0.1f}};
  return marks[type - CT_R_ADD];
}

}  // namespace

int LEVELTOOL_Picture(const char* out) {
  const BoardState& b = GRID_Board;
  const i32 cell = std::max(1, std::min(kSize / b.width, kShown / b.height));
  const i32 ox = (kSize - cell * b.width) / 2, oy = (kShown - cell * b.height) / 2;
  const i32 edge = std::max(1, cell / 8);
  Canvas c;
  const Rgb ground = {b.groundR, b.groundG, b.groundB};
  c.Fill(0, 0, kSize, kSize, {0.08f, 0.09f, 0.11f});
  // Picture rows run top down; board rows bottom up.
  auto px = [&](i32 x) { return ox + x * cell; };
  auto py = [&](i32 y) { return oy + (b.height - y) * cell; };
  for (i32 y = 0; y < b.height; y++)
    for (i32 x = 0; x < b.width; x++) {
      if (b.floor[y * b.width + x]) {
        c.Fill(px(x), py(y + 1), px(x + 1), py(y), ground, ((x + y) & 1) ? 0.9f : 1.0f);
        c.Fill(px(x), py(y + 1), px(x + 1), py(y + 1) + 1, ground, 0.7f);
      } else {
        c.Block(px(x), py(y + 1), px(x + 1), py(y), {0.3f, 0.32f, 0.36f}, edge);
      }
    }
  for (i32 i = 0; i < b.poolEnd; i++) {
    const CellRecord& r = b.records[i];
    if (r.type == 0 || r.leader != i) continue;
    const i32 x0 = px(r.x) + 1, y0 = py(r.y + r.h) + 1, x1 = px(r.x + r.w) - 1, y1 = py(r.y) - 1;
    if (r.type == CT_METAL) {
      c.Block(x0, y0, x1, y1, kMetal, edge);
    } else if (r.type <= CT_PURPLE) {
      c.Block(x0, y0, x1, y1, kGem[r.type - CT_RED], edge);
      // A glint in the upper left corner.
      c.Fill(x0 + edge, y0 + edge, x0 + edge + std::max(1, cell / 5), y0 + edge + std::max(1, cell / 5),
             {1.0f, 1.0f, 1.0f}, 0.9f);
    } else {
      c.Block(x0, y0, x1, y1, kStone, edge);
      const i32 m = std::max(1, cell / 3);
      c.Fill(x0 + m - 1, y0 + m - 1, x1 - m + 1, y1 - m + 1, RuneColour(r.type));
    }
    // A move limit shows as that many pips along the top edge (a frozen shape as one dark pip).
    const i32 pips = r.cmoves < 0 ? 1 : r.cmoves;
    const i32 pip = std::max(1, cell / 6);
    for (i32 k = 0; k < pips && x0 + edge + (k + 1) * pip * 2 <= x1; k++)
      c.Fill(x0 + edge + k * pip * 2, y0 + edge, x0 + edge + k * pip * 2 + pip, y0 + edge + pip,
             r.cmoves < 0 ? Rgb{0.1f, 0.1f, 0.1f} : Rgb{1.0f, 1.0f, 1.0f});
  }
  if (!D3D_WritePng(out, c.px.data(), kSize, kSize)) {
    std::printf("%s: cannot write\n", out);
    return 1;
  }
  return 0;
}
