// Screen quads, world quads and the camera.
#include <cmath>
#include <cstring>

#include "core/input.h"
#include "core/timing.h"
#include "graphics/batch.h"
#include "graphics/camera.h"
#include "graphics/graphics_fixture.h"
#include "graphics/quad.h"
#include "graphics/quad3.h"

namespace {

using QuadTest = GraphicsTest;

// QUAD_SetRect takes fractions of the screen and stores pixels, so on the 800x600 display
// (0,0,1,1) puts vertex 3, the bottom-right corner, at (800,600). Vertex 1 is the top-right corner
// and vertex 2 the bottom-left. The third argument of QUAD_SetCentre is a half-size in fractions:
// 0.1 gives a quad 0.2*800 = 160 wide and 0.2*600 = 120 tall.
TEST_F(QuadTest, RectCentreColourAndDraw) {
  QUAD_Reset();
  QUAD_SetRect(0, 0, 1, 1);
  ScreenVertex* v = QUAD_Vertices();
  EXPECT_EQ(v[3].x, 800.0f);
  EXPECT_EQ(v[3].y, 600.0f);
  EXPECT_EQ(v[1].y, 0.0f);
  EXPECT_EQ(v[2].x, 0.0f);
  QUAD_SetCentre(0.5f, 0.5f, 0.1f);
  EXPECT_FLOAT_EQ(v[1].x - v[0].x, 160.0f);
  EXPECT_FLOAT_EQ(v[2].y - v[0].y, 120.0f);
  QUAD_SetColour(1, 1, 1, 0.5f);
  // Colours are packed as ARGB, and an alpha of 0.5 gives 127 (0x7F) because 127.5 is truncated.
  EXPECT_EQ(v[2].diffuse, 0x7FFFFFFFu);
  QUAD_Draw();
  std::vector<RecordedCall> d = Calls("DrawPrimitiveUP");
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].a, (u32)D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(d[0].b, 2u);
  // The quad is drawn as one triangle strip of two triangles, 28 bytes per screen vertex.
  EXPECT_EQ(d[0].c, 28u);
  EXPECT_EQ(dev.vertexShader, FVF_SCREEN);
  ScreenVertex drawn;
  std::memcpy(&drawn, d[0].data.data(), sizeof drawn);
  EXPECT_EQ(drawn.rhw, 0.5f);
}

// Only points strictly inside count: an x on the left edge at 0.25 misses, and so does a y on the
// bottom edge at 0.5.
TEST_F(QuadTest, MouseOverIsStrictlyInside) {
  QUAD_SetRect(0.25f, 0.25f, 0.5f, 0.5f);
  g_Mouse.x = 0.25f, g_Mouse.y = 0.3f;
  EXPECT_FALSE(QUAD_IsMouseOver());
  g_Mouse.x = 0.26f;
  EXPECT_TRUE(QUAD_IsMouseOver());
  g_Mouse.y = 0.5f;
  EXPECT_FALSE(QUAD_IsMouseOver());
}

TEST_F(QuadTest, ScaleAboutCentreOrPoint) {
  QUAD_SetRect(0.25f, 0.25f, 0.75f, 0.75f);
  // The rect spans 200..600 by 150..450 pixels, so scaling by 0.5 about its centre (400,300) gives
  // 300..500 by 225..375.
  QUAD_Scale(0.5f, -1, -1);
  ScreenVertex* v = QUAD_Vertices();
  EXPECT_FLOAT_EQ(v[0].x, 300.0f);
  EXPECT_FLOAT_EQ(v[3].y, 375.0f);
  QUAD_SetRect(0, 0, 1, 1);
  QUAD_Scale(2, -1, 0);  // the pixel point (-800, 0)
  // Scaling by 2 about x = -800 moves the left edge from 0 to -800 + 800*2 = 800, and the right
  // edge from 800 to -800 + 1600*2 = 2400.
  EXPECT_FLOAT_EQ(v[0].x, 800.0f);
  EXPECT_FLOAT_EQ(v[1].x, 2400.0f);
  QUAD_SetRect(0, 0, 0.5f, 0.5f);
  // QUAD_Move shifts by fractions of the screen, so 0.5 takes the top-left corner to (400,300).
  QUAD_Move(0.5f, 0.5f);
  EXPECT_FLOAT_EQ(v[0].x, 400.0f);
  EXPECT_FLOAT_EQ(v[0].y, 300.0f);
}

TEST_F(QuadTest, RotateTurnsClockwiseOnScreen) {
  // The quad has zero height, so vertex 1 sits at pixel (500,300), 100 pixels right of the pivot
  // at (400,300).
  QUAD_SetRect(0.5f, 0.5f, 0.625f, 0.5f);
  QUAD_RotateAbout((f32)M_PI / 2, 0.5f, 0.5f);
  ScreenVertex* v = QUAD_Vertices();
  EXPECT_NEAR(v[1].x, 400.0f, 1e-3);
  EXPECT_NEAR(v[1].y, 400.0f, 1e-3);  // right of the pivot turns to below it
  g_Mouse.x = 0.6f, g_Mouse.y = 0.5f;
  f32 x, y;
  // The inverse turns the mouse offset (0.1,0), in screen fractions, back a quarter turn to
  // (0,-0.1), with no correction for the screen's aspect.
  QUAD_InverseRotateMouse((f32)M_PI / 2, 0.5f, 0.5f, &x, &y);
  EXPECT_NEAR(x, 0.5f, 1e-5);
  EXPECT_NEAR(y, 0.4f, 1e-5);
}

TEST_F(QuadTest, ClipKeepsTheVisibleTexture) {
  // In pixels the quad spans x 100..200 and y 0..300 and carries the whole texture.
  QUAD_SetRect(100.0f / 800, 0, 200.0f / 800, 0.5f);
  QUAD_SetUV(0, 0, 1, 1);
  // QUAD_Clip returns false while part of the quad remains. The new left edge at 150 is halfway
  // across the quad, so u becomes 0.5 on both left vertices.
  EXPECT_FALSE(QUAD_Clip(150, 0, 800, 600));
  ScreenVertex* v = QUAD_Vertices();
  EXPECT_FLOAT_EQ(v[0].x, 150.0f);
  EXPECT_FLOAT_EQ(v[0].u, 0.5f);
  EXPECT_FLOAT_EQ(v[2].u, 0.5f);
  EXPECT_FLOAT_EQ(v[1].u, 1.0f);
  // The quad ends at x 200, so a clip starting at 300 leaves nothing of it.
  EXPECT_TRUE(QUAD_Clip(300, 0, 800, 600));
  EXPECT_FLOAT_EQ(v[0].x, 150.0f);  // unchanged when nothing is inside
  EXPECT_FALSE(QUAD_Clip(0, 100, 800, 200));
  EXPECT_FLOAT_EQ(v[0].y, 100.0f);
  EXPECT_FLOAT_EQ(v[2].y, 200.0f);
  // v follows the cut edges: 100/300 at the top and 200/300 at the bottom.
  EXPECT_FLOAT_EQ(v[0].v, 100.0f / 300);
  EXPECT_FLOAT_EQ(v[3].v, 200.0f / 300);
}

TEST_F(QuadTest, UVVariants) {
  ScreenVertex* v = QUAD_Vertices();
  // The texture is turned a quarter: top-left takes (0,1), top-right (0,0) and bottom-right (1,0).
  QUAD_SetUVRotated(0, 0, 1, 1);
  EXPECT_EQ(v[0].v, 1.0f);
  EXPECT_EQ(v[1].u, 0.0f);
  EXPECT_EQ(v[1].v, 0.0f);
  EXPECT_EQ(v[3].u, 1.0f);
  EXPECT_EQ(v[3].v, 0.0f);
}

TEST_F(QuadTest, WorldQuadShapes) {
  WorldVertex* v = QUAD3_Vertices();
  // With right along x and up along z, a size of 2 puts the corners at ±2 on both axes, with
  // vertex 0 at -x, -z.
  QUAD3_Billboard({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 2, -1);
  EXPECT_EQ(v[0].x, -2.0f);
  EXPECT_EQ(v[0].z, -2.0f);
  EXPECT_EQ(v[3].x, 2.0f);
  EXPECT_EQ(v[3].z, 2.0f);
  QUAD3_Billboard({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 1, -2);
  EXPECT_EQ(v[0].z, 2.0f);  // mirrored top to bottom
  EXPECT_EQ(v[2].z, -2.0f);
  QUAD3_SetRect(-1, -1, 1, 1, 5);
  // With -1 as the second argument both x and y double, while z stays at the rect's depth of 5.
  // With 1, below, only x doubles.
  QUAD3_Scale(2, -1);
  EXPECT_EQ(v[0].x, -2.0f);
  EXPECT_EQ(v[0].y, -2.0f);
  EXPECT_EQ(v[0].z, 5.0f);
  QUAD3_SetRect(-1, -1, 1, 1, 0);
  QUAD3_Scale(2, 1);
  EXPECT_EQ(v[0].x, -2.0f);
  EXPECT_EQ(v[0].y, -1.0f);
  // Vertex 0 is the origin (1,1,1), vertex 1 adds the first axis, vertex 2 adds the second and
  // vertex 3 adds both, giving x of 1, 2, 2 and 3.
  QUAD3_FromAxes({1, 1, 1}, {1, 0, 0}, {1, 1, 0}, 0, 0, 1, 1);
  EXPECT_EQ(v[0].x, 1.0f);
  EXPECT_EQ(v[1].x, 2.0f);
  EXPECT_EQ(v[2].x, 2.0f);
  EXPECT_EQ(v[2].y, 2.0f);
  EXPECT_EQ(v[3].x, 3.0f);
  QUAD3_SetColour(1, 0, 0, 1);
  EXPECT_EQ(v[1].diffuse, 0xFFFF0000u);
  QUAD3_Draw();
  std::vector<RecordedCall> d = Calls("DrawPrimitiveUP");
  ASSERT_EQ(d.size(), 1u);
  // World vertices take 36 bytes each, and drawing them switches the vertex format to FVF_WORLD.
  EXPECT_EQ(d[0].c, 36u);
  EXPECT_EQ(dev.vertexShader, FVF_WORLD);
}

TEST_F(QuadTest, CameraShakeOnlyGrows) {
  // CAM_Shake keeps the longer of the running time and the requested one, so 0.1 after 0.5 changes
  // nothing.
  CAM_ClearShake();
  CAM_Shake(0.5f);
  CAM_Shake(0.1f);
  EXPECT_EQ(CAM_GetShakeTime(), 0.5f);
  CAM_Shake(2.0f);
  EXPECT_EQ(CAM_GetShakeTime(), 2.0f);
  CAM_ClearShake();
  EXPECT_EQ(CAM_GetShakeTime(), 0.0f);
}

TEST_F(QuadTest, CameraBuildsPerpendicularAxesAndProjectsToTheMiddle) {
  CAM_ClearShake();
  g_Time.frameSeconds = 0.016f;
  // The given up (0.5,0,1) leans along the direction. CAM_Update removes that part and leaves
  // (0,0,1), so right = direction x up = (1,0,0) x (0,0,1) = (0,-1,0).
  g_CameraPose = {{0, 16, 0}, {1, 0, 0}, {0.5f, 0, 1}};
  DEV_SetViewport(-1, -1);
  CAM_Update();
  f32 dot = g_Camera.direction.x * g_Camera.up.x + g_Camera.direction.y * g_Camera.up.y +
            g_Camera.direction.z * g_Camera.up.z;
  EXPECT_NEAR(dot, 0.0f, 1e-6);
  EXPECT_NEAR(g_Camera.up.z, 1.0f, 1e-6);
  EXPECT_NEAR(g_Camera.right.y, -1.0f, 1e-6);  // direction x up
  Vec3 ahead = {5, 16, 0}, out, back;
  // A point on the view axis lands in the middle of the 800x600 screen, and CAM_Unproject takes
  // that screen point back to the same world point.
  CAM_Project(&ahead, &out);
  EXPECT_NEAR(out.x, 400.0f, 1e-3);
  EXPECT_NEAR(out.y, 300.0f, 1e-3);
  CAM_Unproject(&out, &back);
  EXPECT_NEAR(back.x, 5.0f, 1e-3);
  EXPECT_NEAR(back.y, 16.0f, 1e-3);
  // A point above the axis appears above the middle.
  Vec3 above = {5, 16, 1};
  CAM_Project(&above, &out);
  // Screen y grows downward, so a higher world z gives a smaller y.
  EXPECT_LT(out.y, 300.0f);
  EXPECT_EQ(dev.world[0], 1.0f);  // identity world after the matrices
}

TEST_F(QuadTest, ShakeTiltsByAtMostATenthOfItsTime) {
  // A zero frame time keeps the shake from running down during the update, and each of the 50
  // repeats draws a fresh random tilt.
  g_Time.frameSeconds = 0.0f;
  g_CameraPose = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  for (f32 t : {1.0f, 0.1f}) {
    // The bound is the shake time capped at 0.3 s, times 0.1: 0.03 rad for a 1 s shake and 0.01
    // rad for a 0.1 s shake. The up axis may tilt up to twice that.
    f32 limit = std::min(t, 0.3f) * 0.1f;
    for (int i = 0; i < 50; ++i) {
      CAM_ClearShake();
      CAM_Shake(t);
      CAM_Update();
      f32 tilt = std::acos(std::min(1.0f, g_Camera.up.z));
      EXPECT_LE(tilt, 2 * limit + 1e-4f);
      f32 turn = std::acos(std::min(1.0f, g_Camera.direction.x));
      EXPECT_LE(turn, limit + 1e-4f);
    }
  }
}

}  // namespace
