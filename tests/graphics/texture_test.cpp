// The texture table on the recording device.
#include "graphics/graphics_fixture.h"
#include "support/test_images.h"

namespace {

using TextureTest = GraphicsTest;

// TEX_Find compares names exactly, case included, and returns 0 when nothing matches. The fixed
// table puts TEX_FX_WHITE at 1, TEX_FONT_ARIALEX at 13 and TEX_T_00 to TEX_T_19 at 14 to 33, so an
// empty name lands on row 34, the first unnamed row.
TEST_F(TextureTest, FixedNamesAndFind) {
  EXPECT_EQ(TEX_Find("TEX_NULL"), 0);  // slot 0 is not searched
  EXPECT_EQ(TEX_Find("TEX_FX_WHITE"), 1);
  EXPECT_EQ(TEX_Find("TEX_FONT_ARIALEX"), 13);
  EXPECT_EQ(TEX_Find("TEX_T_00"), 14);
  EXPECT_EQ(TEX_Find("TEX_T_19"), 33);
  EXPECT_EQ(TEX_Find("tex_fx_white"), 0);  // exact comparison
  EXPECT_EQ(TEX_Find(""), 34);             // the first row without a name
}

// Loads take unnamed rows in order from 34. Loading a name that is already present returns its row
// without creating another texture, so row 34 keeps the 8x4 size of the first image and the device
// sees only two CreateTexture calls.
TEST_F(TextureTest, LoadTakesFreeRowsAndKeepsTheFirstImage) {
  std::vector<u8> a = TEST_Bmp24(8, 4, 1, 2, 3), b = TEST_Bmp24(16, 16, 4, 5, 6);
  EXPECT_EQ(TEX_Load("TEX_A", a.data(), (u32)a.size()), 34);
  EXPECT_EQ(TEX_Load("TEX_B", b.data(), (u32)b.size()), 35);
  EXPECT_EQ(TEX_Load("TEX_A", b.data(), (u32)b.size()), 34);
  const TextureSlot* row = TEX_Get(34);
  EXPECT_EQ(row->width, 8.0f);
  EXPECT_EQ(row->height, 4.0f);
  EXPECT_EQ(dev.Count("CreateTexture"), 2u);
}

// hasAlpha follows the file's pixel format: the 24-bit BMP has none, and the 32-bit TGA has an
// alpha channel. DXT1 reports none and stays in its compressed format on the device.
TEST_F(TextureTest, AlphaFollowsTheFilesOwnFormat) {
  std::vector<u8> bmp = TEST_Bmp24(4, 4, 9, 9, 9), tga = TEST_Tga32(4, 4, 9, 9, 9, 128),
                  dxt = TEST_DdsDxt1(8, 8, 0xF800);
  EXPECT_EQ(TEX_Get(TEX_Load("TEX_BMP", bmp.data(), (u32)bmp.size()))->hasAlpha, 0);
  EXPECT_EQ(TEX_Get(TEX_Load("TEX_TGA", tga.data(), (u32)tga.size()))->hasAlpha, 1);
  i32 d = TEX_Load("TEX_DXT", dxt.data(), (u32)dxt.size());
  EXPECT_EQ(TEX_Get(d)->hasAlpha, 0);
  EXPECT_EQ(TEX_Get(d)->texture->format, (u32)D3DFMT_DXT1);  // kept compressed
}

// Naming rows 34 to 254 by hand leaves 255 as the last free row. Once it is taken, another load
// returns 0 and names no row. CreateFromMemory refuses row 256, past the table, and row 0.
TEST_F(TextureTest, FullTableEndsInAFatalReportAndChangesNoRow) {
  std::vector<u8> img = TEST_Bmp24(1, 1, 0, 0, 0);
  char name[32];
  for (i32 i = 34; i < 255; ++i) {
    std::snprintf(name, sizeof name, "TEX_%d", i);
    TEX_SetName(i, name);
  }
  EXPECT_EQ(TEX_Load("TEX_LAST", img.data(), (u32)img.size()), 255);
  EXPECT_EQ(TEX_Load("TEX_ONE_MORE", img.data(), (u32)img.size()), 0);  // "Reached Max Textures : DT0"
  EXPECT_EQ(TEX_Find("TEX_ONE_MORE"), 0);
  EXPECT_EQ(TEX_CreateFromMemory(256, img.data(), (u32)img.size()), 0);
  EXPECT_EQ(TEX_CreateFromMemory(0, img.data(), (u32)img.size()), 0);
}

// A BMP signature followed by junk fails to decode, so the load returns 0 and no texture object
// can be reached under that name.
TEST_F(TextureTest, BadImageLeavesNoTexture) {
  const u8 junk[] = {'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                     19, 20, 21, 22, 23, 24, 25, 26, 27, 28};
  EXPECT_EQ(TEX_Load("TEX_BAD", junk, sizeof junk), 0);
  EXPECT_EQ(TEX_GetTexture(TEX_Find("TEX_BAD")), nullptr);
}

// TEX_Release frees the device texture, which the recording texture reports through the flag, but
// keeps the row's name. TEX_Reset then clears names only from row 34 up.
TEST_F(TextureTest, ReleaseKeepsTheNameAndResetClearsFreeRows) {
  std::vector<u8> img = TEST_Bmp24(2, 2, 0, 0, 0);
  i32 s = TEX_Load("TEX_KEEP", img.data(), (u32)img.size());
  bool released = false;
  static_cast<RecordingTexture*>(TEX_GetTexture(s))->releasedFlag = &released;
  TEX_Release(s);
  EXPECT_TRUE(released);
  EXPECT_EQ(TEX_Find("TEX_KEEP"), s);
  TEX_SetName(14, "TEX_LEVEL_THEME");
  TEX_Reset();
  EXPECT_EQ(TEX_Find("TEX_KEEP"), 0);
  EXPECT_EQ(TEX_Find("TEX_LEVEL_THEME"), 14);  // rows below 34 keep their names
}

// Unlike TEX_Find, SlotHolds ignores case and also needs a texture in the row. Row 300, past the
// table, gives false.
TEST_F(TextureTest, SlotHoldsComparesWithoutCase) {
  std::vector<u8> img = TEST_Bmp24(2, 2, 0, 0, 0);
  TEX_SetName(14, "TEX_THEME_A");
  EXPECT_FALSE(TEX_SlotHolds(14, "TEX_THEME_A"));  // no texture yet
  TEX_CreateFromMemory(14, img.data(), (u32)img.size());
  EXPECT_TRUE(TEX_SlotHolds(14, "tex_theme_a"));
  EXPECT_FALSE(TEX_SlotHolds(300, "TEX_THEME_A"));
}

}  // namespace
