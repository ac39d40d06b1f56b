// The graphics base drawn for real by OpenGL on the headless driver, read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/app.h"
#include "core/config.h"
#include "core/memory.h"
#include "graphics/batch.h"
#include "graphics/camera.h"
#include "graphics/device.h"
#include "graphics/material.h"
#include "graphics/quad.h"
#include "graphics/quad3.h"
#include "graphics/render.h"
#include "graphics/texture.h"
#include "support/gl_fixture.h"
#include "support/screenshot.h"
#include "support/test_images.h"

namespace {

// Each test starts from a reset device and a black screen with the camera matrices set. A 2x2
// white bitmap is loaded as TEX_FX_WHITE and lands in slot 1.
class GlRenderTest : public GlDeviceTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ResetDevice());
    std::vector<u8> white = TEST_Bmp24(2, 2, 255, 255, 255);
    ASSERT_EQ(TEX_Load("TEX_FX_WHITE", white.data(), (u32)white.size()), 1);
    Begin(0, 0, 0);
  }
  // Clears the colour to (r,g,b) and sets the camera matrices again, so a test can start its frame
  // over.
  void Begin(i32 r, i32 g, i32 b) {
    ClearScreen(r, g, b);
    CAM_SetMatrices();
  }
  // A screen quad in pixels with a colour (ARGB) and a texture slot.
  void Quad(f32 x0, f32 y0, f32 x1, f32 y1, u32 argb, i32 slot, i32 blend, f32 z = 0.0f) {
    // Pixel coordinates are divided by the display size because QUAD_SetRect takes fractions of
    // the screen.
    QUAD_SetRect(x0 / g_Display.width, y0 / g_Display.height, x1 / g_Display.width, y1 / g_Display.height);
    QUAD_SetUV(0, 0, 1, 1);
    QUAD_SetDepth(z);
    // All four corners get the same raw ARGB word; QUAD_SetColour is not used here.
    for (int i = 0; i < 4; ++i) QUAD_Vertices()[i].diffuse = argb;
    RND_SetTexture(slot, 0);
    RND_SetBlend(blend);
    QUAD_Draw();
  }
  // Reads the whole back buffer at 4 bytes a pixel and records its width. At uses that width as
  // the row stride, which matters once a mode change alters the size.
  std::vector<u8> Read() {
    u32 w, h;
    DEV_Device()->GetBackBufferSize(&w, &h);
    std::vector<u8> px((size_t)w * h * 4);
    EXPECT_TRUE(DEV_Device()->ReadBackBuffer(px.data()));
    width_ = w;
    return px;
  }
  std::vector<int> At(const std::vector<u8>& px, u32 x, u32 y) {
    const u8* p = &px[((size_t)y * width_ + x) * 4];
    // Only the first three bytes are compared, and DiffuseIsReadAsArgb shows they come out as red,
    // green and blue.
    return {p[0], p[1], p[2]};
  }
  static void ExpectNear(const std::vector<int>& got, const std::vector<int>& want, int tol, const char* what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tol) << what << " channel " << i;
  }
  u32 width_ = 800;
};

TEST_F(GlRenderTest, ScreenQuadCoversExactlyItsPixels) {
  // The quad covers pixels 0..399 and 0..299; its right and bottom edges at 400 and 300 are not
  // filled.
  Quad(0, 0, 400, 300, 0xFFFFFFFF, 0, 0);
  std::vector<u8> px = Read();
  ExpectNear(At(px, 0, 0), {255, 255, 255}, 0, "top-left");
  ExpectNear(At(px, 399, 299), {255, 255, 255}, 0, "last inside");
  ExpectNear(At(px, 400, 0), {0, 0, 0}, 0, "right of it");
  ExpectNear(At(px, 0, 300), {0, 0, 0}, 0, "below it");
}

TEST_F(GlRenderTest, DiffuseIsReadAsArgb) {
  Quad(0, 0, 100, 100, 0xFF0000FF, 0, 0);
  Quad(100, 0, 200, 100, 0xFFFF0000, 0, 0);
  std::vector<u8> px = Read();
  ExpectNear(At(px, 50, 50), {0, 0, 255}, 0, "blue");
  ExpectNear(At(px, 150, 50), {255, 0, 0}, 0, "red");
}

TEST_F(GlRenderTest, EachBlendModesFormula) {
  // This is alpha 160 over a clear of (128,64,32). In mode -1 the expected red is 200*160/255 +
  // 128*95/255, about 173. In mode 2 it is 200 + 128, clamped to 255.
  const int dst[3] = {128, 64, 32}, src[3] = {200, 100, 50}, a = 160;
  auto mix = [&](int mode, int i) -> int {
    double s = src[i] / 255.0, d = dst[i] / 255.0, al = a / 255.0, r = 0;
    switch (mode) {
      // The cases follow the blend table: -1 and 8 mix by source alpha, 0 and 7 replace, 1 mixes
      // the other way round, 2 adds, 3 subtracts the source, 4 and 5 keep the destination, and 6
      // doubles the product.
      case -1: case 8: r = s * al + d * (1 - al); break;
      case 0: case 7: r = s; break;
      case 1: r = s * (1 - al) + d * al; break;
      case 2: r = std::min(1.0, s + d); break;
      case 3: r = d * (1 - s); break;
      case 4: case 5: r = d; break;
      case 6: r = std::min(1.0, 2 * s * d); break;
    }
    return (int)std::lround(r * 255);
  };
  for (int mode = -1; mode <= 8; ++mode) {
    // Each mode starts from a fresh clear to the destination colour, so no earlier mode leaves a
    // trace.
    Begin(dst[0], dst[1], dst[2]);
    Quad(0, 0, 64, 64, (u32)a << 24 | 200u << 16 | 100u << 8 | 50u, 0, mode);
    std::vector<u8> px = Read();
    std::string what = "mode " + std::to_string(mode);
    // A tolerance of one allows for rounding in the blend.
    ExpectNear(At(px, 32, 32), {mix(mode, 0), mix(mode, 1), mix(mode, 2)}, 1, what.c_str());
  }
}

TEST_F(GlRenderTest, AlphaTestDiscardsAlphaFiveAndBelow) {
  // Mode -1 turns on the alpha test, which with reference 5 and GREATER discards alpha 5. Alpha 6
  // passes and blends to 6/255 of white over black.
  Quad(0, 0, 64, 64, 0x05FFFFFF, 0, -1);
  Quad(64, 0, 128, 64, 0x06FFFFFF, 0, -1);
  std::vector<u8> px = Read();
  ExpectNear(At(px, 32, 32), {0, 0, 0}, 0, "alpha 5");
  ExpectNear(At(px, 96, 32), {6, 6, 6}, 1, "alpha 6");
}

TEST_F(GlRenderTest, DepthOnlyClearKeepsColourAndResetsDepth) {
  Quad(0, 0, 64, 64, 0xFFFF0000, 0, 0, 0.5f);
  Quad(0, 0, 64, 64, 0xFF00FF00, 0, 0, 0.9f);  // behind: hidden
  std::vector<u8> px = Read();
  ExpectNear(At(px, 32, 32), {255, 0, 0}, 0, "hidden behind");
  // With true and -1 for each colour the clear touches only depth. The red therefore stays, and
  // the later green quad at 0.9 is no longer hidden.
  DEV_Clear(true, -1, -1, -1);
  px = Read();
  ExpectNear(At(px, 32, 32), {255, 0, 0}, 0, "colour kept");
  Quad(0, 0, 64, 64, 0xFF00FF00, 0, 0, 0.9f);
  px = Read();
  ExpectNear(At(px, 32, 32), {0, 255, 0}, 0, "depth reset");
}

TEST_F(GlRenderTest, MirroredQuadIsCulled) {
  // With culling on, counter-clockwise triangles are dropped, and giving x0 greater than x1 turns
  // the quad into one.
  RND_SetCull(true);
  Quad(64, 0, 0, 64, 0xFFFFFFFF, 0, 0);  // right to left: counter-clockwise on screen
  Quad(64, 0, 128, 64, 0xFFFFFFFF, 0, 0);
  std::vector<u8> px = Read();
  ExpectNear(At(px, 32, 32), {0, 0, 0}, 0, "mirrored");
  ExpectNear(At(px, 96, 32), {255, 255, 255}, 0, "plain");
  RND_SetCull(false);
  Quad(64, 0, 0, 64, 0xFFFFFFFF, 0, 0);
  px = Read();
  ExpectNear(At(px, 32, 32), {255, 255, 255}, 0, "mirrored without culling");
  RND_SetCull(true);
}

TEST_F(GlRenderTest, ClampAgainstWrap) {
  // Two texels, red then green; u runs 0..2 across the quad.
  std::vector<u8> bmp = TEST_Bmp24(2, 1, 255, 0, 0);
  // Pixel data starts after the 54-byte bitmap header, so bytes 3..5 of the row are the second
  // texel.
  bmp[54 + 3] = 0, bmp[54 + 4] = 255, bmp[54 + 5] = 0;
  i32 slot = TEX_Load("TEX_TWO", bmp.data(), (u32)bmp.size());
  ASSERT_NE(slot, 0);
  // Point filtering keeps the two texels sharp, so each pixel reads a single texel.
  RND_SetTSS(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  RND_SetTSS(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
  for (i32 clamp : {0, 3}) {
    RND_SetClamp(clamp);
    QUAD_SetRect(0, 0, 400.0f / 800, 100.0f / 600);
    QUAD_SetUV(0, 0, 2, 1);
    QUAD_SetColour(1, 1, 1, 1);
    RND_SetTexture(slot, 0);
    RND_SetBlend(0);
    QUAD_Draw();
    std::vector<u8> px = Read();
    // Pixel 250 of 400 has u = 1.25. Wrapping keeps the fraction 0.25, which is the red texel,
    // while clamp 3 holds u at 1, the green one.
    ExpectNear(At(px, 250, 50), clamp ? std::vector<int>{0, 255, 0} : std::vector<int>{255, 0, 0}, 0,
               clamp ? "clamped" : "wrapped");
  }
  // Clamping is set back to wrap for later draws.
  RND_SetClamp(0);
}

TEST_F(GlRenderTest, ReleasedAndReloadedSlotDrawsTheNewTexture) {
  std::vector<u8> red = TEST_Bmp24(2, 2, 255, 0, 0), green = TEST_Tga32(2, 2, 0, 255, 0, 255);
  i32 slot = TEX_Load("TEX_T_00", red.data(), (u32)red.size());
  Quad(0, 0, 64, 64, 0xFFFFFFFF, slot, 0);
  ExpectNear(At(Read(), 32, 32), {255, 0, 0}, 0, "first");
  // The texture is released and then reloaded into the same slot number, this time from a TGA, and
  // the draw must show the new texture.
  TEX_Release(slot);
  ASSERT_EQ(TEX_CreateFromMemory(slot, green.data(), (u32)green.size()), slot);
  Quad(0, 0, 64, 64, 0xFFFFFFFF, slot, 0);
  ExpectNear(At(Read(), 32, 32), {0, 255, 0}, 0, "reloaded");
}

TEST_F(GlRenderTest, CompressedTextureDraws) {
  std::vector<u8> dds = TEST_DdsDxt1(8, 8, 0x07E0);  // green blocks
  i32 slot = TEX_Load("TEX_DXT", dds.data(), (u32)dds.size());
  ASSERT_NE(slot, 0);
  // DXT1 data here carries no alpha, so hasAlpha stays 0.
  EXPECT_EQ(TEX_Get(slot)->hasAlpha, 0);
  Quad(0, 0, 64, 64, 0xFFFFFFFF, slot, 0);
  ExpectNear(At(Read(), 32, 32), {0, 255, 0}, 0, "DXT1");
}

TEST_F(GlRenderTest, BothBackBufferSizesAndModeChangesKeepTextures) {
  std::vector<u8> blue = TEST_Bmp24(2, 2, 0, 0, 255);
  i32 slot = TEX_Load("TEX_BLUE", blue.data(), (u32)blue.size());
  const struct {
    i32 windowed, w, h;
  } modes[] = {{1, 1024, 768}, {0, 1024, 768}, {0, 800, 600}, {1, 800, 600}};
  for (const auto& m : modes) {
    // Each case sets the display, then changes mode. The back buffer must take the new size, and
    // the blue texture loaded beforehand must still draw over the whole screen.
    g_Display = {m.windowed, m.w, m.h, 0, 0};
    ASSERT_EQ(DEV_ModeChange(true), D3D_OK);
    u32 w, h;
    DEV_Device()->GetBackBufferSize(&w, &h);
    EXPECT_EQ(w, (u32)m.w);
    EXPECT_EQ(h, (u32)m.h);
    Begin(0, 0, 0);
    Quad(0, 0, (f32)m.w, (f32)m.h, 0xFFFFFFFF, slot, 0);
    std::vector<u8> px = Read();
    std::string what = "corner of " + std::to_string(m.w) + (m.windowed ? " windowed" : " full screen");
    // Both corners are checked, so a quad that is not stretched to the new size shows up as an
    // unfilled edge.
    ExpectNear(At(px, m.w - 1, m.h - 1), {0, 0, 255}, 0, what.c_str());
    ExpectNear(At(px, 0, 0), {0, 0, 255}, 0, what.c_str());
    DEV_Present();
  }
}

TEST_F(GlRenderTest, ZBiasDrawsCoplanarGeometryInFront) {
  // The camera sits 10 back on -y looking along +y, so the quad in the plane y = 0 faces it in the
  // middle of the screen.
  g_CameraPose = {{0, -10, 0}, {0, 1, 0}, {0, 0, 1}};
  CAM_Update();
  RND_SetRS(D3DRS_ZFUNC, D3DCMP_LESS);
  RND_SetCull(false);
  RND_SetTexture(0, 0);
  RND_SetBlend(0);
  Vec3 a = {-1, 0, -1}, b = {1, 0, -1}, c = {-1, 0, 1}, d = {1, 0, 1};
  QUAD3_SetCorners(&a, &b, &c, &d);
  QUAD3_SetUV(0, 0, 1, 1);
  QUAD3_SetColour(1, 0, 0, 1);
  QUAD3_Draw();
  QUAD3_SetColour(0, 1, 0, 1);
  QUAD3_Draw();  // coplanar, LESS: hidden
  ExpectNear(At(Read(), 400, 300), {255, 0, 0}, 0, "without bias");
  // A z bias of 2 moves the third draw forward enough to pass LESS over the red quad at equal
  // depth.
  RND_SetRS(D3DRS_ZBIAS, 2);
  QUAD3_Draw();
  ExpectNear(At(Read(), 400, 300), {0, 255, 0}, 0, "with bias");
  // Z bias, LESSEQUAL and culling are put back for later tests.
  RND_SetRS(D3DRS_ZBIAS, 0);
  RND_SetRS(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  RND_SetCull(true);
}

// A frame with a textured screen quad, an alpha-blended quad, an additive quad and a
// world quad under the camera (through the material pass), against its stored picture.
TEST_F(GlRenderTest, BaseFrameMatchesItsPicture) {
  // A 4x4 checker of orange and teal.
  u8 rgba[4 * 4 * 4];
  for (int i = 0; i < 16; ++i) {
    // odd alternates with the sum of column and row, which gives a checkerboard of (240,140,30)
    // and (20,160,170).
    bool odd = ((i % 4) + (i / 4)) % 2;
    u8* p = &rgba[i * 4];
    p[0] = odd ? 20 : 240, p[1] = odd ? 160 : 140, p[2] = odd ? 170 : 30, p[3] = 255;
  }
  std::vector<u8> png = TEST_Png(4, 4, rgba);
  i32 checker = TEX_Load("TEX_CHECKER", png.data(), (u32)png.size());
  ASSERT_NE(checker, 0);
  Begin(30, 30, 60);
  // The camera is 6 back and 2 up, looking along +y and slightly down at the floor quad in the
  // plane z = 0.
  g_CameraPose = {{0, -6, 2}, {0, 1, -0.3f}, {0, 0, 1}};
  CAM_ClearShake();
  CAM_Update();
  i32 floor = MTL_AutoMaterial("TEX_CHECKER", MTL_NORMALBATCH, nullptr, nullptr);
  ASSERT_NE(floor, 0);
  // nocull lets the floor show whichever way its winding faces the camera.
  MTL_Get(floor)->nocull = 1;
  Vec3 n = {0, 0, 1};
  QUAD3_SetRect(-2, -2, 2, 2, 0);
  QUAD3_SetNormal(&n);
  // UV 0..2 repeats the 4x4 checker twice in each direction across the floor.
  QUAD3_SetUV(0, 0, 2, 2);
  QUAD3_SetColour(1, 1, 1, 1);
  // The floor goes through the material batch and MTL_RenderAll rather than through QUAD3_Draw.
  MTL_Get(floor)->AddQuadArray(QUAD3_Vertices());
  MTL_RenderAll(false);
  RND_SetTSS(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  Quad(40, 40, 200, 200, 0xFFFFFFFF, checker, 0);
  // A half-alpha red quad in mode -1 comes first, then two overlapping quads in additive mode 2
  // that sum where they cross.
  Quad(120, 120, 360, 260, 0x80FF2020, 0, -1);
  Quad(500, 60, 700, 260, 0xFF304080, 0, 2);
  Quad(560, 120, 760, 320, 0xFF802040, 0, 2);
  ScreenshotResult r = SCREENSHOT_CompareDevice("graphics/base_frame", DEV_Device(), 2, 200);
  EXPECT_TRUE(r.matches) << r.message;
}

}  // namespace
