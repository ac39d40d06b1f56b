// One game frame of a 16 x 12 board full of shapes, with links, the drag beam, the
// beetle cursor and the HUD, through the device layer, against a minimal direct
// OpenGL loop drawing the same triangles with the same texture changes, side by side
// on the headless driver. Goal: the game frame takes at most 1.5 times the direct loop.
// After the runs the p95 frame time of each is printed (llvmpipe with LP_NUM_THREADS=2).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/config.h"
#include "core/input.h"
#include "core/memory.h"
#include "core/random.h"
#include "core/timing.h"
#include "graphics/batch.h"
#include "graphics/camera.h"
#include "graphics/device.h"
#include "graphics/material.h"
#include "graphics/render.h"
#include "graphics/texture.h"
#include "platform/d3d/gl_reference.h"
#include "platform/d3d/recording.h"
#include "puzzle/board.h"
#include "puzzle/floortiles.h"
#include "puzzle/grid.h"
#include "puzzle/undo.h"
#include "puzzle/view_board.h"
#include "puzzle/view_cursor.h"
#include "puzzle/view_hud.h"
#include "screens/state.h"
#include "support/test_images.h"

namespace {

// The triangles drawn under one texture; Capture opens a new group whenever the bound texture
// differs from the last group's, so the number of groups is the number of texture changes the
// direct loop makes.
struct Group {
  D3dTexture* texture;
  std::vector<ScreenVertex> vertices;
};
std::vector<Group> s_groups;

// Each slot gets a flat 32 x 32 image whose colour comes from the slot number cut to a byte, e.g.
// slot 2 gives 74, 182, 106, so neighbouring slots look different.
void Texture(i32 slot, const char* name) {
  std::vector<u8> img = TEST_Tga32(32, 32, (u8)(slot * 37), (u8)(slot * 91), (u8)(slot * 53), 255);
  TEX_SetName(slot, name);
  TEX_CreateFromMemory(slot, img.data(), (u32)img.size());
}

void FillBoard() {
  GRID_Init();
  BoardState& b = GRID_Board;
  b.width = 16;
  b.height = 12;
  for (i32 i = 0; i < 16 * 12; i++) b.floor[i] = 1;
  b.groundR = b.groundG = b.groundB = 0.5f;
  b.skyR = b.skyG = b.skyB = 0.5f;
  b.theme = 1;
  GRID_BuildFloorTiles();
  RAND_Seed(99);
  // A cube goes on every cell except those where x + y is a multiple of 5; the fixed seed 99 gives
  // the same board on every run.
  for (i32 y = 0; y < 12; y++)
    for (i32 x = 0; x < 16; x++)
      if ((x + y) % 5 != 0) GRID_AddCube(x, y, 1, 1, CT_RED + RAND_Int(0, 3));
  GRID_RebuildCellMap();
  GRID_SetDrawing(true);
}

bool Start() {
  // The statics make setup run once for both benchmarks and main; a failed start is remembered and
  // returned again without a retry.
  static bool ok = false, done = false;
  if (done) return ok;
  done = true;
  MEM_F_Init();
  MATRIX_InitIdentity();
  g_Display = {1, 800, 600, 0, 0};
  if (DEV_GameInit() != D3D_OK || DEV_ModeChange(true) != D3D_OK) return false;
  const struct {
    i32 slot;
    const char* name;
  } fixed[] = {{1, "TEX_FX_WHITE"}, {2, "TEX_FX_GLARE"}, {15, "TEX_FLOOR01"}, {16, "TEX_GRID01"},
               {17, "TEX_SURROUND01"}, {18, "TEX_ATMOSPHERE01"}, {35, "TEX_CUBEFRAME"}, {36, "TEX_CUBESHADOW"},
               {37, "TEX_RUNEICONS"}, {38, "TEX_RUNESTONES"}, {39, "TEX_UI_PANEL"}, {40, "TEX_SCARABCURSOR"},
               {50, "TEX_GEM_RED"}, {51, "TEX_GEM_GREEN"}, {52, "TEX_GEM_BLUE"}, {53, "TEX_GEM_YELLOW"}};
  for (const auto& f : fixed) Texture(f.slot, f.name);
  // Cube types from CT_RED to CT_YELLOW take the gem slots in order, CT_RED on slot 50.
  for (i32 t = CT_RED; t <= CT_YELLOW; t++) {
    GRID_CubeTypes[t].textureSlot = 50 + t - CT_RED;
    MTL_Create(GRID_CubeTypes[t].linkMaterial, MTL_NORMALBATCH, 50);
  }
  FillBoard();
  g_Screen.state = STATE_GAME;
  ok = true;
  return ok;
}

// One game frame: backdrop, board with hover links, beam, atmosphere, HUD, cursor.
void GameFrame() {
  MEM_F_Reset();
  RND_SetDefaults();
  DEV_Clear(true, 0, 0, 0);
  // A fixed 1/60 s step and a fixed pointer make every timed frame do the same work.
  g_Time.gameSeconds = g_Time.frameSeconds = 1.0f / 60;
  GRID_Input.frameSeconds = 1.0f / 60;
  GRID_Input.pointX = 7.5f;
  GRID_Input.pointY = 5.5f;
  GRID_DrawFloor();
  GRID_Update();
  GridState& s = GRID_State;
  // Copying the hovered shape into the grabbed fields makes the frame draw the drag beam as during
  // a held drag.
  s.grabbedShape = s.grabbedContent = s.hoverShape;  // a held drag, for the beam
  HUD_UpdateGlow();
  GRID_DrawAtmosphere();
  HUD_Draw();
  CURSOR_Draw();
  MTL_RenderAll(false);
}

// The frame's immediate draws, recorded once and turned into screen triangles.
void Capture() {
  // The frame is drawn once into the recording device and the real device is put back; the
  // renderer's cache is reset at each swap so state held for one device does not carry to the
  // other.
  RecordingDevice rec;
  D3dDevice* gl = DEV_Device();
  DEV_SetDeviceForTests(&rec);
  RND_ResetCache();
  GameFrame();
  DEV_SetDeviceForTests(gl);
  RND_ResetCache();
  D3dTexture* bound = nullptr;
  // Splits a recorded quad 0, 1, 2, 3 into the triangles (0, 1, 2) and (2, 1, 3).
  const i32 order[6] = {0, 1, 2, 2, 1, 3};
  for (const RecordedCall& c : rec.calls) {
    if (c.name == "SetTexture" && c.a == 0) bound = (D3dTexture*)c.object;
    if (c.name != "DrawPrimitiveUP") continue;
    if (s_groups.empty() || s_groups.back().texture != bound) s_groups.push_back({bound, {}});
    std::vector<ScreenVertex>& out = s_groups.back().vertices;
    ScreenVertex q[4];
    // Four screen vertices are taken as they are, four world vertices are projected by the camera
    // with w set to 1, and a call of any other size is skipped.
    if (c.data.size() == 4 * sizeof(ScreenVertex)) {
      std::memcpy(q, c.data.data(), sizeof q);
    } else if (c.data.size() == 4 * sizeof(WorldVertex)) {
      const WorldVertex* w = (const WorldVertex*)c.data.data();
      for (i32 k = 0; k < 4; k++) {
        Vec3 p = {w[k].x, w[k].y, w[k].z}, sp;
        CAM_Project(&p, &sp);
        q[k] = {sp.x, sp.y, sp.z, 1, w[k].diffuse, w[k].u, w[k].v};
      }
    } else {
      continue;
    }
    for (i32 k : order) out.push_back(q[k]);
  }
}

void DirectFrame() {
  DEV_Clear(true, 0, 0, 0);
  for (const Group& g : s_groups) D3D_DrawDirect(DEV_Device(), g.texture, g.vertices.data(), (u32)g.vertices.size());
}

void BM_GameFrame(benchmark::State& state) {
  if (!Start()) {
    state.SkipWithError("no device");
    return;
  }
  // D3D_Finish inside the timed loop makes each iteration include the device finishing its work,
  // as the direct loop does.
  for (auto _ : state) {
    GameFrame();
    D3D_Finish(DEV_Device());
  }
}

void BM_DirectGl(benchmark::State& state) {
  if (!Start()) {
    state.SkipWithError("no device");
    return;
  }
  // The captured groups are built once and reused by every later run and by main.
  if (s_groups.empty()) Capture();
  for (auto _ : state) {
    DirectFrame();
    D3D_Finish(DEV_Device());
  }
  state.counters["texture_changes"] = (double)s_groups.size();
}

BENCHMARK(BM_GameFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectGl)->Unit(benchmark::kMillisecond);

template <typename F>
double P95(F frame) {
  std::vector<double> ms;
  for (i32 i = 0; i < 200; i++) {
    auto t0 = std::chrono::steady_clock::now();
    frame();
    D3D_Finish(DEV_Device());
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  // Of 200 sorted times, index 189 is the 190th smallest, 190 / 200 = 0.95, the p95 frame.
  return ms[189];
}

}  // namespace

int main(int argc, char** argv) {
  // The last argument 0 keeps a value already set in the environment; the offscreen driver lets
  // the runs work without a display.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("LP_NUM_THREADS", "2", 0);
  setlocale(LC_ALL, "C");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (Start()) {
    // Capture runs here when BM_DirectGl did not run, e.g. when a filter left it out.
    if (s_groups.empty()) Capture();
    double game = P95(GameFrame), direct = P95(DirectFrame);
    // The ratio is printed as 0 when the direct time is 0, so no division by zero occurs.
    std::printf("p95 frame (LP_NUM_THREADS=%s): game %.3f ms, direct GL %.3f ms, ratio %.2f (goal <= 1.5)\n",
                getenv("LP_NUM_THREADS"), game, direct, direct > 0 ? game / direct : 0.0);
  }
  return 0;
}
