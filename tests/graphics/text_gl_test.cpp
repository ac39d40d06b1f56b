// A text box in the baked plain font and a colour flash, drawn by OpenGL on the
// headless driver and compared with a stored picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
#include "platform/d3d/image.h"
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
    for (i32 slot = 0; slot < TXT_FONT_SLOTS; ++slot) TXT_FreeFont(TXT_Font(slot));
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

// Every glyph of every baked face, at the sizes the pages and the HUD print them, in
// alpha-blended and in subtractive ink, draws exactly as it does from a texture that
// holds its own cell and nothing else: no quad picks up texels of a neighbouring glyph.
// The glyphs are drawn in groups whose cells lie well apart in the texture, so that one
// texture per group stands in for "its own cell alone" for each of its glyphs.
TEST_F(TextGlTest, EveryGlyphDrawsOnlyFromItsOwnCell) {
  LoadFont("STORY", TXT_STORY_FONT, 0.45f, 0.2f);
  LoadFont("COUNTER", TXT_COUNTER_FONT, 0.45f, 0.14f);
  struct Size {
    f32 x, y;
  };
  const struct {
    const char* name;
    i32 slot;
    std::vector<Size> sizes;
  } faces[] = {
      // Labels, menu buttons (0.65 and 0.8 of 0.96 x 1.28), the board's badge, notices, titles.
      {"GAME", 0, {{0.5f, 0.5f}, {0.624f, 0.832f}, {0.7f, 0.7f}, {0.768f, 1.024f}, {0.9f, 1.0f}, {0.8f, 1.2f}, {1.2f, 1.2f}}},
      {"ARIAL", 2, {{0.5f, 0.5f}, {0.6f, 0.6f}}},
      {"STORY", TXT_STORY_FONT, {{0.24f, 0.4f}}},
      {"COUNTER", TXT_COUNTER_FONT, {{0.32f, 0.42f}, {0.35f, 0.42f}}},
  };
  const i32 kInks[] = {-1, 3};  // alpha blending, subtractive
  const i32 kMargin = 4;        // texels: past the farthest a glyph's quad samples beyond its cell
  u32 w, h;
  DEV_Device()->GetBackBufferSize(&w, &h);
  std::vector<u8> shot(size_t(w) * h * 4), alone(shot.size());
  i32 aloneSlot = 0;
  for (const auto& face : faces) {
    SCOPED_TRACE(face.name);
    FontRecord* f = TXT_Font(face.slot);
    ASSERT_NE(f->lookup, nullptr);
    const i32 fontSlot = f->texture;
    const i32 tw = i32(TEX_Get(fontSlot)->width), th = i32(TEX_Get(fontSlot)->height);
    std::vector<u8> png = ReadFile(std::string(ZB_CONTENT_BUILD_DIR) + "/content/fonts/TEX_FONT_" + face.name + ".png");
    D3dDecodedImage img;
    ASSERT_EQ(D3D_DecodeImage(png.data(), u32(png.size()), &img), D3D_OK);
    ASSERT_EQ(img.format, u32(D3DFMT_A8R8G8B8));
    // Cells in texels, and groups of glyphs whose cells are at least kMargin apart.
    struct Cell {
      i32 glyph, x0, y0, x1, y1;
    };
    std::vector<std::vector<Cell>> groups;
    for (i32 i = 0; i < f->glyphCount; ++i) {
      const Glyph& g = f->glyphs[i];
      if (g.code == 32) continue;  // nothing is drawn for a space
      const Cell c = {i, i32(std::lround(g.u * tw)), i32(std::lround(g.v * th)),
                      i32(std::lround((g.u + g.width) * tw)), i32(std::lround((g.v + g.height) * th))};
      auto apart = [&](const Cell& o) {
        return c.x1 + kMargin <= o.x0 || o.x1 + kMargin <= c.x0 || c.y1 + kMargin <= o.y0 || o.y1 + kMargin <= c.y0;
      };
      auto fits = std::find_if(groups.begin(), groups.end(), [&](const std::vector<Cell>& grp) {
        return std::all_of(grp.begin(), grp.end(), apart);
      });
      if (fits == groups.end()) fits = groups.insert(groups.end(), std::vector<Cell>());
      fits->push_back(c);
    }
    for (const std::vector<Cell>& group : groups) {
      // The texture with only this group's cells (B, G, R, A to R, G, B, A).
      std::vector<u8> rgba(size_t(tw) * th * 4, 0);
      for (const Cell& c : group)
        for (i32 y = c.y0; y < c.y1; ++y)
          for (i32 x = c.x0; x < c.x1; ++x) {
            const u8* p = &img.bits[(size_t(y) * tw + x) * 4];
            u8* q = &rgba[(size_t(y) * tw + x) * 4];
            q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = p[3];
          }
      std::vector<u8> alonePng = TEST_Png(u32(tw), u32(th), rgba.data());
      if (aloneSlot) TEX_Release(aloneSlot);
      aloneSlot = aloneSlot ? TEX_CreateFromMemory(aloneSlot, alonePng.data(), u32(alonePng.size()))
                            : TEX_Load("TEX_GLYPHS_ALONE", alonePng.data(), u32(alonePng.size()));
      ASSERT_GT(aloneSlot, 0);
      for (const Size& size : face.sizes)
        for (i32 ink : kInks) {
          // The group's glyphs in rows of slots as large as the face's largest quad.
          f32 slotW = 0, slotH = 0;
          for (const Cell& c : group) {
            slotW = std::max(slotW, size.x * f->scale * f->glyphs[c.glyph].width);
            slotH = std::max(slotH, size.y * f->scale * f->glyphs[c.glyph].height);
          }
          slotW += 6.0f / w, slotH += 6.0f / h;
          const i32 perRow = std::max(1, i32(0.98f / slotW)), perPage = perRow * std::max(1, i32(0.98f / slotH));
          for (size_t first = 0; first < group.size(); first += size_t(perPage)) {
            const size_t last = std::min(group.size(), first + size_t(perPage));
            auto draw = [&](i32 texture, std::vector<u8>* out) {
              ClearScreen(ink == 3 ? 255 : 0, ink == 3 ? 255 : 0, ink == 3 ? 255 : 0);
              RND_ReapplyModes();  // the defaults turned the alpha test off behind the blend cache
              f->texture = texture;
              for (size_t k = first; k < last; ++k) {
                const Glyph& g = f->glyphs[group[k].glyph];
                const i32 n = i32(k - first);
                // The pen where the quad's top left falls on the slot's.
                const f32 x = 0.01f + f32(n % perRow) * slotW + size.x * f->scale * g.xOffset;
                const f32 y = 0.01f + f32(n / perRow) * slotH + size.y * f->scale * g.yOffset;
                const char16_t text[2] = {char16_t(g.code), 0};
                TXT_SetFont(face.slot);
                TXT_SetBox(x, y, x + 1.0f, y + 1.0f);
                TXT_SetBlend(ink);
                TXT_SetColour(1.0f, 1.0f, 1.0f);
                TXT_Print(text, 1.0f, size.x, size.y, 'l');
              }
              f->texture = fontSlot;
              ASSERT_TRUE(DEV_Device()->ReadBackBuffer(out->data()));
            };
            ASSERT_NO_FATAL_FAILURE(draw(fontSlot, &shot));
            ASSERT_NO_FATAL_FAILURE(draw(aloneSlot, &alone));
            // The glyph of the first pixel that differs, and how many differ.
            i32 differ = 0, code = -1;
            for (size_t p = 0; p < shot.size(); p += 4) {
              if (std::equal(&shot[p], &shot[p] + 3, &alone[p])) continue;
              if (differ++ == 0) {
                const i32 px = i32(p / 4 % w), py = i32(p / 4 / w);
                const i32 n = i32((py / f32(h) - 0.01f) / slotH) * perRow + i32((px / f32(w) - 0.01f) / slotW);
                if (n >= 0 && size_t(n) < last - first) code = f->glyphs[group[first + size_t(n)].glyph].code;
              }
            }
            EXPECT_EQ(differ, 0) << "size " << size.x << " x " << size.y << ", ink " << ink << ": first in glyph " << code;
          }
        }
    }
  }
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
