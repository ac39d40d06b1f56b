// The board and the HUD drawn by OpenGL on the headless driver with fixture atlases
// (one colour per cell), a fixed seed and a fixed clock, compared with stored pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/input.h"
#include "core/memory.h"
#include "core/random.h"
#include "core/timing.h"
#include "graphics/camera.h"
#include "graphics/device.h"
#include "graphics/font.h"
#include "graphics/material.h"
#include "graphics/quad.h"
#include "graphics/render.h"
#include "graphics/texture.h"
#include "puzzle/board.h"
#include "puzzle/floortiles.h"
#include "puzzle/grid.h"
#include "puzzle/undo.h"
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

// The move counters as a player meets them after one move: the HUD art and the fonts the
// build baked, at 800 x 600 and at 1600 x 900, with and without the expert-pace badge. The ink is what the counters add: the
// same HUD drawn once without fonts and once with them.
class HudCountersGl : public ViewGl {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ViewGl::SetUp());
    savedDepth = UNDO_State.depth;
    savedHud = HUD_State;
    savedMouse = g_Mouse;
  }
  void TearDown() override {
    UNDO_State.depth = savedDepth;
    HUD_State = savedHud;
    g_Mouse = savedMouse;
    GRID_Init();
    g_Display = {1, 800, 600, 0, 0};
    EXPECT_EQ(DEV_ModeChange(true), D3D_OK);
    for (i32 slot = 0; slot < TXT_FONT_SLOTS; ++slot) TXT_FreeFont(TXT_Font(slot));
    TXT_Reset();
    ViewGl::TearDown();
  }
  static std::vector<u8> Built(const std::string& path) {
    std::ifstream f(std::string(ZB_CONTENT_BUILD_DIR) + "/content/" + path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  // Built art in place of a fixture atlas.
  static void LoadArt(i32 slot, const char* name) {
    std::vector<u8> png = Built(std::string("art/") + name + ".png");
    ASSERT_FALSE(png.empty()) << name;
    TEX_Release(slot);
    TEX_SetName(slot, name);
    ASSERT_EQ(TEX_CreateFromMemory(slot, png.data(), (u32)png.size()), slot);
  }
  // A baked font into a font slot with its font-table row.
  static void LoadFont(const char* name, i32 fontSlot) {
    const FontTableRow* row = TXT_FontTable();
    while (row->languageKey != -1 && row->slot != fontSlot) row++;
    ASSERT_NE(row->languageKey, -1) << name;
    std::vector<u8> png = Built(std::string("fonts/TEX_FONT_") + name + ".png");
    std::vector<u8> glyphs = Built(std::string("fonts/TXT_FONT_") + name + ".txt");
    ASSERT_FALSE(png.empty() || glyphs.empty()) << name;
    const i32 tex = TEX_Load((std::string("TEX_FONT_") + name).c_str(), png.data(), (u32)png.size());
    ASSERT_GT(tex, 0);
    FontRecord* f = TXT_Font(fontSlot);
    TXT_FreeFont(f);
    glyphs.push_back(0);
    ASSERT_TRUE(TXT_ParseGlyphs(reinterpret_cast<const char*>(glyphs.data()), (u32)glyphs.size() - 1,
                                TEX_Get(tex)->width, TEX_Get(tex)->height, row->advanceAdd, false, f));
    f->texture = tex;
    f->scale = row->scale;
    f->lineHeight = row->lineHeight;
  }
  // With pace, the expert-pace badge shows as well.
  std::vector<u8> DrawHud(u32* w, u32* h, bool pace = false) {
    ClearScreen(0, 0, 0);
    HUD_State = HudState{};
    HUD_State.paceAlpha = pace ? 1.0f : 0.0f;
    GRID_Play.expertGoal = pace ? 100 : 0;
    GRID_Play.levelFade = 0;
    g_Mouse.x = g_Mouse.y = -1;
    HUD_Draw();
    DEV_Device()->GetBackBufferSize(w, h);
    std::vector<u8> px((size_t)*w * *h * 4);
    EXPECT_TRUE(DEV_Device()->ReadBackBuffer(px.data()));
    return px;
  }
  i32 savedDepth = 0;
  HudState savedHud;
  decltype(g_Mouse) savedMouse;
};

TEST_F(HudCountersGl, CountersAfterOneMoveReadAsDarkDigitsOnALightPlate) {
  const struct {
    i32 windowed, width, height;
  } screens[] = {{1, 800, 600}, {0, 1024, 768}};  // full screen as large as the offscreen desktop
  for (const auto& s : screens) {
    SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
    g_Display = {s.windowed, s.width, s.height, 0, 0};
    ASSERT_EQ(DEV_ModeChange(true), D3D_OK);
    ASSERT_NO_FATAL_FAILURE(LoadArt(39, "TEX_UI_PANEL"));
    ASSERT_NO_FATAL_FAILURE(LoadArt(40, "TEX_SCARABCURSOR"));
    for (i32 slot = 0; slot < TXT_FONT_SLOTS; ++slot) TXT_FreeFont(TXT_Font(slot));
    GRID_Init();
    // A ground colour of the levels' own (the HUD is tinted by it), their darkest.
    GRID_Board.groundR = 0.72f, GRID_Board.groundG = 0.78f, GRID_Board.groundB = 0.68f;
    UNDO_State.depth = 2;  // one move: "1", and no best yet: "N/A"
    u32 w, h;
    std::vector<u8> bare = DrawHud(&w, &h);
    std::vector<u8> barePaced = DrawHud(&w, &h, true);
    ASSERT_EQ(w, (u32)s.width);
    ASSERT_NO_FATAL_FAILURE(LoadFont("GAME", 0));
    ASSERT_NO_FATAL_FAILURE(LoadFont("COUNTER", TXT_COUNTER_FONT));
    TXT_SetFont(0);
    std::vector<u8> inked = DrawHud(&w, &h);
    std::vector<u8> paced = DrawHud(&w, &h, true);
    auto luma = [&](const std::vector<u8>& px, u32 x, u32 y) {
      const u8* p = &px[((size_t)y * w + x) * 4];
      return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
    };
    // The two counters' lines lie either side of the middle between their boxes' tops.
    const u32 split = (u32)((0.938f + 0.976f) / 2 * h);
    const struct {
      const char* text;
      u32 y0, y1;
    } counters[] = {{"moves \"1\"", (u32)(0.86f * h), split}, {"best \"N/A\"", split, h}};
    for (const auto& c : counters) {
      SCOPED_TRACE(c.text);
      u32 x0 = w, x1 = 0, y0 = h, y1 = 0, inkCount = 0, hidden = 0;
      f32 plate = 0, darkest = 255;
      for (u32 y = c.y0; y < c.y1; y++)
        for (u32 x = 0; x < w / 3; x++) {
          const f32 before = luma(bare, x, y), after = luma(inked, x, y);
          EXPECT_LE(after, before + 1) << x << "," << y << ": the ink only darkens";
          if (before - after < 20) continue;
          inkCount++;
          x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
          hidden += luma(barePaced, x, y) - luma(paced, x, y) < (before - after) / 2;
          plate += before;
          darkest = std::min(darkest, after);
        }
      ASSERT_GT(inkCount, 0u);
      plate /= (f32)inkCount;
      const u32 tall = y1 - y0 + 1, area = (x1 - x0 + 1) * tall;
      // Digits at least 10 pixels tall at 600 lines, in proportion on taller screens.
      EXPECT_GE(tall, 10u * h / 600) << "ink " << x0 << "," << y0 << " to " << x1 << "," << y1;
      // Letter shapes, not blocks: the plate shows between the strokes.
      EXPECT_LT((f32)inkCount / (f32)area, 0.7f) << inkCount << " of " << area;
      // A light plate under the ink, and ink that stands clear of it.
      EXPECT_GE(plate, 135.0f);
      EXPECT_LE(darkest, plate - 35.0f);
      // The expert-pace badge beside them leaves them in sight.
      EXPECT_LE(hidden, inkCount / 50) << hidden << " of " << inkCount << " ink pixels under the badge";
    }
  }
}

}  // namespace
