// Text layout and drawing on the recording device, with a small fixture font, and the
// glyph-file loader (including the fonts baked at build time).
#include <filesystem>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/archive.h"
#include "core/archive_write.h"
#include "ui/page.h"
#include "ui/widget.h"
#include "graphics/batch.h"
#include "graphics/font.h"
#include "graphics/language.h"
#include "graphics_fixture.h"
#include "platform/d3d/image.h"

namespace {

// Texture 100 x 100 texels. Space first, '?' at u 0, 'A' 10 wide, 'B' 20 wide; each
// glyph 10 high and starts 5 texels above the pen.
const char kGlyphs[] =
    "32, 0, 0, 0, 0, 10, 0, 90, 90\n"
    "63, 10, 10, 0, 5, 10, 0, 0, 0\n"
    "65, 10, 10, 0, 5, 10, 0, 10, 0\n"
    "66, 20, 10, 0, 5, 20, 0, 20, 0\n"
    "0, 0, 0, 0, 0, 0, 0, 0, -1\n";
// Space advance: half the mean of 0.1, 0.1, 0.1 and 0.2.
const f32 kSpace = 0.0625f;

struct Quad {
  f32 x0, y0, x1, y1;  // screen units
  u32 colour;
  f32 u0, v0;
};

class FontTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    FontRecord* f = TXT_Font(0);
    TXT_FreeFont(f);
    ASSERT_TRUE(TXT_ParseGlyphs(kGlyphs, sizeof(kGlyphs) - 1, 100, 100, 0.0f, false, f));
    f->scale = 1.0f;
    f->lineHeight = 0.1f;
    TXT_SetFont(0);
    TXT_Reset();
    TXT_SetBox(0.1f, 0.1f, 0.9f, 0.5f);
    TXT_LoadLanguageData(reinterpret_cast<const u8*>(kLanguage), sizeof(kLanguage) - 1, nullptr, 0);
    dev.ClearLog();
  }
  void TearDown() override {
    TXT_FreeFont(TXT_Font(0));
    GraphicsTest::TearDown();
  }

  std::vector<Quad> Drawn() const {
    std::vector<Quad> out;
    for (const RecordedCall& c : dev.calls) {
      if (c.name != "DrawPrimitiveUP" || c.data.size() < 4 * sizeof(ScreenVertex)) continue;
      ScreenVertex v[4];
      std::memcpy(v, c.data.data(), sizeof(v));
      out.push_back({v[0].x / 800.0f, v[0].y / 600.0f, v[3].x / 800.0f, v[3].y / 600.0f,
                     v[0].diffuse, v[0].u, v[0].v});
    }
    return out;
  }
  std::vector<Quad> Print(const char16_t* text, char align, f32 size = 1.0f) {
    dev.ClearLog();
    TXT_Print(text, 1.0f, size, size, align);
    return Drawn();
  }
  static constexpr char kLanguage[] = "\xEF\xBB\xBF T_GREETING \"AB\"";
};

TEST_F(FontTest, AlignmentsPlaceTheLine) {
  const struct {
    char align;
    f32 left, top;
  } cases[] = {
      {'l', 0.1f, 0.05f},  {'c', 0.35f, 0.05f}, {'r', 0.6f, 0.05f}, {'j', 0.1f, 0.05f},
      {'L', 0.1f, 0.25f},  {'C', 0.35f, 0.25f}, {'R', 0.6f, 0.25f}, {'J', 0.1f, 0.25f},
  };
  for (const auto& c : cases) {
    TXT_SetBox(0.1f, 0.1f, 0.9f, 0.5f);
    std::vector<Quad> q = Print(u"AB", c.align);
    ASSERT_EQ(q.size(), 2u) << c.align;
    EXPECT_NEAR(q[0].x0, c.left, 1e-4) << c.align;
    EXPECT_NEAR(q[0].y0, c.top, 1e-4) << c.align;  // upper case: centred in the box
    EXPECT_NEAR(q[1].x0, c.left + 0.1f, 1e-4) << c.align;
    EXPECT_NEAR(TXT_LineStartX(), c.left, 1e-4) << c.align;
  }
}

TEST_F(FontTest, WrapAndJustify) {
  TXT_SetBox(0.0f, 0.0f, 0.55f, 1.0f);
  // "A A A" fills 0.425 of 0.55; the next "A" overflows, so the line breaks there.
  std::vector<Quad> q = Print(u"A A A A A", 'l');
  ASSERT_EQ(q.size(), 5u);
  EXPECT_NEAR(q[2].x0, 2 * (0.1f + kSpace), 1e-4);
  EXPECT_NEAR(q[3].x0, 0.0f, 1e-4);  // second line
  EXPECT_NEAR(q[3].y0 - q[0].y0, 0.1f, 1e-4);

  TXT_SetBox(0.0f, 0.0f, 0.55f, 1.0f);
  q = Print(u"A A A A A", 'j');
  ASSERT_EQ(q.size(), 5u);
  EXPECT_NEAR(q[2].x1, 0.55f, 1e-4);                  // the wrapped line reaches the edge
  EXPECT_NEAR(q[4].x0, 0.1f + kSpace, 1e-4);          // the last line stays left-aligned

  // A word too long for the box ends the print before anything is drawn.
  TXT_SetBox(0.0f, 0.0f, 0.25f, 1.0f);
  EXPECT_TRUE(Print(u"AAAAA", 'l').empty());
}

TEST_F(FontTest, TextCodes) {
  // Colour: red to the end of the print, grey again in the next.
  std::vector<Quad> q = Print(u"~C900AA", 'l');
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[1].colour, 0xFFFF0000u);
  q = Print(u"A", 'l');
  EXPECT_EQ(q[0].colour, 0xFF7F7F7Fu);

  // Hide: three letters keep their place, only the fourth is drawn.
  q = Print(u"~H1AAA~H0A", 'l');
  ASSERT_EQ(q.size(), 1u);
  EXPECT_NEAR(q[0].x0, 0.1f + 0.3f, 1e-4);

  // Size: 200 sets twice the font scale whatever the print began with.
  q = Print(u"A~S200A", 'l', 0.5f);
  ASSERT_EQ(q.size(), 2u);
  EXPECT_NEAR(q[0].x1 - q[0].x0, 0.05f, 1e-4);
  EXPECT_NEAR(q[1].x1 - q[1].x0, 0.2f, 1e-4);
  EXPECT_NEAR(q[1].y1 - q[1].y0, 0.2f, 1e-4);

  // Alignment code, a lone "~", a line break and an unfinished code at the end.
  q = Print(u"~MrA~B~~A~C9", 'l');
  ASSERT_EQ(q.size(), 3u);
  EXPECT_NEAR(q[1].x1, 0.9f, 1e-4);  // right-aligned line "AB"
  EXPECT_NEAR(q[2].x1, 0.9f, 1e-4);  // the alignment lasts into the next line
  EXPECT_GT(q[2].y0, q[0].y0);
}

TEST_F(FontTest, MissingGlyphsMacrosAndLanguageIds) {
  std::vector<Quad> q = Print(u"\u20ACZ", 'l');  // no glyph: '?'
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].u0, 0.0f);
  dev.ClearLog();
  TXT_Print8("\xE9", 1.0f, 1.0f, 1.0f, 'l');  // a high byte widens to 0xFFE9
  q = Drawn();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].u0, 0.0f);

  TXT_SetMacro(4, u"B");
  q = Print(u"A~4", 'l');
  ASSERT_EQ(q.size(), 2u);
  EXPECT_NEAR(q[1].x1 - q[1].x0, 0.2f, 1e-4);
  q = Print(u"T_GREETING", 'l');
  EXPECT_EQ(q.size(), 2u);
}

TEST_F(FontTest, EmptyTextAndMeasure) {
  EXPECT_TRUE(Print(u"", 'l').empty());
  EXPECT_NEAR(TXT_LineStartX(), 0.1f, 1e-6);
  EXPECT_TRUE(Print(nullptr, 'c').empty());
  EXPECT_NEAR(TXT_LineStartX(), 0.5f, 1e-6);

  f32 pos[TXT_BUFFER_CHARS];
  f32 w = -1, h = -1;
  TXT_Measure(u"", 1, 1, &w, &h, pos, TXT_BUFFER_CHARS);
  EXPECT_EQ(w, 0.0f);
  EXPECT_EQ(h, 0.0f);
  EXPECT_EQ(pos[0], 0.0f);
  EXPECT_EQ(pos[1], -1.0f);

  TXT_Measure(u"AB A\nB", 1, 1, &w, &h, pos, TXT_BUFFER_CHARS);
  EXPECT_NEAR(w, 0.3f + kSpace + 0.1f, 1e-4);
  EXPECT_NEAR(h, 0.2f, 1e-4);
  // Each line starts again at 0; one closing x and -1 end the whole list.
  const f32 expected[] = {0, 0.1f, 0.3f, 0.3f + kSpace, 0, 0.2f, -1};
  for (size_t i = 0; i < sizeof(expected) / sizeof(expected[0]); ++i)
    EXPECT_NEAR(pos[i], expected[i], 1e-4) << i;
  EXPECT_TRUE(dev.calls.empty() || Drawn().empty());  // measuring draws nothing
}

TEST_F(FontTest, MeasureWritesNoPositionPastItsCapacity) {
  // A language entry far longer than the array the caller gave.
  std::string language = "\xEF\xBB\xBF T_LONG \"" + std::string(1200, 'A') + "\"";
  TXT_LoadLanguageData(reinterpret_cast<const u8*>(language.data()), u32(language.size()), nullptr, 0);
  TXT_SetBox(0.0f, 0.0f, 1000.0f, 1.0f);
  const struct {
    const char16_t* text;
    i32 capacity;
    i32 endAt;  // where the -1 lands
  } cases[] = {{u"T_LONG", 8, 7}, {u"T_LONG", 2, 1}, {u"AA", 8, 3}, {u"AA", 3, 2}, {u"AA", 1, -1}};
  for (const auto& c : cases) {
    f32 pos[16];
    for (f32& p : pos) p = 99.0f;
    f32 w = 0.0f;
    TXT_Measure(c.text, 1, 1, &w, nullptr, pos, c.capacity);
    for (i32 i = std::max(c.capacity, 0); i < 16; ++i) EXPECT_EQ(pos[i], 99.0f) << c.capacity << " at " << i;
    if (c.endAt >= 0) EXPECT_EQ(pos[c.endAt], -1.0f) << c.capacity;
    EXPECT_GT(w, 0.15f);  // the width is the whole text's all the same
  }
}

TEST_F(FontTest, FontNumbersOutsideTheTableMeanTheFirstFont) {
  TXT_SetFont(7);
  EXPECT_EQ(Print(u"A", 'l').size(), 1u);
  TXT_SetFont(-3);
  EXPECT_EQ(Print(u"A", 'l').size(), 1u);
}

// Each effect scales the glyph quad about its centre, turns it and lifts it by the
// amounts of its formula at the given time and glyph index; pulse also lightens the
// colour towards white. Expected figures worked out by hand from the formulas.
TEST_F(FontTest, EffectsScaleTurnLiftAndLightenTheGlyphQuad) {
  struct Case {
    const char* name;
    i32 effect;
    f32 time;
    i32 glyph;  // the glyph index looked at ("AA": 0 or 1)
    f32 scale, angle, lift;  // lift in screen heights
    f32 lighten;  // share of the way to white
  } cases[] = {
      {"bounce", 1, 0.0f, 0, 1.2f, 0.0043927f, 0.0043927f, 0},  // a = sin(0.1) x 0.044, r = 0.1
      {"wobble", 2, 0.0f, 0, 1.4f, 0.2f, 0, 0},
      {"wobble, second glyph", 2, 0.0f, 1, 1.0f + 0.4f * 0.5403023f, 0.2f * 0.5403023f, 0, 0},  // cos 1
      {"pulse at its peak", 3, 1.0f / 6.0f, 0, 1.5f, -0.25f, 0, 0.5f},  // p = 0.25, s = 0.5
      {"pulse below zero", 3, 0.0f, 1, 1.0f, 0.1469463f, 0, 0},  // p = -0.1 keeps its sign
      {"unknown effect", 4, 0.3f, 0, 1.0f, 0, 0, 0},
  };
  auto vertices = [&](size_t index) {
    std::vector<ScreenVertex> v(4);
    size_t n = 0;
    for (const RecordedCall& c : dev.calls) {
      if (c.name != "DrawPrimitiveUP" || c.data.size() < sizeof(ScreenVertex) * 4) continue;
      if (n++ == index) std::memcpy(v.data(), c.data.data(), sizeof(ScreenVertex) * 4);
    }
    return v;
  };
  const f32 r = 0.2f, g = 0.4f, b = 0.6f;
  for (const Case& c : cases) {
    TXT_SetColour(r, g, b);
    Print(u"AA", 'l');
    const std::vector<ScreenVertex> rest = vertices(c.glyph);
    TXT_SetColour(r, g, b);
    TXT_SetEffect(c.effect, c.time);
    Print(u"AA", 'l');
    const std::vector<ScreenVertex> got = vertices(c.glyph);
    f32 cx = 0, cy = 0;
    for (const ScreenVertex& v : rest) cx += v.x / 4, cy += v.y / 4;
    const f32 cosA = std::cos(c.angle), sinA = std::sin(c.angle);
    for (i32 k = 0; k < 4; k++) {
      const f32 dx = (rest[k].x - cx) * c.scale, dy = (rest[k].y - cy) * c.scale;
      EXPECT_NEAR(got[k].x, cx + cosA * dx - sinA * dy, 0.01f) << c.name << " vertex " << k;
      EXPECT_NEAR(got[k].y, cy + sinA * dx + cosA * dy - c.lift * 600.0f, 0.01f) << c.name << " vertex " << k;
    }
    const f32 want[3] = {r + (1 - r) * c.lighten, g + (1 - g) * c.lighten, b + (1 - b) * c.lighten};
    for (i32 k = 0; k < 3; k++)
      EXPECT_NEAR((got[0].diffuse >> (16 - 8 * k)) & 0xFF, want[k] * 255.0f, 1.01f) << c.name << " channel " << k;
  }
  // The print put the effect back: the next glyph sits where layout puts it.
  std::vector<Quad> q = Print(u"A", 'l');
  EXPECT_NEAR(q[0].x0, 0.1f, 1e-5);
}

TEST_F(FontTest, BoxFormsAndCentredBlocks) {
  // Whole screen, and a screen-wide box centred on x0.
  TXT_SetBox(-100.0f, 0.0f, 0.0f, 0.0f);
  std::vector<Quad> q = Print(u"AB", 'c');
  ASSERT_EQ(q.size(), 2u);
  EXPECT_NEAR(q[0].x0, 0.5f - 0.15f, 1e-4);
  TXT_SetBox(0.3f, 0.2f, -100.0f, -100.0f);
  q = Print(u"AB", 'c');
  EXPECT_NEAR(q[0].x0, 0.3f - 0.15f, 1e-4);
  EXPECT_NEAR(q[0].y0, 0.2f - 0.05f, 1e-4);

  // Two lines centred as a block: their middles lie 0.05 above and below the centre.
  TXT_SetBox(0.0f, 0.0f, 1.0f, 1.0f);
  q = Print(u"A\nA", 'C');
  ASSERT_EQ(q.size(), 2u);
  EXPECT_NEAR(q[0].y0 + 0.05f, 0.45f, 1e-4);
  EXPECT_NEAR(q[1].y0 + 0.05f, 0.55f, 1e-4);

  // A turned print turns every glyph about the pivot: a half turn about the box's
  // corner mirrors the glyph through it.
  TXT_SetBox(0.5f, 0.5f, 1.0f, 1.0f);
  TXT_SetRotation(3.14159265f, 0.5f, 0.5f);
  q = Print(u"A", 'l');
  ASSERT_EQ(q.size(), 1u);
  EXPECT_NEAR(q[0].x0, 0.5f, 1e-3);
  EXPECT_NEAR(q[0].x1, 0.4f, 1e-3);
  TXT_SetRotation(0.0f, 0.0f, 0.0f);
}


// A style from the page store's style table gives a print its sizes; the print then
// drops the style again.
TEST_F(FontTest, StyleItemSizesLastOnePrint) {
  char pattern[] = "/tmp/zb_text_XXXXXX";
  const std::string folder = mkdtemp(pattern);
  std::vector<LmoSource> sources = {
      LMOW_FromText(LMO_GAMEID_CID, "#GAMEID ZEMB\n"),
      LMOW_FromText("PAG_STYLE", "TXT \"\" 0 0 0.3 0 0.25 1 0 0 3 2 2.5 67 0 2\nONA Big\n")};
  std::string error;
  ASSERT_TRUE(LMOW_Write((folder + "/Styles.lmo").c_str(), sources, &error)) << error;
  char here[1024];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(folder.c_str()), 0);
  ASSERT_TRUE(LMO_FindArchives("ZEMB"));
  PAG_LoadStyles();
  UI_InstallTextHooks();
  EXPECT_EQ(chdir(here), 0);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  ASSERT_NE(PAG_FindStyle("Big"), nullptr);
  const f32 styleX = PAG_FindStyle("Big")->sizeX;

  f32 w = 0;
  TXT_SetBoxItem("Big");
  TXT_Measure(u"A", 1, 1, &w, nullptr, nullptr);
  EXPECT_NEAR(w, 0.1f * styleX, 1e-5);
  std::vector<Quad> q = Print(u"A", 'l');
  ASSERT_EQ(q.size(), 1u);
  TXT_Measure(u"A", 1, 1, &w, nullptr, nullptr);
  EXPECT_NEAR(w, 0.1f, 1e-5);
  TXT_SetBoxItem("NoSuchStyle");
  TXT_Measure(u"A", 1, 1, &w, nullptr, nullptr);
  EXPECT_NEAR(w, 0.1f, 1e-5);
}

TEST(GlyphFileTest, MalformedFilesAreRefused) {
  const char* cases[] = {
      "",                                                      // nothing
      "0, 0, 0, 0, 0, 0, 0, 0, -1",                            // no rows
      "32, 0, 0, 0, 0, 10, 0, 0, 0\n63, 1, 1, 0, 0, 1, 0, 0, 0",  // no end row
      "63, 1, 1, 0, 0, 1, 0, 0, 0\n0, 0, 0, 0, 0, 0, 0, 0, -1",   // no space
      "32, 1, 1, 0, 0, 1, 0, 0, 0\n0, 0, 0, 0, 0, 0, 0, 0, -1",   // no '?'
      "32,1,1,0,0,1,0,0,0 63,1,1,0,0,1,0,0,0 -5,1,1,0,0,1,0,0,0 0,0,0,0,0,0,0,0,-1",
      "32,1,1,0,0,1,0,0,0 63,1,1,0,0,1,0,0,0 99999999,1,1,0,0,1,0,0,0 0,0,0,0,0,0,0,0,-1",
      "32, 0, 0, 0, 0, 10, 0, 90",                              // ends inside a row
  };
  for (const char* c : cases) {
    FontRecord f = {};
    EXPECT_FALSE(TXT_ParseGlyphs(c, u32(std::strlen(c)), 64, 64, 0, false, &f)) << c;
    EXPECT_EQ(f.lookup, nullptr);
  }
  // Brackets and tabs separate numbers too; the first glyph gets half the mean advance.
  const char ok[] = "(32\t0 0 0 0 30 0 0 0) [63,1,1,0,0,10,0,0,0] {0 0 0 0 0 0 0 0 -1}";
  FontRecord f = {};
  ASSERT_TRUE(TXT_ParseGlyphs(ok, sizeof(ok) - 1, 100, 100, 0, false, &f));
  EXPECT_NEAR(f.glyphs[0].advance, (0.3f + 0.1f) / 2 * 0.5f, 1e-6);
  EXPECT_EQ(f.lookupSize, 64);
  TXT_FreeFont(&f);
}

// The fonts baked at build time, read through the game's own loader.
TEST(GlyphFileTest, BakedFontsCoverTheCharacterSetWithoutOverlaps) {
  for (const char* name : {"GAME", "ARIAL"}) {
    const std::string base = std::string(ZB_CONTENT_BUILD_DIR) + "/content/fonts/";
    std::ifstream png(base + "TEX_FONT_" + name + ".png", std::ios::binary);
    std::ifstream txt(base + "TXT_FONT_" + name + ".txt", std::ios::binary);
    ASSERT_TRUE(png && txt) << name;
    unsigned char header[24];
    png.read(reinterpret_cast<char*>(header), 24);
    const f32 w = f32((header[16] << 24) | (header[17] << 16) | (header[18] << 8) | header[19]);
    const f32 h = f32((header[20] << 24) | (header[21] << 16) | (header[22] << 8) | header[23]);
    const std::string text((std::istreambuf_iterator<char>(txt)), std::istreambuf_iterator<char>());
    FontRecord f = {};
    ASSERT_TRUE(TXT_ParseGlyphs(text.c_str(), u32(text.size()), w, h, -0.005f, false, &f)) << name;
    EXPECT_EQ(f.glyphs[0].code, 32) << name;
    for (i32 c = 32; c <= 255; ++c) {
      if (c > 126 && c < 160) continue;
      ASSERT_LT(c, f.lookupSize) << name;
      EXPECT_GE(f.lookup[c], 0) << name << " lacks " << c;
    }
    // Rectangles in whole texels.
    struct Rect {
      long x0, y0, x1, y1;
    };
    std::vector<Rect> rects;
    for (i32 i = 0; i < f.glyphCount; ++i) {
      const Glyph& g = f.glyphs[i];
      Rect r = {std::lround(g.u * w), std::lround(g.v * h), std::lround((g.u + g.width) * w),
                std::lround((g.v + g.height) * h)};
      EXPECT_TRUE(r.x0 >= 0 && r.y0 >= 0 && r.x1 <= long(w) && r.y1 <= long(h))
          << name << " glyph " << g.code;
      rects.push_back(r);
    }
    for (size_t i = 0; i < rects.size(); ++i)
      for (size_t j = i + 1; j < rects.size(); ++j) {
        const Rect& a = rects[i];
        const Rect& b = rects[j];
        EXPECT_FALSE(a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1)
            << name << " glyphs " << f.glyphs[i].code << " and " << f.glyphs[j].code;
      }
    TXT_FreeFont(&f);
  }
}

// The whole start-up path: the archive the build packed, its font textures, then
// TXT_Init reads the language file and both glyph files through the archive.
class FontArchiveTest : public GraphicsTest {};

TEST_F(FontArchiveTest, InitLoadsBothFontsFromTheBuiltArchive) {
  ASSERT_TRUE(LMO_AddArchive(ZB_BINARY_DIR "/Zembricks.lmo", "ZEMB"));
  for (const char* name : {"TEX_FONT_GAME", "TEX_FONT_ARIAL"}) {
    u8* data = LMO_LoadCID(name, false);
    ASSERT_NE(data, nullptr) << name;
    EXPECT_GT(TEX_Load(name, data, g_Content.size), 0) << name;
    LMO_ResetCurrent();
  }
  TXT_Init();
  EXPECT_EQ(TXT_LanguageNumber(), 0);
  const f32 scales[] = {0.45f, 0, 1.0f, 0};
  for (i32 slot : {0, 2}) {
    const FontRecord* f = TXT_Font(slot);
    ASSERT_NE(f->lookup, nullptr) << slot;
    EXPECT_GE(f->glyphCount, 95 + 96) << slot;
    EXPECT_EQ(f->scale, scales[slot]);
    EXPECT_EQ(f->glyphs[0].code, 32);
  }
  EXPECT_EQ(TXT_Font(0)->extension, nullptr);  // no extension fonts
  EXPECT_EQ(TXT_Font(2)->extension, nullptr);
  TXT_SetFont(2);
  TXT_SetBox(0.0f, 0.0f, 1.0f, 1.0f);
  dev.ClearLog();
  TXT_Print(u"Zembricks", 1.0f, 1.0f, 1.0f, 'l');
  EXPECT_EQ(dev.Count("DrawPrimitiveUP"), 9u);
  for (i32 slot = 0; slot < TXT_FONT_SLOTS; ++slot) TXT_FreeFont(TXT_Font(slot));
}

// The story's lines in their own face at the story's print sizes (0.24 x 0.4 in a box
// 0.84 wide and 0.2 high under the pictures): every character drawn, capitals at least
// 14 pixels tall at 800 x 600, at most two lines, all inside the box.
TEST_F(FontArchiveTest, StoryLinesReadAtTheStorysPrintSize) {
  ASSERT_TRUE(LMO_AddArchive(ZB_BINARY_DIR "/Zembricks.lmo", "ZEMB"));
  for (const char* name : {"TEX_FONT_GAME", "TEX_FONT_ARIAL", "TEX_FONT_STORY"}) {
    u8* data = LMO_LoadCID(name, false);
    ASSERT_NE(data, nullptr) << name;
    EXPECT_GT(TEX_Load(name, data, g_Content.size), 0) << name;
    LMO_ResetCurrent();
  }
  TXT_Init();
  const FontRecord* story = TXT_Font(TXT_STORY_FONT);
  ASSERT_NE(story->lookup, nullptr);
  const TextureSlot* t = TEX_Get(story->texture);
  ASSERT_NE(t, nullptr);
  const i32 T = story->lookup['T'];
  ASSERT_GE(T, 0);
  const f32 capPixels = (story->glyphs[T].height - 2.0f / t->height) * 0.4f * story->scale * 600.0f;
  EXPECT_GE(capPixels, 14.0f);

  std::ifstream in(std::string(ZB_SOURCE_DIR) + "/content/story/Lines.txt");
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    lines++;
    std::u16string wide(line.begin(), line.end());
    TXT_SetFont(TXT_STORY_FONT);
    TXT_SetBox(0.08f, 0.68f, 0.92f, 0.88f);
    dev.ClearLog();
    TXT_Print(wide.c_str(), 1.0f, 0.24f, 0.4f, 'C');
    size_t glyphs = 0;
    for (char c : line) glyphs += c != ' ';
    int quads = 0;
    for (const RecordedCall& c : dev.calls) {
      if (c.name != "DrawPrimitiveUP" || c.data.size() < 4 * sizeof(ScreenVertex)) continue;
      ScreenVertex v[4];
      std::memcpy(v, c.data.data(), sizeof(v));
      quads++;
      EXPECT_GE(v[0].x, 0.08f * 800 - 0.5f) << line;
      EXPECT_LE(v[3].x, 0.92f * 800 + 0.5f) << line;
      EXPECT_GE(v[0].y, 0.68f * 600) << line;
      EXPECT_LE(v[3].y, 0.88f * 600) << line;
    }
    EXPECT_EQ(quads, (int)glyphs) << line;
    f32 width = 0, height = 0;
    TXT_SetFont(TXT_STORY_FONT);
    TXT_Measure(wide.c_str(), 0.24f, 0.4f, &width, &height, nullptr);
    EXPECT_LE(height, 2 * 0.4f * story->scale * story->lineHeight + 1e-4f) << line;
  }
  EXPECT_EQ(lines, 6);
  for (i32 slot = 0; slot < TXT_FONT_SLOTS; ++slot) TXT_FreeFont(TXT_Font(slot));
}

// A glyph's quad reads its cell, half a texel round it (the linear filter) and, below it,
// 1/512 of the texture's height more (the text module's v end). Every texel within that
// reach outside the cell is clear, colour and alpha, so no print picks up a neighbour, and
// the reach stays inside the texture (a sample past an edge would wrap to the other).
TEST(BakedFonts, TexelsWithinAGlyphsReachOutsideItsCellAreClear) {
  for (const char* name : {"GAME", "ARIAL", "STORY", "COUNTER"}) {
    SCOPED_TRACE(name);
    const std::string base = std::string(ZB_CONTENT_BUILD_DIR) + "/content/fonts/";
    std::ifstream f(base + "TEX_FONT_" + name + ".png", std::ios::binary);
    std::ifstream txt(base + "TXT_FONT_" + name + ".txt", std::ios::binary);
    std::vector<u8> png((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const std::string text((std::istreambuf_iterator<char>(txt)), std::istreambuf_iterator<char>());
    D3dDecodedImage img;
    ASSERT_EQ(D3D_DecodeImage(png.data(), (u32)png.size(), &img), D3D_OK);
    ASSERT_EQ(img.format, (u32)D3DFMT_A8R8G8B8);
    const i32 w = (i32)img.width, h = (i32)img.height;
    FontRecord font = {};
    ASSERT_TRUE(TXT_ParseGlyphs(text.c_str(), u32(text.size()), f32(w), f32(h), 0, false, &font));
    const i32 below = (i32)std::ceil(h * 0.001953125f);
    std::string reaching;  // the glyphs that reach past the texture or into another's texels
    i32 count = 0;
    for (i32 i = 0; i < font.glyphCount; i++) {
      const Glyph& g = font.glyphs[i];
      const i32 x0 = (i32)std::lround(g.u * w), y0 = (i32)std::lround(g.v * h);
      const i32 x1 = (i32)std::lround((g.u + g.width) * w), y1 = (i32)std::lround((g.v + g.height) * h);
      bool clear = x0 >= 1 && y0 >= 1 && x1 + 1 <= w && y1 + below + 1 <= h;
      for (i32 y = y0 - 1; clear && y <= y1 + below; y++)
        for (i32 x = x0 - 1; clear && x <= x1; x++) {
          if (x >= x0 && x < x1 && y >= y0 && y < y1) continue;  // its own cell
          const u8* p = &img.bits[((size_t)y * w + x) * 4];
          clear = (p[0] | p[1] | p[2] | p[3]) == 0;
        }
      if (!clear && count++ < 10) reaching += " " + std::to_string(g.code);
    }
    EXPECT_EQ(count, 0) << "glyphs, the first:" << reaching;
    TXT_FreeFont(&font);
  }
}

// Subtractive prints read a glyph's colour and alpha-blended prints its alpha, so the baked
// faces carry their shapes in both. The full faces are pure white wherever a filtered
// sample can meet coverage (within one texel of it), so alpha-blended text draws as if the
// texture were white; the faces printed only subtractively carry the coverage itself.
TEST(BakedFonts, GlyphShapesAreInTheColourAsInTheAlpha) {
  const struct {
    const char* name;
    bool coverageIsColour;
  } faces[] = {{"GAME", false}, {"ARIAL", false}, {"STORY", true}, {"COUNTER", true}};
  for (const auto& face : faces) {
    SCOPED_TRACE(face.name);
    std::ifstream f(std::string(ZB_CONTENT_BUILD_DIR) + "/content/fonts/TEX_FONT_" + face.name + ".png",
                    std::ios::binary);
    std::vector<u8> png((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    D3dDecodedImage img;
    ASSERT_EQ(D3D_DecodeImage(png.data(), (u32)png.size(), &img), D3D_OK);
    ASSERT_EQ(img.format, (u32)D3DFMT_A8R8G8B8);
    const i32 w = (i32)img.width, h = (i32)img.height;
    auto at = [&](i32 x, i32 y) { return &img.bits[((size_t)y * w + x) * 4]; };  // B, G, R, A
    i32 wrong = 0, covered = 0, dark = 0;
    for (i32 y = 0; y < h; y++)
      for (i32 x = 0; x < w; x++) {
        const u8* p = at(x, y);
        if (p[0] != p[1] || p[1] != p[2]) wrong++;
        covered += p[3] != 0;
        dark += p[2] == 0;
        if (face.coverageIsColour) {
          wrong += p[2] != p[3];
          continue;
        }
        bool near = false;
        for (i32 dy = -1; dy <= 1; dy++)
          for (i32 dx = -1; dx <= 1; dx++)
            near |= x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h && at(x + dx, y + dy)[3] != 0;
        wrong += p[2] != (near ? 255 : 0);
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(covered, w * h / 50);
    EXPECT_GT(dark, w * h / 4);
  }
}

}  // namespace
