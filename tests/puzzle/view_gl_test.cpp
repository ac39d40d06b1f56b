// The board and the HUD drawn by OpenGL on the headless driver with fixture atlases
// (one colour per cell), a fixed seed and a fixed clock, compared with stored pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/config.h"
#include "core/input.h"
#include "core/memory.h"
#include "core/random.h"
#include "core/timing.h"
#include "graphics/camera.h"
#include "graphics/device.h"
#include "graphics/material.h"
#include "graphics/quad.h"
#include "graphics/render.h"
#include "graphics/texture.h"
#include "puzzle/board.h"
#include "puzzle/floortiles.h"
#include "puzzle/grid.h"
#include "puzzle/view_board.h"
#include "puzzle/view_hud.h"
#include "screens/game.h"
#include "screens/state.h"
#include "support/gl_fixture.h"
#include "support/screenshot.h"
#include "support/test_images.h"

namespace {

// An atlas of n x n cells of 8 pixels, each cell its own colour; with a clear middle
// only a two-pixel rim of each cell is opaque (a frame that lets the body show).
std::vector<u8> Atlas(i32 n, u8 seed, bool clearMiddle = false) {
  const i32 size = n * 8;
  std::vector<u8> px((size_t)size * size * 4);
  for (i32 y = 0; y < size; y++)
    for (i32 x = 0; x < size; x++) {
      i32 c = (y / 8) * n + x / 8 + seed * 7;
      u8* p = &px[((size_t)y * size + x) * 4];
      p[0] = (u8)(40 + (c * 53) % 200), p[1] = (u8)(40 + (c * 97) % 200), p[2] = (u8)(40 + (c * 31) % 200);
      const bool rim = x % 8 < 2 || x % 8 > 5 || y % 8 < 2 || y % 8 > 5;
      p[3] = clearMiddle && !rim ? 0 : 255;
    }
  return TEST_Png((u32)size, (u32)size, px.data());
}

void Fixed(i32 slot, const char* name, i32 cells, u8 seed, bool clearMiddle = false) {
  std::vector<u8> png = Atlas(cells, seed, clearMiddle);
  TEX_SetName(slot, name);
  ASSERT_EQ(TEX_CreateFromMemory(slot, png.data(), (u32)png.size()), slot);
}

class ViewGl : public GlDeviceTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ResetDevice());
    Fixed(1, "TEX_FX_WHITE", 1, 0);
    Fixed(2, "TEX_FX_GLARE", 2, 1);
    const struct {
      i32 slot;
      const char* name;
      i32 cells;
    } fixed[] = {{15, "TEX_FLOOR01", 1}, {16, "TEX_GRID01", 8},      {17, "TEX_SURROUND01", 4},
                 {18, "TEX_ATMOSPHERE01", 1}, {19, "TEX_D_DECAL01", 1}, {35, "TEX_CUBEFRAME", 3},
                 {36, "TEX_CUBESHADOW", 4}, {37, "TEX_RUNEICONS", 4},  {38, "TEX_RUNESTONES", 2},
                 {39, "TEX_UI_PANEL", 8},   {40, "TEX_SCARABCURSOR", 8}, {50, "TEX_GEM_RED", 8},
                 {51, "TEX_METAL01", 4},    {52, "TEX_MOVELIMIT", 1}};
    for (const auto& f : fixed) Fixed(f.slot, f.name, f.cells, (u8)f.slot, f.slot == 35);
    GRID_CubeTypes[CT_RED].textureSlot = 50;
    GRID_CubeTypes[CT_METAL].textureSlot = 51;
    RAND_Seed(1234);
    GRID_ViewState = BoardViewState{0, 0, 0, 0, 1};
    g_Time.gameClock = 0;
    g_Time.gameSeconds = 0;
    GRID_Input = GridInput{};
    GRID_Input.pointX = GRID_Input.pointY = -5;
    GRID_Play = PlayState{};
    g_Screen.state = STATE_GAME;
    GAME_InstallPuzzleHooks();
    g_Screen.paused = 0;
    ClearScreen(0, 0, 0);
  }
  void TearDown() override {
    GRID_CubeTypes[CT_RED].textureSlot = 0;
    GRID_CubeTypes[CT_METAL].textureSlot = 0;
    DEV_Present();
  }
};

TEST_F(ViewGl, FixtureBoardWithEveryPass) {
  GRID_Init();
  BoardState& b = GRID_Board;
  b.width = 8;
  b.height = 6;
  for (i32 i = 0; i < 48; i++) b.floor[i] = 1;
  b.floor[0] = b.floor[7] = b.floor[3 * 8 + 4] = 0;
  b.groundR = 0.6f, b.groundG = 0.5f, b.groundB = 0.4f;
  b.skyR = b.skyG = b.skyB = 0.5f;
  b.theme = 1;
  GRID_BuildFloorTiles();
  CellRecord* gem = GRID_AddCube(1, 1, 2, 1, CT_RED);
  ASSERT_NE(gem, nullptr);
  gem->cmoves = 12;
  for (i32 i = 0; i < b.poolEnd; i++) b.records[i].slideX = 0.25f;
  GRID_AddCube(5, 1, 1, 2, CT_METAL)->cmoves = -1;
  GRID_AddCube(2, 4, 1, 1, CT_R_BOMB);
  b.decals[0] = DecalRecord{6, 4.5f, 0.8f, 0.8f, 0, 19, 0.5f, 0.5f, 0.5f, 1, 0.3f, 0};
  b.decalCount = 1;
  GRID_RebuildCellMap();
  GRID_Play.levelFade = 0;
  HUD_SetCamera();
  CAM_Update();
  CAM_SetMatrices();
  GRID_DrawFloor();
  GRID_DrawBoard();
  GRID_DrawAtmosphere();
  ScreenshotResult r = SCREENSHOT_CompareDevice("puzzle/board", DEV_Device(), 8, 300);
  EXPECT_TRUE(r.matches) << r.message;
}

TEST_F(ViewGl, HudWithAHighlightedButton) {
  GRID_Init();
  GRID_Board.groundR = GRID_Board.groundG = GRID_Board.groundB = 0.5f;
  HUD_State = HudState{};
  HUD_State.highlight[HUD_RESTART] = 1;
  HUD_State.paceAlpha = 1;
  GRID_Play.levelFade = 0;
  g_Mouse.x = g_Mouse.y = 0.1f;
  HUD_Draw();
  ScreenshotResult r = SCREENSHOT_CompareDevice("puzzle/hud", DEV_Device(), 8, 300);
  EXPECT_TRUE(r.matches) << r.message;
}

}  // namespace
