// A frame of 2,000 textured screen quads through the material pass, against the same
// quads drawn by a minimal direct OpenGL loop, side by side on the headless driver.
// Goal: the material pass takes at most 1.3 times the CPU time of the direct loop.
#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdlib>
#include <vector>

#include "core/app.h"
#include "core/config.h"
#include "core/memory.h"
#include "graphics/batch.h"
#include "graphics/device.h"
#include "graphics/material.h"
#include "graphics/render.h"
#include "graphics/texture.h"
#include "platform/d3d/gl_reference.h"
#include "support/test_images.h"

namespace {

constexpr int kQuads = 2000;
i32 s_material = 0;
i32 s_texture = 0;

bool Start() {
  static bool ok = false, done = false;
  if (done) return ok;
  done = true;
  MEM_F_Init();
  MATRIX_InitIdentity();
  g_Display = {1, 800, 600, 0, 0};
  if (DEV_GameInit() != D3D_OK || DEV_ModeChange(true) != D3D_OK) return false;
  std::vector<u8> img = TEST_Tga32(32, 32, 200, 150, 100, 200);
  s_texture = TEX_Load("TEX_BENCH", img.data(), (u32)img.size());
  s_material = MTL_AutoMaterial("TEX_BENCH", MTL_SCREENBATCH, nullptr, nullptr);
  ok = s_texture && s_material;
  return ok;
}

// The corners of quad i, in the order of a two-triangle strip.
void Corners(int i, ScreenVertex v[4]) {
  f32 x = (f32)(i % 50) * 16, y = (f32)(i / 50) * 15;
  const f32 xs[4] = {x, x + 14, x, x + 14}, ys[4] = {y, y, y + 13, y + 13};
  for (int k = 0; k < 4; ++k) v[k] = {xs[k], ys[k], 0.0f, 0.5f, 0xC0FFFFFFu, (f32)(k & 1), (f32)(k >> 1)};
}

void BM_MaterialPass(benchmark::State& state) {
  if (!Start()) {
    state.SkipWithError("no device");
    return;
  }
  Material* m = MTL_Get(s_material);
  for (auto _ : state) {
    MEM_F_Reset();
    RND_SetDefaults();
    DEV_Clear(true, 0, 0, 0);
    ScreenVertex v[4];
    for (int i = 0; i < kQuads; ++i) {
      Corners(i, v);
      m->AddQuadArray(v);
    }
    MTL_RenderAll(false);
    D3D_Finish(DEV_Device());
  }
}

void BM_DirectGl(benchmark::State& state) {
  if (!Start()) {
    state.SkipWithError("no device");
    return;
  }
  std::vector<ScreenVertex> list(kQuads * 6);
  for (auto _ : state) {
    DEV_Clear(true, 0, 0, 0);
    ScreenVertex v[4];
    for (int i = 0; i < kQuads; ++i) {
      Corners(i, v);
      const int order[6] = {0, 1, 2, 2, 1, 3};
      for (int k = 0; k < 6; ++k) list[i * 6 + k] = v[order[k]];
    }
    D3D_DrawDirect(DEV_Device(), TEX_GetTexture(s_texture), list.data(), (u32)list.size());
    D3D_Finish(DEV_Device());
  }
}

BENCHMARK(BM_MaterialPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectGl)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setlocale(LC_ALL, "C");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
