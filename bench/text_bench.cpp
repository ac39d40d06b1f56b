// Laying out and drawing a page of 2,000 glyphs against drawing the same 2,000 screen
// quads with the quad module alone, on the recording device. Goal: ratio 1.5 or less.
#include <benchmark/benchmark.h>

#include <string>

#include "core/config.h"
#include "core/memory.h"
#include "graphics/device.h"
#include "graphics/font.h"
#include "graphics/quad.h"
#include "graphics/render.h"
#include "graphics/texture.h"
#include "platform/d3d/recording.h"

namespace {

const int kGlyphs = 2000;

struct Setup {
  RecordingDevice dev;
  std::u16string page;
  Setup() {
    MEM_F_Init();
    g_Display = {1, 800, 600, 0, 0};
    TEX_Reset();
    DEV_SetDeviceForTests(&dev);
    RND_ResetCache();
    // A font of the capitals, each 10 x 12 texels of a 256-texel texture.
    std::string rows = "32, 0, 0, 0, 0, 8, 0, 250, 250\n63, 10, 12, 0, 6, 10, 0, 0, 0\n";
    for (int c = 'A'; c <= 'Z'; ++c)
      rows += std::to_string(c) + ", 10, 12, 0, 6, 10, 0, " + std::to_string((c - 'A') * 10) + ", 20\n";
    rows += "0, 0, 0, 0, 0, 0, 0, 0, -1\n";
    FontRecord* f = TXT_Font(0);
    TXT_ParseGlyphs(rows.c_str(), u32(rows.size()), 256, 256, 0.0f, false, f);
    f->scale = 1.0f;
    f->lineHeight = 0.05f;
    // Words of five letters: 2,000 glyphs in 400 words.
    for (int i = 0; i < kGlyphs; ++i) {
      page += char16_t('A' + (i * 7) % 26);
      if (i % 5 == 4) page += u' ';
    }
  }
};

Setup& Shared() {
  static Setup s;
  return s;
}

void BM_TextPage(benchmark::State& state) {
  Setup& s = Shared();
  for (auto _ : state) {
    s.dev.ClearLog();
    TXT_SetBox(0.0f, 0.0f, 1.0f, 1.0f);
    TXT_Print(s.page.c_str(), 1.0f, 0.1f, 0.1f, 'l');
  }
  state.counters["draws"] = double(s.dev.Count("DrawPrimitiveUP"));
}
BENCHMARK(BM_TextPage);

void BM_ScreenQuads(benchmark::State& state) {
  Setup& s = Shared();
  for (auto _ : state) {
    s.dev.ClearLog();
    RND_SetBlend(-1);
    QUAD_SetDepth(0.0003f);
    RND_SetTexture(0, 0);
    for (int i = 0; i < kGlyphs; ++i) {
      const f32 x = f32(i % 80) * 0.0125f, y = f32(i / 80) * 0.04f;
      QUAD_SetRect(x, y, x + 0.01f, y + 0.03f);
      QUAD_SetUV(0.0f, 0.0f, 0.04f, 0.05f);
      QUAD_SetColour(0.5f, 0.5f, 0.5f, 1.0f);
      QUAD_Draw();
    }
  }
  state.counters["draws"] = double(s.dev.Count("DrawPrimitiveUP"));
}
BENCHMARK(BM_ScreenQuads);

}  // namespace

BENCHMARK_MAIN();
