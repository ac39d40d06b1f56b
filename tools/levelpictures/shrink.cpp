#include "tools/levelpictures/shrink.h"

#include <algorithm>
#include <cmath>

namespace {

const f32 kMargin = 0.03f;  // of the board's size, on each side
const f32 kShown = 0.9f;

struct Tap {
  i32 pixel;
  f32 weight;
};

// The frame pixels under each of n equal steps of [a, b) along an axis of `count`
// pixels, each weighed by the part of it covered (pixels outside repeat the edge).
std::vector<std::vector<Tap>> Taps(f32 a, f32 b, i32 n, i32 count) {
  std::vector<std::vector<Tap>> taps(n);
  const f32 step = (b - a) / n;
  for (i32 i = 0; i < n; i++) {
    const f32 lo = a + i * step, hi = lo + step;
    for (i32 p = (i32)std::floor(lo); p < (i32)std::ceil(hi); p++) {
      const f32 cover = std::min(hi, p + 1.0f) - std::max(lo, (f32)p);
      if (cover > 0) taps[i].push_back({std::clamp(p, 0, count - 1), cover / step});
    }
  }
  return taps;
}

}  // namespace

std::vector<u8> SHRINK_BoardPicture(const u8* rgba, i32 w, i32 h, const ShrinkRect& board) {
  const f32 bw = board.x1 - board.x0, bh = board.y1 - board.y0;
  const f32 cx = (board.x0 + board.x1) * 0.5f, cy = (board.y0 + board.y1) * 0.5f;
  // The shown part: the board and its margin, widened or heightened to 4:3.
  const f32 shownW = std::max(bw, bh * 4 / 3) * (1 + 2 * kMargin), shownH = shownW * 3 / 4;
  const f32 top = cy - shownH * 0.5f;
  const auto xs = Taps(cx - shownW * 0.5f, cx + shownW * 0.5f, SHRINK_SIZE, w);
  const auto ys = Taps(top, top + shownH / kShown, SHRINK_SIZE, h);
  std::vector<u8> out((size_t)SHRINK_SIZE * SHRINK_SIZE * 4);
  for (i32 y = 0; y < SHRINK_SIZE; y++)
    for (i32 x = 0; x < SHRINK_SIZE; x++) {
      f32 sum[3] = {0, 0, 0};
      for (const Tap& ty : ys[y])
        for (const Tap& tx : xs[x]) {
          const u8* p = &rgba[((size_t)ty.pixel * w + tx.pixel) * 4];
          for (i32 c = 0; c < 3; c++) sum[c] += p[c] * ty.weight * tx.weight;
        }
      u8* o = &out[((size_t)y * SHRINK_SIZE + x) * 4];
      for (i32 c = 0; c < 3; c++) o[c] = (u8)std::clamp(std::lround(sum[c]), 0L, 255L);
      o[3] = 255;
    }
  return out;
}
