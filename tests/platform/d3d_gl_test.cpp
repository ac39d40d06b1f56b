// The OpenGL device drawn for real on the headless driver and read back.
#include <gtest/gtest.h>

#include <vector>

#include "platform/d3d/device.h"

namespace {

struct Vtx {
  f32 x, y, z, rhw;
  u32 diffuse;
  f32 u, v;
};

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
  std::vector<u8> Read() {
    std::vector<u8> px(800 * 600 * 4);
    EXPECT_TRUE(dev->ReadBackBuffer(px.data()));
    return px;
  }
  D3dDevice* dev = nullptr;
};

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

}  // namespace
