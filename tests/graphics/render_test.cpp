// The render-state cache and the blend modes, on the recording device.
#include "graphics/graphics_fixture.h"
#include "support/test_images.h"

namespace {

using RenderTest = GraphicsTest;

// A repeated value for the same state is not sent, and after RND_ResetCache the next set goes
// through even when the value is unchanged. RND_SetFVF reaches the device as SetVertexShader.
TEST_F(RenderTest, CachedSettersSkipRepeatsUntilReset) {
  RND_SetRS(D3DRS_ZFUNC, D3DCMP_LESS);
  RND_SetRS(D3DRS_ZFUNC, D3DCMP_LESS);
  RND_SetTSS(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  RND_SetTSS(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  RND_SetFVF(0x144);
  RND_SetFVF(0x144);
  EXPECT_EQ(dev.Count("SetRenderState"), 1u);
  EXPECT_EQ(dev.Count("SetTextureStageState"), 1u);
  EXPECT_EQ(dev.Count("SetVertexShader"), 1u);
  RND_ResetCache();
  RND_SetRS(D3DRS_ZFUNC, D3DCMP_LESS);
  RND_SetFVF(0x144);
  EXPECT_EQ(dev.Count("SetRenderState"), 2u);
  EXPECT_EQ(dev.Count("SetVertexShader"), 2u);
  // The marker value itself always reaches the device.
  RND_SetRS(D3DRS_AMBIENT, RND_INVALID);
  RND_SetRS(D3DRS_AMBIENT, RND_INVALID);
  EXPECT_EQ(dev.Count("SetRenderState"), 4u);
}

struct BlendCase {
  i32 mode;
  u32 src, dest, zwrite, alphaTest;
};

// Each mode sets the source blend, the destination blend, depth writes and the alpha test. Modes
// 0, 4 and 8 write depth, and -1, 4 and 8 enable the alpha test.
TEST_F(RenderTest, BlendTableSetsItsFourStates) {
  const BlendCase cases[] = {
      {-1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0, 1}, {1, D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA, 0, 0},
      {2, D3DBLEND_ONE, D3DBLEND_ONE, 0, 0},               {3, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, 0, 0},
      {4, D3DBLEND_ZERO, D3DBLEND_ONE, 1, 1},              {5, D3DBLEND_ZERO, D3DBLEND_ONE, 0, 0},
      {6, D3DBLEND_DESTCOLOR, D3DBLEND_SRCCOLOR, 0, 0},    {7, D3DBLEND_ONE, D3DBLEND_ZERO, 0, 0},
      {8, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 1, 1},  {0, D3DBLEND_ONE, D3DBLEND_ZERO, 1, 0},
  };
  for (const BlendCase& c : cases) {
    RND_SetBlend(c.mode);
    EXPECT_EQ(dev.renderStates[D3DRS_SRCBLEND], c.src) << c.mode;
    EXPECT_EQ(dev.renderStates[D3DRS_DESTBLEND], c.dest) << c.mode;
    EXPECT_EQ(dev.renderStates[D3DRS_ZWRITEENABLE], c.zwrite) << c.mode;
    EXPECT_EQ(dev.renderStates[D3DRS_ALPHATESTENABLE], c.alphaTest) << c.mode;
  }
}

TEST_F(RenderTest, UnknownBlendIsRememberedButSetsNothing) {
  RND_SetBlend(2);
  dev.ClearLog();
  // Mode 9 is not in the table, so nothing is sent, yet it replaces the remembered mode. Mode 2 is
  // therefore applied again below, but each of its states already matches the cache.
  RND_SetBlend(9);
  EXPECT_EQ(dev.Count("SetRenderState"), 0u);
  RND_SetBlend(2);  // goes through again, each state compared with the cache
  RND_SetBlend(2);
  EXPECT_EQ(dev.Count("SetRenderState"), 0u);
  RND_SetBlend(-1);  // ZWRITEENABLE is 0 in both modes
  // Source blend, destination blend and the alpha test differ, so three calls are made.
  EXPECT_EQ(dev.Count("SetRenderState"), 3u);
}

TEST_F(RenderTest, BlendFromWordReadsCharactersSevenAndEight) {
  const struct {
    const char* word;
    i32 mode;
  } cases[] = {{"BLEND_ALPHA", -1}, {"BLEND_NORMAL", 0}, {"BLEND_FADE", 1}, {"BLEND_ADD", 2},
               {"BLEND_SUB", 3},    {"BLEND_MASK", 4},   {"BLEND_INV", 6},  {"BLEND_BACK", 7},
               {"BLEND_", 0},       {"BLEND_XY", 0},     {"", 0}};
  // Only the two characters after "BLEND_" are read, so "AL" gives -1, "AD" 2 and "BA" 7. A word
  // that is too short or has an unknown pair gives 0, and so does null.
  for (const auto& c : cases) EXPECT_EQ(RND_BlendFromWord(c.word), c.mode) << c.word;
  EXPECT_EQ(RND_BlendFromWord(nullptr), 0);
}

TEST_F(RenderTest, ClampGoesStraightToTheDeviceOncePerChange) {
  // Setting 3 twice makes two calls in all, one each for U and V, so the repeat sends nothing.
  RND_SetClamp(3);
  RND_SetClamp(3);
  ASSERT_EQ(dev.Count("SetTextureStageState"), 2u);
  EXPECT_EQ(dev.stageStates[0][D3DTSS_ADDRESSU], (u32)D3DTADDRESS_CLAMP);
  EXPECT_EQ(dev.stageStates[0][D3DTSS_ADDRESSV], (u32)D3DTADDRESS_CLAMP);
  // As these cases show, 3 clamps both U and V, while 2 clamps only V and leaves U to wrap.
  RND_SetClamp(2);
  EXPECT_EQ(dev.stageStates[0][D3DTSS_ADDRESSU], (u32)D3DTADDRESS_WRAP);
  EXPECT_EQ(dev.stageStates[0][D3DTSS_ADDRESSV], (u32)D3DTADDRESS_CLAMP);
}

TEST_F(RenderTest, CullSwitchesBetweenCounterClockwiseAndNone) {
  RND_SetCull(false);
  // false turns culling off, true culls counter-clockwise triangles, and a repeated setting is
  // skipped.
  EXPECT_EQ(dev.renderStates[D3DRS_CULLMODE], (u32)D3DCULL_NONE);
  RND_SetCull(true);
  EXPECT_EQ(dev.renderStates[D3DRS_CULLMODE], (u32)D3DCULL_CCW);
  dev.ClearLog();
  RND_SetCull(true);
  EXPECT_EQ(dev.Count("SetRenderState"), 0u);
}

TEST_F(RenderTest, SlotZeroBindsTheWhiteTexture) {
  std::vector<u8> img = TEST_Bmp24(2, 2, 255, 255, 255);
  // TEX_FX_WHITE lands in slot 1.
  ASSERT_EQ(TEX_Load("TEX_FX_WHITE", img.data(), (u32)img.size()), 1);
  dev.ClearLog();
  // Slot 0 binds the white texture held in slot 1.
  RND_SetTexture(0, 0);
  RND_SetTexture(1, 0);  // the cache holds slot 1 already
  ASSERT_EQ(dev.Count("SetTexture"), 1u);
  EXPECT_EQ(dev.textures[0], TEX_GetTexture(1));
}

TEST_F(RenderTest, ReplacingASlotsTextureBindsTheNewOne) {
  std::vector<u8> a = TEST_Bmp24(2, 2, 255, 0, 0), b = TEST_Bmp24(4, 4, 0, 255, 0);
  i32 slot = TEX_Load("TEX_T_00", a.data(), (u32)a.size());
  // TEX_T_00 lands in slot 14.
  ASSERT_EQ(slot, 14);
  RND_SetTexture(slot, 0);
  TEX_Release(slot);
  ASSERT_EQ(TEX_CreateFromMemory(slot, b.data(), (u32)b.size()), slot);
  dev.ClearLog();
  // The slot number is unchanged but the texture behind it is new, so it is sent again. A width of
  // 4 shows the second bitmap is the one bound.
  RND_SetTexture(slot, 0);
  ASSERT_EQ(dev.Count("SetTexture"), 1u);
  EXPECT_EQ(dev.textures[0], TEX_GetTexture(slot));
  EXPECT_EQ(dev.textures[0]->width, 4u);
}

TEST_F(RenderTest, DefaultsSetStageZeroAndThePipeline) {
  RND_SetDefaults();
  EXPECT_EQ(dev.stageStates[0][D3DTSS_ALPHAOP], (u32)D3DTOP_MODULATE);
  EXPECT_EQ(dev.stageStates[0][D3DTSS_MINFILTER], (u32)D3DTEXF_LINEAR);
  EXPECT_EQ(dev.renderStates[D3DRS_ALPHABLENDENABLE], 1u);
  EXPECT_EQ(dev.renderStates[D3DRS_ALPHAFUNC], (u32)D3DCMP_GREATER);
  EXPECT_EQ(dev.renderStates[D3DRS_ALPHAREF], 5u);
  EXPECT_EQ(dev.renderStates[D3DRS_AMBIENTMATERIALSOURCE], (u32)D3DMCS_COLOR1);
  size_t n = dev.calls.size();
  // Every default is now in the cache, so the second call sends nothing.
  RND_SetDefaults();
  EXPECT_EQ(dev.calls.size(), n);
}

}  // namespace
