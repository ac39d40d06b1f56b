// A text box in the baked plain font and a colour flash, drawn by OpenGL on the
// headless driver and compared with a stored picture.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/memory.h"
#include "core/timing.h"
#include "graphics/camera.h"
#include "graphics/device.h"
#include "graphics/font.h"
#include "graphics/material.h"
#include "graphics/particle_draw.h"
#include "graphics/particle_update.h"
#include "graphics/particles.h"
#include "core/random.h"
#include "graphics/quad.h"
#include "graphics/render.h"
#include "graphics/screenfx.h"
#include "graphics/texture.h"
#include "support/gl_fixture.h"
#include "support/screenshot.h"
#include "support/test_images.h"

namespace {

std::vector<u8> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

class TextGlTest : public GlDeviceTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ResetDevice());
    std::vector<u8> white = TEST_Bmp24(2, 2, 255, 255, 255);
    ASSERT_GT(TEX_Load("TEX_FX_WHITE", white.data(), u32(white.size())), 0);
    // The two fonts as the build baked them, through the game's glyph-file reader.
    LoadFont("ARIAL", 2, 1.0f, 0.068f);
    LoadFont("GAME", 0, 0.45f, 0.145f);
    ClearScreen(0, 0, 0);
    CAM_SetMatrices();
  }
  void TearDown() override {
    TXT_FreeFont(TXT_Font(0));
    TXT_FreeFont(TXT_Font(2));
  }
  static void LoadFont(const char* name, i32 slotNumber, f32 scale, f32 lineHeight) {
    const std::string dir = std::string(ZB_CONTENT_BUILD_DIR) + "/content/fonts/";
    std::vector<u8> png = ReadFile(dir + "TEX_FONT_" + name + ".png");
    std::vector<u8> glyphs = ReadFile(dir + "TXT_FONT_" + name + ".txt");
    ASSERT_FALSE(png.empty() || glyphs.empty()) << name;
    const i32 slot = TEX_Load((std::string("TEX_FONT_") + name).c_str(), png.data(), u32(png.size()));
    ASSERT_GT(slot, 0);
    FontRecord* f = TXT_Font(slotNumber);
    TXT_FreeFont(f);
    glyphs.push_back(0);
    ASSERT_TRUE(TXT_ParseGlyphs(reinterpret_cast<const char*>(glyphs.data()), u32(glyphs.size() - 1),
                                TEX_Get(slot)->width, TEX_Get(slot)->height, -0.005f, false, f));
    f->texture = slot;
    f->scale = scale;
    f->lineHeight = lineHeight;
  }
};

TEST_F(TextGlTest, TextBoxUnderAFlash) {
  // The box: a dark blue panel, then wrapped, centred text with a colour code.
  QUAD_SetRect(0.1f, 0.1f, 0.9f, 0.6f);
  QUAD_SetUV(0, 0, 1, 1);
  QUAD_SetDepth(0.001f);  // behind the text and the flash
  QUAD_SetColour(0.05f, 0.1f, 0.3f, 1.0f);
  RND_SetTexture(0, 0);
  RND_SetBlend(0);
  QUAD_Draw();
  TXT_SetFont(2);
  TXT_SetBox(0.15f, 0.15f, 0.85f, 0.55f);
  TXT_SetColour(1.0f, 1.0f, 1.0f);
  TXT_Print(u"Zembricks draws its texts in boxes: wrapped, centred, and ~C960coloured~C999 "
            u"where a code asks for it. \u00C9t\u00E9 \u00E0 la plage!",
            1.0f, 0.9f, 1.2f, 'C');

  // A heading in the game font, centred on a line below the box.
  TXT_SetFont(0);
  TXT_SetBox(0.0f, 0.7f, 1.0f, 0.9f);
  TXT_SetColour(1.0f, 0.9f, 0.5f);
  TXT_Print8("Level Complete!", 1.0f, 0.96f, 1.28f, 'C');

  // A red flash over everything, at full strength in its first frame.
  g_Time.frameSeconds = 0.1f;
  FX_ClearFlashes();
  FX_StartFlash(FX_FindFlash("RED"));
  FX_DrawFlashes();

  u32 w, h;
  DEV_Device()->GetBackBufferSize(&w, &h);
  std::vector<u8> px(size_t(w) * h * 4);
  ASSERT_TRUE(DEV_Device()->ReadBackBuffer(px.data()));
  auto at = [&](u32 x, u32 y) { return &px[(size_t(y) * w + x) * 4]; };
  // Outside the box only the flash: (0.25, 0, 0) added to black.
  EXPECT_NEAR(at(20, 20)[0], 64, 2);
  EXPECT_NEAR(at(20, 20)[1], 0, 1);
  // Inside the panel, away from the text: panel plus flash.
  EXPECT_NEAR(at(100, 350)[2], 77, 2);
  EXPECT_NEAR(at(100, 350)[0], 13 + 64, 3);
  // Some pixels of the box are text (bright).
  int bright = 0;
  for (u32 y = 90; y < 330; ++y)
    for (u32 x = 120; x < 680; ++x) bright += at(x, y)[1] > 200;
  EXPECT_GT(bright, 1000);

  ScreenshotResult r = SCREENSHOT_Compare("graphics/text_box", px.data(), w, h, 8, 400);
  EXPECT_TRUE(r.matches) << r.message;
}

// A completion burst of the content's effect, a moment after its start, drawn through
// the material pass with the spark texture the build drew.
TEST_F(TextGlTest, ParticleBurstFacesTheCamera) {
  const std::string dir = std::string(ZB_CONTENT_BUILD_DIR) + "/content/particles/";
  std::vector<u8> png = ReadFile(dir + "TEX_PFX_RED.png");
  std::vector<u8> pfx = ReadFile(dir + "PFX_COMP_RED.pfx");
  ASSERT_FALSE(png.empty() || pfx.empty());
  ASSERT_GT(TEX_Load("TEX_PFX_RED", png.data(), u32(png.size())), 0);
  PFX_Init();
  RAND_Seed(99);
  const i32 slot = PFX_Load("PFX_COMP_RED", pfx.data(), u32(pfx.size()));
  ASSERT_NE(PFX_Slot(slot)->definition, nullptr);
  const i32 material = PFX_Slot(slot)->definition->types[0].material;
  ASSERT_NE(MTL_Get(material)->texture, 0);

  // The board camera: on the -z side looking along +z, y up on screen.
  g_CameraPose = {{0, 0, -8}, {0, 0, 1}, {0, 1, 0}};
  CAM_Update();
  const Vec3 at = {0, 0, 0}, dir3 = {0, 1, 0}, up = {0, 0, -1};
  const Vec3 down = {0, 1, 0};
  PFX_SetGravityDir(&down);
  PFX_StartSlot(slot, &at, &dir3, &up);
  for (int i = 0; i < 12; ++i) PFX_Update(1.0f / 60.0f);
  ASSERT_GT(PFX_Lists()->particleCount, 10);
  MEM_F_Reset();
  PFX_DrawBillboards();
  MTL_RenderAll(false);

  u32 w, h;
  DEV_Device()->GetBackBufferSize(&w, &h);
  std::vector<u8> px(size_t(w) * h * 4);
  ASSERT_TRUE(DEV_Device()->ReadBackBuffer(px.data()));
  // Lit pixels gather round the screen's centre, where the burst starts.
  int lit = 0, litNearCentre = 0;
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 0; x < w; ++x) {
      const u8* p = &px[(size_t(y) * w + x) * 4];
      if (p[0] < 60) continue;
      ++lit;
      litNearCentre += std::abs(int(x) - int(w / 2)) < 250 && std::abs(int(y) - int(h / 2)) < 250;
    }
  EXPECT_GT(lit, 500);
  EXPECT_GT(litNearCentre, lit * 9 / 10);
  ScreenshotResult r = SCREENSHOT_Compare("graphics/particle_burst", px.data(), w, h, 8, 400);
  EXPECT_TRUE(r.matches) << r.message;
  PFX_Clear();
}

}  // namespace
