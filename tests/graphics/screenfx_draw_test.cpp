// The glare sprites and the darkening quad on the recording device: where they land,
// which texture cell and colour they carry, and the blend the quad is drawn with.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/batch.h"
#include "graphics/camera.h"
#include "graphics/quad.h"
#include "graphics/screenfx.h"
#include "graphics_fixture.h"
#include "support/test_images.h"

namespace {

// The camera sits at the origin looking along +z with +y up, and any shake is cleared. The pose is
// saved here and restored in TearDown. Glares are batched into a screen-batch material named
// MTL_FX_GLARE.
class GlareTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    QUAD_Reset();
    saved = g_CameraPose;
    g_CameraPose = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}};
    CAM_ClearShake();  // a shake left running would tilt the camera
    CAM_Update();
    glare = MTL_Create("MTL_FX_GLARE", MTL_SCREENBATCH, 50);
    ASSERT_GT(glare, 0);
  }
  void TearDown() override {
    g_CameraPose = saved;
    CAM_Update();
    GraphicsTest::TearDown();
  }
  // The vertices batched since the last call (two triangles per glare).
  std::vector<ScreenVertex> Batched() {
    std::vector<ScreenVertex> out;
    // Walks the material's chunk list and copies the used vertices of each chunk. The Discard
    // afterwards empties the batch, so the next call sees only new glares.
    for (VertexChunk* c = static_cast<BatchMaterial*>(MTL_Get(glare))->head; c; c = c->next) {
      const ScreenVertex* v = static_cast<const ScreenVertex*>(c->vertices);
      out.insert(out.end(), v, v + c->used);
    }
    MTL_Get(glare)->Discard();
    return out;
  }
  // Returns the screen position of a world point, with its depth in z.
  static Vec3 Project(Vec3 p) {
    Vec3 s;
    CAM_Project(&p, &s);
    return s;
  }
  CameraPose saved;
  i32 glare = 0;
};

TEST_F(GlareTest, EachCellIsAQuarterOfTheTexture) {
  const struct {
    i32 cell;
    f32 u0, v0;
  } cells[] = {{0, 0.0f, 0.0f}, {1, 0.5f, 0.0f}, {2, 0.0f, 0.5f}, {3, 0.5f, 0.5f}};
  // The texture is split 2x2. Cell i starts at u = 0.5*(i%2) and v = 0.5*(i/2), and each sprite
  // spans half the texture in each direction.
  const Vec3 point = {0, 0, 10};
  for (const auto& c : cells) {
    // The colour (1,0.5,0.25) packs as 0xFFFF7F3F: 127.5 and 63.75 are truncated to 0x7F and 0x3F,
    // and alpha 1 gives 0xFF.
    FX_DrawGlare(&point, c.cell, 1.0f, 0.5f, 0.25f, 1.0f, 0.0f);
    const std::vector<ScreenVertex> v = Batched();
    ASSERT_EQ(v.size(), 6u) << c.cell;
    // Triangles (top-left, top-right, bottom-left) and (bottom-left, top-right, bottom-right).
    EXPECT_FLOAT_EQ(v[0].u, c.u0) << c.cell;
    EXPECT_FLOAT_EQ(v[0].v, c.v0) << c.cell;
    EXPECT_FLOAT_EQ(v[5].u, c.u0 + 0.5f) << c.cell;
    EXPECT_FLOAT_EQ(v[5].v, c.v0 + 0.5f) << c.cell;
    for (const ScreenVertex& x : v) EXPECT_EQ(x.diffuse, 0xFFFF7F3Fu) << c.cell;
  }
}

TEST_F(GlareTest, SquareOnTheProjectedPointSizedInTheWorld) {
  const struct {
    Vec3 point;
    f32 size;
  } cases[] = {{{0, 0, 10}, 1.0f}, {{2, -1, 10}, 1.0f}, {{2, -1, 10}, 2.0f}, {{0, 0, 20}, 1.0f}};
  f32 radius[4];
  int i = 0;
  for (const auto& c : cases) {
    FX_DrawGlare(&c.point, 3, 1, 1, 1, c.size, 0.0f);
    const std::vector<ScreenVertex> v = Batched();
    ASSERT_EQ(v.size(), 6u) << i;
    const Vec3 centre = Project(c.point);
    const Vec3 top = Project({c.point.x, c.point.y + c.size, c.point.z});  // the camera's up is +y
    // The expected half-side is how far the point moves on screen when raised by size in the
    // world.
    const f32 r = std::fabs(top.y - centre.y);
    EXPECT_NEAR((v[0].x + v[5].x) * 0.5f, centre.x, 0.01f) << i;
    EXPECT_NEAR((v[0].y + v[5].y) * 0.5f, centre.y, 0.01f) << i;
    EXPECT_NEAR(v[5].x - v[0].x, 2 * r, 0.01f) << i;  // square in pixels
    EXPECT_NEAR(v[5].y - v[0].y, 2 * r, 0.01f) << i;
    radius[i++] = r;
  }
  // Doubling the size doubles the radius, and doubling the distance from 10 to 20 halves it.
  EXPECT_GT(radius[0], 1.0f);
  EXPECT_NEAR(radius[2], 2 * radius[1], 0.01f);
  EXPECT_NEAR(radius[3], radius[0] / 2, 0.01f);
}

TEST_F(GlareTest, DepthShiftMovesAlongTheLineFromTheCamera) {
  const Vec3 point = {3, 0, 4};  // 5 from the camera, along (0.6, 0, 0.8)
  const struct {
    f32 shift, along;  // along = shift - 0.5
  } cases[] = {{0.0f, -0.5f}, {0.5f, 0.0f}, {1.0f, 0.5f}};
  for (const auto& c : cases) {
    // The sprite sits at the point plus (shift - 0.5) along the unit line from the camera. A shift
    // of 0 gives (3,0,4) - 0.5*(0.6,0,0.8) = (2.7,0,3.6).
    FX_DrawGlare(&point, 0, 1, 1, 1, 1.0f, c.shift);
    const std::vector<ScreenVertex> v = Batched();
    ASSERT_EQ(v.size(), 6u);
    // All six vertices take that point's projected depth, pulled 0.05 towards the camera.
    const f32 z = Project({3 + 0.6f * c.along, 0, 4 + 0.8f * c.along}).z - 0.05f;
    for (const ScreenVertex& x : v) EXPECT_NEAR(x.z, z, 1e-5f) << c.shift;
  }
}

TEST_F(GlareTest, NothingWithoutAScreenBatchOfThatName) {
  // After all materials are freed, the only MTL_FX_GLARE is a colour batch, and FX_DrawGlare does
  // not fill it.
  MTL_FreeAll();
  const i32 other = MTL_Create("MTL_FX_GLARE", MTL_COLOURBATCH, 50);
  const Vec3 point = {0, 0, 10};
  FX_DrawGlare(&point, 0, 1, 1, 1, 1.0f, 0.0f);
  EXPECT_EQ(static_cast<BatchMaterial*>(MTL_Get(other))->head, nullptr);
}

class WhiteQuadTest : public GraphicsTest {
 protected:
  // The white bitmap goes into the TEX_FX_WHITE slot, which is slot 1. A second texture is loaded
  // into another slot, so the test can bind something else before each draw.
  void SetUp() override {
    GraphicsTest::SetUp();
    QUAD_Reset();
    const std::vector<u8> img = TEST_Bmp24(2, 2, 255, 255, 255);
    ASSERT_EQ(TEX_CreateFromMemory(TEX_Find("TEX_FX_WHITE"), img.data(), (u32)img.size()), 1);
    other = TEX_Load("TEX_OTHER", img.data(), (u32)img.size());
    ASSERT_GT(other, 1);
  }
  i32 other = 0;
};

TEST_F(WhiteQuadTest, DarkensBelowFullAndIsSolidBlackAtFull) {
  // The level picks the blend. Below full it multiplies the screen by one minus a grey of that
  // level, for example 0.4*255 = 102 = 0x66. In these cases, 0.9995 and above draws solid black
  // that replaces the screen. The depth is copied to every vertex.
  const struct {
    f32 level, depth;
    u32 src, dest, colour;
  } cases[] = {
      {0.4f, 0.0003f, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, 0xFF666666u},    // subtracts the level
      {0.998f, 0.25f, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, 0xFFFEFEFEu},
      {0.9995f, 0.0003f, D3DBLEND_ONE, D3DBLEND_ZERO, 0xFF000000u},        // replaces with black
      {1.0f, 0.0003f, D3DBLEND_ONE, D3DBLEND_ZERO, 0xFF000000u},
      {1.5f, 0.25f, D3DBLEND_ONE, D3DBLEND_ZERO, 0xFF000000u},
  };
  for (const auto& c : cases) {
    // Whatever was bound before: the quad sets its own texture and blend.
    RND_SetTexture(other, 0);
    RND_SetBlend(2);
    dev.ClearLog();
    FX_DrawWhiteQuad(c.level, c.depth);
    const std::vector<RecordedCall> draws = Calls("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 1u) << c.level;
    EXPECT_EQ(draws[0].a, u32(D3DPT_TRIANGLESTRIP));
    ScreenVertex v[4];
    std::memcpy(v, draws[0].data.data(), sizeof v);
    // Slot 1's white texture is bound, whatever was bound before.
    EXPECT_EQ(dev.textures[0], TEX_GetTexture(1)) << c.level;
    EXPECT_EQ(dev.renderStates[D3DRS_SRCBLEND], c.src) << c.level;
    EXPECT_EQ(dev.renderStates[D3DRS_DESTBLEND], c.dest) << c.level;
    for (const ScreenVertex& x : v) {
      EXPECT_EQ(x.diffuse, c.colour) << c.level;
      EXPECT_FLOAT_EQ(x.z, c.depth) << c.level;
    }
    // The whole screen, with the whole texture.
    EXPECT_FLOAT_EQ(v[0].x, 0.0f);
    EXPECT_FLOAT_EQ(v[0].y, 0.0f);
    EXPECT_FLOAT_EQ(v[3].x, 800.0f);
    EXPECT_FLOAT_EQ(v[3].y, 600.0f);
    EXPECT_FLOAT_EQ(v[0].u, 0.0f);
    EXPECT_FLOAT_EQ(v[0].v, 0.0f);
    EXPECT_FLOAT_EQ(v[3].u, 1.0f);
    EXPECT_FLOAT_EQ(v[3].v, 1.0f);
  }
}

}  // namespace
