// Board drawing on the recording device: the floor tiling rules, and the passes of a
// small fixture board read back from the drawn world quads.
#include <cmath>

#include "puzzle/floortiles.h"
#include "view_fixture.h"

namespace {

TEST(FloorTiles, RulesPickTheAtlasCell) {
  struct Case {
    i32 mask, column, row;
  } cases[] = {
      {0x5A, 4, 4},  // walled on all four sides
      {0xFF, 4, 4},  // ... whatever the corners
      {0xA5, 3, 4},  // walls only at the four corners
      {0x00, 1, 1},  // no wall around: no rule
      {0x02, 1, 0},  // one wall above (care mask 0: any corners)
      {0x07, 1, 0},
      {0x18, 0, 3},  // walls left and right
      {0x29, 0, 1},  // a left wall with both left corners
  };
  for (const Case& c : cases) {
    i32 col = -1, row = -1;
    GRID_FloorTileCell(c.mask, &col, &row);
    EXPECT_EQ(col, c.column) << std::hex << c.mask;
    EXPECT_EQ(row, c.row) << std::hex << c.mask;
  }
}

// Every mask against the tiling table as written down for the artists: column, row,
// required bits and care mask, tried in order. Each row must win for some mask, so a
// changed row shows.
TEST(FloorTiles, EveryMaskPicksTheFirstMatchingRuleOfTheTable) {
  static const i32 kRules[46][4] = {
      {4, 4, 0x5A, 0x5A}, {3, 4, 0xA5, 0xFF}, {3, 0, 0xA2, 0xFA}, {3, 1, 0x45, 0x5F}, {3, 2, 0x31, 0x7B},
      {3, 3, 0x8C, 0xDE}, {2, 3, 0x1A, 0x5A}, {2, 4, 0x58, 0x5A}, {0, 4, 0x4A, 0x5A}, {1, 4, 0x52, 0x5A},
      {4, 1, 0x88, 0xDA}, {7, 1, 0x30, 0x7A}, {4, 2, 0x0C, 0x5E}, {7, 2, 0x11, 0x5B}, {5, 0, 0x82, 0xDA},
      {6, 0, 0x22, 0x7A}, {5, 3, 0x44, 0x5E}, {6, 3, 0x41, 0x5B}, {4, 0, 0x8A, 0xDA}, {7, 0, 0x32, 0x7A},
      {4, 3, 0x4C, 0x5E}, {7, 3, 0x51, 0x5B}, {0, 3, 0x18, 0x18}, {1, 3, 0x42, 0x42}, {0, 5, 0x25, 0xFF},
      {1, 5, 0x85, 0xFF}, {0, 6, 0xA1, 0xFF}, {1, 6, 0xA4, 0xFF}, {2, 5, 0x24, 0xFF}, {3, 5, 0x81, 0xFF},
      {5, 4, 0xA0, 0xFF}, {5, 5, 0x05, 0xFF}, {6, 4, 0x84, 0xFF}, {7, 4, 0x21, 0xFF}, {0, 0, 0x0A, 0x5A},
      {2, 0, 0x12, 0x5A}, {0, 2, 0x48, 0x5A}, {2, 2, 0x50, 0x5A}, {1, 0, 0x02, 0},    {1, 2, 0x40, 0},
      {0, 1, 0x08, 0},    {2, 1, 0x10, 0},    {6, 2, 0x01, 0},    {5, 2, 0x04, 0},    {6, 1, 0x20, 0},
      {5, 1, 0x80, 0},
  };
  i32 wins[46] = {};
  for (i32 mask = 0; mask < 256; mask++) {
    i32 column = 1, row = 1;
    for (i32 k = 0; k < 46; k++) {
      const i32* r = kRules[k];
      if ((r[3] == 0 && (mask & r[2]) == r[2]) || (r[3] != 0 && (mask & r[3]) == r[2])) {
        column = r[0], row = r[1];
        wins[k]++;
        break;
      }
    }
    i32 col = -1, rw = -1;
    GRID_FloorTileCell(mask, &col, &rw);
    EXPECT_EQ(col, column) << std::hex << mask;
    EXPECT_EQ(rw, row) << std::hex << mask;
  }
  for (i32 k = 0; k < 46; k++) EXPECT_GT(wins[k], 0) << "rule " << k << " never wins";
}

class BoardDrawing : public ViewTest {
 protected:
  // An open 6 x 5 board with one wall cell at (5, 4).
  void OpenBoard() {
    GRID_NewLevel();
    BoardState& b = GRID_Board;
    b.width = 6;
    b.height = 5;
    for (i32 i = 0; i < 30; i++) b.floor[i] = 1;
    b.floor[4 * 6 + 5] = 0;
    b.groundR = 0.2f, b.groundG = 0.4f, b.groundB = 0.6f;
    GRID_BuildFloorTiles();
  }
  // The drawn quad over x0..x1 by y0..y1 (first corner top-left: (x0, y1)), or null.
  const WorldVertex* Quad(f32 x0, f32 y0, f32 x1, f32 y1, f32 z = 0) {
    quads = WorldQuads();
    for (const auto& q : quads) {
      auto near = [](f32 a, f32 b) { return std::fabs(a - b) < 1e-4f; };
      if (near(q[0].x, x0) && near(q[0].y, y1) && near(q[3].x, x1) && near(q[3].y, y0) && near(q[0].z, z))
        return q.data();
    }
    return nullptr;
  }
  static void ExpectUV(const WorldVertex* q, f32 uA, f32 vA, f32 uB, f32 vB) {
    ASSERT_NE(q, nullptr);
    EXPECT_NEAR(q[0].u, uA, 1e-4f);
    EXPECT_NEAR(q[0].v, vA, 1e-4f);
    EXPECT_NEAR(q[3].u, uB, 1e-4f);
    EXPECT_NEAR(q[3].v, vB, 1e-4f);
  }
  std::vector<std::vector<WorldVertex>> quads;
};

TEST_F(BoardDrawing, FloorMaskCountsTheEdgeAsWallAndWallsRepeatEveryFourCells) {
  OpenBoard();
  EXPECT_EQ(GRID_FloorWallMask(0, 2) & (1 | 8 | 32), 1 | 8 | 32);
  EXPECT_EQ(GRID_FloorWallMask(2, 2), 0);
  const f32* wall = GRID_Board.floorTiles[4 * 6 + 5];
  EXPECT_FLOAT_EQ(wall[0], 1.25f);
  EXPECT_FLOAT_EQ(wall[1], -1.25f);
  EXPECT_FLOAT_EQ(wall[2], 1.5f);
  EXPECT_FLOAT_EQ(wall[3], -1.0f);
  const f32* open = GRID_Board.floorTiles[2 * 6 + 2];  // atlas (1, 1)
  EXPECT_FLOAT_EQ(open[0], 0.125f);
  EXPECT_FLOAT_EQ(open[3], 0.25f);
}

TEST_F(BoardDrawing, SlidingShapeDrawsBodyFramesShadowAndBadgeOffset) {
  OpenBoard();
  CellRecord* gem = GRID_AddCube(1, 2, 2, 1, CT_RED);
  ASSERT_NE(gem, nullptr);
  gem->cmoves = 12;
  for (i32 i = 0; i < GRID_Board.poolEnd; i++)
    if (GRID_Board.records[i].type) GRID_Board.records[i].slideX = 0.5f;
  GRID_CubeTypes[CT_RED].textureSlot = 3;
  GRID_Input.frameSeconds = 0;
  GRID_ViewState.badgePhaseB = 0;
  GRID_DrawBoard();

  // Shadow: one cell down under each column, then up the right side, by the slide.
  ExpectUV(Quad(1.5f, 1, 2.5f, 2), 0, 0.25f, 0.25f, 0.5f);
  ExpectUV(Quad(2.5f, 1, 3.5f, 2), 0.25f, 0, 0.5f, 0.25f);
  ExpectUV(Quad(3.5f, 1, 4.5f, 2), 0.5f, 0, 0.75f, 0.25f);
  ExpectUV(Quad(3.5f, 2, 4.5f, 3), 0.75f, 0, 1, 0.25f);
  // Body over the whole shape, inset.
  EXPECT_NE(Quad(1.5f + 0.12f, 2.128f, 1.5f + 2 - 0.128f, 2.88f), nullptr);
  // A frame piece on each of its two cells, in the ground colour.
  for (const CellRecord* r : {gem, gem + 1}) {
    const WorldVertex* q = Quad(r->x + 0.5f, 2, r->x + 1.5f, 3);
    ExpectUV(q, r->frameU, r->frameV, r->frameU + 0.33333f, r->frameV + 0.33333f);
    ASSERT_NE(q, nullptr);
    EXPECT_NEAR((q[0].diffuse >> 16) & 0xFF, 0.35f * 255, 1);
    EXPECT_NEAR((q[0].diffuse >> 8) & 0xFF, 0.45f * 255, 1);
    EXPECT_NEAR(q[0].diffuse & 0xFF, 0.55f * 255, 1);
  }
  // Two-digit badge: 0.3 further right, at z -0.1.
  f32 bx = 1.5f + 0.45f + 0.3f, by = 2 + 1 - 0.6f;
  EXPECT_NE(Quad(bx - 0.9f, by - 0.9f, bx + 0.9f, by + 0.9f, -0.1f), nullptr);
}

TEST_F(BoardDrawing, BodiesShowTheirAnimationCellAndTheFloorIsACheckerboard) {
  const struct {
    i32 type, phase, frame;
    f32 u, v, u2, v2;
  } cases[] = {
      {CT_RED, 10, 1, 0.375f, 0.125f, 0.5f, 0.25f},    // cell 11: column 3, row 1
      {CT_BLUE, 60, 10, 0.75f, 0.0f, 0.875f, 0.125f},  // cell 70 wraps to 6
      {CT_METAL, 2, 5, 0.2f, 0.4f, 0.45f, 0.65f},      // tiles shifted by the phase
  };
  const i32 keptFrame = GRID_State.frameIndex;
  for (const auto& c : cases) {
    OpenBoard();
    CellRecord* r = GRID_AddCube(1, 1, 1, 1, c.type);
    ASSERT_NE(r, nullptr);
    r->phase = c.phase;
    r->uA = r->vA = 0, r->uB = r->vB = 0.125f;
    GRID_State.frameIndex = c.frame;
    GRID_CubeTypes[c.type].textureSlot = 3;
    dev.ClearLog();
    GRID_DrawBoard();
    ExpectUV(Quad(1.12f, 1.128f, 1.872f, 1.88f), c.u, c.v, c.u2, c.v2);
    GRID_CubeTypes[c.type].textureSlot = 0;
  }
  GRID_State.frameIndex = keptFrame;
  // Floor cells alternate grey 0.5 and 0.4.
  for (i32 y = 2; y <= 3; y++) {
    const WorldVertex* q = Quad(2, (f32)y, 3, y + 1.0f);
    ASSERT_NE(q, nullptr);
    EXPECT_NEAR(q[0].diffuse & 0xFF, (y % 2 == 0 ? 0.5f : 0.4f) * 255, 1) << y;
  }
}

TEST_F(BoardDrawing, EveryRuneShowsItsIcon) {
  for (i32 type = CT_R_ADD; type <= CT_R_PURPLE; type++) {
    OpenBoard();
    ASSERT_NE(GRID_AddCube(2, 2, 1, 1, type), nullptr);
    dev.ClearLog();
    GRID_DrawBoard();
    const i32 icon = type - CT_R_ADD;  // Add, Remove, Bomb, then the colours
    const f32 u = (icon % 4) * 0.25f, v = (icon / 4) * 0.25f;
    ExpectUV(Quad(2.15f, 2.15f, 2.85f, 2.85f), u, v, u + 0.25f, v + 0.25f);
  }
}

TEST_F(BoardDrawing, BadgesShowTheMovesLeftAndZeroWhenFrozen) {
  ReadableFont font;
  ASSERT_TRUE(font.Load());
  const struct {
    i32 cmoves;
    const char* text;
  } cases[] = {{12, "12"}, {1, "1"}, {-1, "0"}};
  for (const auto& c : cases) {
    OpenBoard();
    GRID_AddCube(1, 1, 1, 1, CT_BLUE)->cmoves = c.cmoves;
    dev.ClearLog();
    GRID_DrawBoard();
    EXPECT_EQ(ReadableFont::Read(dev), std::vector<std::string>{c.text}) << c.cmoves;
  }
  ReadableFont::Free();
}

TEST_F(BoardDrawing, RippleThemesWashOutWithTheLevelFadeAndThemeTwoSways) {
  const BoardViewState kept = GRID_ViewState;
  const struct {
    i32 theme;
    f32 fade;
    i32 wash;  // grey of the wash drawn over the ripple, 0 for none
  } cases[] = {{4, 0.6f, 76}, {5, 0.4f, 51}, {5, 0.0f, 0}, {4, 0.0f, 0}, {2, 0.6f, 0}, {1, 0.6f, 0}};
  for (const auto& c : cases) {
    OpenBoard();
    GRID_Board.theme = c.theme;
    GRID_Play.levelFade = c.fade;
    GRID_Input.frameSeconds = 0.02f;
    dev.ClearLog();
    GRID_DrawAtmosphere();
    std::vector<i32> washes;
    for (const RecordedCall& call : dev.calls) {
      if (call.name != "DrawPrimitiveUP" || call.data.size() != 4 * sizeof(ScreenVertex)) continue;
      const ScreenVertex* q = reinterpret_cast<const ScreenVertex*>(call.data.data());
      const i32 grey = (i32)(q[0].diffuse & 0xFF);
      if (std::abs(grey - 127) > 1) washes.push_back(grey);
    }
    EXPECT_EQ(washes, c.wash ? std::vector<i32>{c.wash} : std::vector<i32>{}) << c.theme << " " << c.fade;
  }
  GRID_Play.levelFade = 0;
  // Theme 2: the lower edge of the texture sways by 0.2 cos a, a rising 0.3 a second.
  GRID_Board.theme = 2;
  GRID_ViewState.atmosA = 1.0f;
  GRID_Input.frameSeconds = 0.5f;
  dev.ClearLog();
  GRID_DrawAtmosphere();
  const f32 sway = 0.2f * std::cos(1.15f);
  bool seen = false;
  for (const RecordedCall& call : dev.calls) {
    if (call.name != "DrawPrimitiveUP" || call.data.size() != 4 * sizeof(ScreenVertex)) continue;
    const ScreenVertex* q = reinterpret_cast<const ScreenVertex*>(call.data.data());
    EXPECT_NEAR(q[0].u, 0, 1e-4f);
    EXPECT_NEAR(q[1].u, 1, 1e-4f);
    EXPECT_NEAR(q[2].u, sway, 1e-4f);
    EXPECT_NEAR(q[3].u, 1 + sway, 1e-4f);
    seen = true;
  }
  EXPECT_TRUE(seen);
  GRID_ViewState = kept;
}

TEST_F(BoardDrawing, OneDigitBadgeSitsLeftOfATwoDigitOne) {
  OpenBoard();
  CellRecord* gem = GRID_AddCube(1, 1, 1, 1, CT_BLUE);
  gem->cmoves = 9;
  GRID_Input.frameSeconds = 0;
  GRID_ViewState.badgePhaseB = 0;
  GRID_DrawBoard();
  f32 bx = 1.45f, by = 1.4f;
  EXPECT_NE(Quad(bx - 0.9f, by - 0.9f, bx + 0.9f, by + 0.9f, -0.1f), nullptr);
}

TEST_F(BoardDrawing, DecalWithoutTextureIsNotDrawn) {
  OpenBoard();
  GRID_DrawDecal(2, 2, 1, 1, 0, 1, 1, 1, 1, 0, 0);
  EXPECT_EQ(dev.Count("DrawPrimitiveUP"), 0u);
  GRID_DrawDecal(2, 2, 1, 1, 19, 1, 1, 1, 1, 0, 1);
  const WorldVertex* q = Quad(1, 1, 3, 3);
  ExpectUV(q, 1, 0, 0, 1);  // flipped
}

TEST_F(BoardDrawing, CameraStandsNearerDuringTheFadeAndAfterCompletion) {
  OpenBoard();
  GRID_Play.levelFade = 0;
  GRID_Play.lightFade = 0;
  GRID_SetBoardCamera();
  EXPECT_FLOAT_EQ(g_CameraPose.position.z, -5 * 1.47f);
  EXPECT_FLOAT_EQ(g_CameraPose.position.x, 3);
  GRID_Play.lightFade = 1;
  GRID_SetBoardCamera();
  EXPECT_FLOAT_EQ(g_CameraPose.position.z, -5 * 1.47f + 2);
  GRID_Play.lightFade = 0;
  GRID_Play.levelFade = 1;
  GRID_SetBoardCamera();
  EXPECT_FLOAT_EQ(g_CameraPose.position.z, -5 * 1.47f + 4);
}

}  // namespace
