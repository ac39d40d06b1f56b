// The OpenGL device drawn for real on the headless driver and read back.
#include <gtest/gtest.h>

#include <vector>

#include "platform/d3d/device.h"

namespace {

// The layout of the XYZRHW | DIFFUSE | TEX1 vertex format: a screen position with reciprocal w, a
// packed ARGB colour and one texture coordinate pair.
struct Vtx {
  f32 x, y, z, rhw;
  u32 diffuse;
  f32 u, v;
};

// Each test gets a fresh windowed 800x600 device with lighting off and no culling, so the
// pretransformed quads draw whichever way their triangles wind.
class GlDeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    D3dObject* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3dPresentParams p = {};
    p.backBufferWidth = 800, p.backBufferHeight = 600, p.windowed = 1;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, p, &dev), D3D_OK);
    dev->SetRenderState(D3DRS_LIGHTING, 0);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  }
  // Four bytes per pixel, rows from the top; the tests read red at byte 0 and alpha at byte 3.
  std::vector<u8> Read() {
    std::vector<u8> px(800 * 600 * 4);
    EXPECT_TRUE(dev->ReadBackBuffer(px.data()));
    return px;
  }
  D3dDevice* dev = nullptr;
};

// A red quad from (0,0) to (400,300) in pixel units fills exactly columns 0 to 399 and rows 0 to
// 299. Its last pixel is red while the pixels right of it and below it stay black, so vertex
// positions land on pixel edges with no half-pixel shift.
TEST_F(GlDeviceTest, PretransformedQuadCoversItsPixels) {
  dev->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  Vtx q[4] = {{0, 0, 0, 0.5f, 0xFFFF0000, 0, 0}, {400, 0, 0, 0.5f, 0xFFFF0000, 1, 0},
              {0, 300, 0, 0.5f, 0xFFFF0000, 0, 1}, {400, 300, 0, 0.5f, 0xFFFF0000, 1, 1}};
  dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(Vtx)), D3D_OK);
  std::vector<u8> px = Read();
  auto at = [&](int x, int y) { return &px[(y * 800 + x) * 4]; };
  EXPECT_EQ(at(0, 0)[0], 255);
  EXPECT_EQ(at(399, 299)[0], 255);
  EXPECT_EQ(at(400, 0)[0], 0);
  EXPECT_EQ(at(0, 300)[0], 0);
}

// The back buffer has no alpha: blends that would zero it (the subtractive one takes
// the target times one minus the source, alpha too) still read back opaque.
TEST_F(GlDeviceTest, BackBufferReadsOpaqueWhateverTheBlend) {
  // Depth testing is turned off so that the three quads, placed side by side at x 0, 100 and 200,
  // all draw.
  dev->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF808080, 1.0f, 0);
  dev->SetRenderState(D3DRS_ZENABLE, 0);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  const struct {
    u32 src, dest, colour;
  } blends[] = {
      {D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, 0xFFFFFFFF},  // subtractive, full strength
      {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x40FFFFFF},
      {D3DBLEND_ONE, D3DBLEND_ZERO, 0x00FF0000},  // opaque with alpha 0 in the source
  };
  float x = 0;
  for (const auto& b : blends) {
    dev->SetRenderState(D3DRS_SRCBLEND, b.src);
    dev->SetRenderState(D3DRS_DESTBLEND, b.dest);
    Vtx q[4] = {{x, 0, 0, 0.5f, b.colour, 0, 0}, {x + 100, 0, 0, 0.5f, b.colour, 1, 0},
                {x, 100, 0, 0.5f, b.colour, 0, 1}, {x + 100, 100, 0, 0.5f, b.colour, 1, 1}};
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(Vtx)), D3D_OK);
    x += 100;
  }
  std::vector<u8> px = Read();
  // With a white source, the subtractive blend leaves target times (1 - 1), so the grey's red byte
  // under the first quad becomes 0.
  EXPECT_EQ(px[(50 * 800 + 50) * 4], 0) << "the subtractive quad was not drawn";
  for (int i = 0; i < 3; i++)
    EXPECT_EQ(px[(50 * 800 + 50 + 100 * i) * 4 + 3], 255) << "quad " << i;
  // A pixel at (700,500) that no quad touched keeps the cleared alpha too.
  EXPECT_EQ(px[(500 * 800 + 700) * 4 + 3], 255);
}

}  // namespace
