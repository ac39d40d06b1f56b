// What pages and widgets draw, read back from the recording device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/config.h"
#include "core/input.h"
#include "core/timing.h"
#include "graphics/batch.h"
#include "graphics/device.h"
#include "graphics/font.h"
#include "graphics/render.h"
#include "graphics/texture.h"
#include "platform/d3d/recording.h"
#include "platform/keys.h"
#include "support/fixture_font.h"
#include "support/test_images.h"
#include "ui/page.h"
#include "ui/page_draw.h"
#include "ui/tooltip.h"
#include "ui/widget.h"

namespace {

class PageRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_Display = {1, 800, 600, 0, 0};
        g_App.quit = 0;
        TEX_Reset();
        DEV_SetDeviceForTests(&dev);
        RND_ResetCache();
        PAG_ResetAll();
        std::memset(&g_Mouse, 0, sizeof g_Mouse);
        std::memset(&g_Keys, 0, sizeof g_Keys);  // no key left over from another test reaches an edit box
        std::memset(&g_widgets, 0, sizeof g_widgets);
        g_Time.frameSeconds = 0.02f;
        UI_ResetFrameState();
        dev.ClearLog();
    }
    void TearDown() override { DEV_SetDeviceForTests(nullptr); }

    void Page(const std::string& text) {
        PAG_Select(0);
        PAG_Current()->textCount = PAG_Current()->pictureCount = 0;
        PAG_Parse(text.data(), u32(text.size()));
    }
    // The quads drawn since the log was last cleared.
    std::vector<std::vector<ScreenVertex>> Quads() const {
        std::vector<std::vector<ScreenVertex>> out;
        for (const RecordedCall& c : dev.calls) {
            if (c.name != "DrawPrimitiveUP" || c.data.size() != 4 * sizeof(ScreenVertex)) continue;
            std::vector<ScreenVertex> v(4);
            std::memcpy(v.data(), c.data.data(), c.data.size());
            out.push_back(v);
        }
        return out;
    }
    // Frames with the pointer resting on a button that stages `text`; the log then holds
    // only the last frame's tooltip.
    void RestOnButton(const char16_t* text, const char* label, f32 x, f32 y, int frames) {
        for (int i = 0; i < frames; ++i) {
            UI_BeginFrame();
            TOOLTIP_Set(text);
            UI_TextButton(nullptr, 1, label, x, y, 0.2f, 0);
            dev.ClearLog();
            TOOLTIP_Draw();
        }
    }
    static u32 Alpha(const ScreenVertex& v) { return v.diffuse >> 24; }
    static u32 Red(const ScreenVertex& v) { return (v.diffuse >> 16) & 0xff; }

    RecordingDevice dev;
};

TEST_F(PageRenderTest, EmptyPageDrawsNothing) {
    Page("");
    UI_BeginFrame();
    EXPECT_EQ(PAG_Run(0), 0);
    EXPECT_EQ(dev.Count("DrawPrimitiveUP"), 0u);
}

TEST_F(PageRenderTest, PanelsDrawTheirPieces) {
    // A window panel: background, two edges, two sides and four corners; a plain panel:
    // border and inside. Both fade with the page.
    Page("PIC \"dialog\" 0.5 0.5 0.2 0.2\nPIC \"simple\" 0.5 0.5 0.2 0.2\n");
    UI_BeginFrame();
    PAG_SetAlpha(0.5f);
    PAG_DrawPictures(0);
    std::vector<std::vector<ScreenVertex>> q = Quads();
    ASSERT_EQ(q.size(), 11u);
    for (size_t i = 0; i < q.size(); ++i) EXPECT_EQ(Alpha(q[i][0]), 127u) << i;  // every piece fades
    // The plain panel's border is grown by 0.002 across: 0.298 x 800 = 238.4 pixels.
    EXPECT_NEAR(q[9][0].x, 238.4f, 0.01f);
    // The window's background art repeats at a fixed size on the screen, not stretched.
    EXPECT_NEAR(q[0][0].u, 0.3f * 3.5f, 1e-4f);
    EXPECT_NEAR(q[0][0].v, 0.3f * 2.625f, 1e-4f);
    EXPECT_NEAR(q[0][3].u, 0.7f * 3.5f, 1e-4f);
    // The edge art's outer side (v 0) faces out: the bottom edge is the top one turned
    // over, and the right side the left one.
    EXPECT_FLOAT_EQ(q[1][0].v, 0.0f);
    EXPECT_FLOAT_EQ(q[2][0].v, 0.5f);
    EXPECT_FLOAT_EQ(q[2][3].v, 0.0f);
    EXPECT_FLOAT_EQ(q[3][0].v, 0.0f);  // left side, its outer edge
    EXPECT_FLOAT_EQ(q[3][1].v, 0.5f);
    EXPECT_FLOAT_EQ(q[4][0].v, 0.5f);  // right side, its inner edge
    EXPECT_FLOAT_EQ(q[4][1].v, 0.0f);
    EXPECT_EQ(Red(q[9][0]), 76u);  // grey 0.3
    EXPECT_EQ(Red(q[10][0]), 0u);  // black inside
}

// A faded page fades a plain picture's alpha and a blended one's colour; a glowing button
// picture stays. Each picture is drawn in its own blend.
TEST_F(PageRenderTest, FadedPageFadesPlainPicturesButNotGlowingOnes) {
    // PIC "t" x y halfW halfH u0 v0 u1 v1 r g b blend angle layer effect spin buttonId
    Page("PIC \"TEX_FX_WHITE\" 0.2 0.5 0.1 0.1 0 0 1 1 1 1 1 -1 0 0 0 0 0\n"
         "PIC \"TEX_FX_WHITE\" 0.7 0.5 0.1 0.1 0 0 1 1 1 1 1 -1 0 0 0 0 3\n"
         "PIC \"TEX_FX_WHITE\" 0.2 0.8 0.1 0.1 0 0 1 1 1 1 1 2 0 0 0 0 0\n");
    g_Mouse.x = g_Mouse.y = 0.0f;
    UI_BeginFrame();
    PAG_SetAlpha(0.5f);
    PAG_Run(0);
    std::vector<std::vector<ScreenVertex>> q = Quads();
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(Alpha(q[0][0]), 127u);
    EXPECT_EQ(Alpha(q[1][0]), 255u);
    EXPECT_EQ(Red(q[1][0]), u32(255 * 0.7f));  // no glow: k = 0.7
    EXPECT_EQ(q[2][0].diffuse, 0xff7f7f7fu);
    // Each is drawn in its own blend: the plain ones alpha-blended, the third added.
    std::vector<u32> dest;
    u32 now = 0;
    for (const RecordedCall& c : dev.calls) {
        if (c.name == "SetRenderState" && c.a == D3DRS_DESTBLEND) now = c.b;
        if (c.name == "DrawPrimitiveUP") dest.push_back(now);
    }
    ASSERT_EQ(dest.size(), 3u);
    EXPECT_NE(dest[0], u32(D3DBLEND_ONE));
    EXPECT_EQ(dest[2], u32(D3DBLEND_ONE));
}

TEST_F(PageRenderTest, GlowBrightensAndGrowsTheButtonPicture) {
    Page("PIC \"TEX_FX_WHITE\" 0.5 0.5 0.1 0.1 0 0 1 1 1 0.5 0.25 -1 0 0 0 0 3\n");
    g_Mouse.x = g_Mouse.y = 0.5f;
    const f32 savedClock = g_Time.gameClock;
    g_Time.gameClock = 0.0f;  // the wobble at its widest
    for (int i = 0; i < 100; ++i) {
        dev.ClearLog();
        UI_BeginFrame();
        PAG_Run(0);
    }
    f32 glow = PAG_Slot(0)->pictures[0].glow;
    EXPECT_NEAR(glow, 0.4f, 0.01f);
    std::vector<std::vector<ScreenVertex>> q = Quads();
    ASSERT_EQ(q.size(), 1u);
    const f32 k = 0.7f + 0.5f * glow;  // each of the picture's own colours brightened
    EXPECT_EQ(Red(q[0][0]), u32(255 * k));
    EXPECT_EQ((q[0][0].diffuse >> 8) & 0xff, u32(255 * 0.5f * k));
    EXPECT_EQ(q[0][0].diffuse & 0xff, u32(255 * 0.25f * k));
    // Scaled by 1 + 0.3 x glow about the centre (and turned a little).
    f32 dx = q[0][3].x - q[0][0].x, dy = q[0][3].y - q[0][0].y;
    f32 diagonal = std::sqrt(dx * dx + dy * dy);
    f32 plain = std::sqrt(160.0f * 160.0f + 120.0f * 120.0f);
    EXPECT_NEAR(diagonal / plain, 1.0f + 0.3f * glow, 0.01f);
    EXPECT_NEAR(std::atan2(q[0][1].y - q[0][0].y, q[0][1].x - q[0][0].x), 0.2f * glow, 1e-3f);
    g_Time.gameClock = savedClock;
}

// A page's check box takes its size from the item's width scale.
TEST_F(PageRenderTest, PageCheckBoxIsSizedByItsItemsWidthScale) {
    for (f32 size : {0.5f, 1.0f}) {
        // TXT "text" x y halfW halfH angle r g b mode sizeX sizeY align buttonId font
        Page("TXT \"\" 0.5 0.5 0.03 0.035 0 1 1 1 0 " + std::to_string(size) + " 2 67 -3 0\n");
        dev.ClearLog();
        UI_BeginFrame();
        PAG_Run(0);
        std::vector<std::vector<ScreenVertex>> q = Quads();
        ASSERT_EQ(q.size(), 1u) << size;
        EXPECT_NEAR(q[0][1].x - q[0][0].x, 2.0f * 0.085f * size * 800.0f, 0.1f) << size;
    }
}

TEST_F(PageRenderTest, CheckBoxShowsItsTickInTheLowerQuarter) {
    i32 on = 1;
    UI_BeginFrame();
    UI_CheckBox(&on, 0.5f, 0.5f, 1.0f);
    on = 0;
    UI_CheckBox(&on, 0.5f, 0.5f, 1.0f);
    std::vector<std::vector<ScreenVertex>> q = Quads();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_FLOAT_EQ(q[0][0].v, 0.5f);
    EXPECT_FLOAT_EQ(q[1][0].v, 0.0f);
}

TEST_F(PageRenderTest, ButtonBarRowFollowsHoverAndPress) {
    auto barV = [&](f32 mx, bool left) {
        g_Mouse.x = mx;
        g_Mouse.y = 0.5f;
        g_Mouse.leftPressed = left && !g_Mouse.leftDown;
        g_Mouse.leftDown = left;
        dev.ClearLog();
        UI_BeginFrame();
        UI_TextButton(nullptr, 1, "", 0.5f, 0.5f, 0.2f, 0);
        return Quads().at(0)[0].v;
    };
    EXPECT_FLOAT_EQ(barV(0.0f, false), 0.0f);
    EXPECT_FLOAT_EQ(barV(0.5f, false), 0.33203125f);
    EXPECT_FLOAT_EQ(barV(0.5f, true), 0.6640625f);
    // A chosen radio button keeps the pressed row without the pointer; the others do not.
    i32 choice = 1;
    g_Mouse = {};
    dev.ClearLog();
    UI_BeginFrame();
    UI_TextButton(&choice, 1, "", 0.5f, 0.5f, 0.2f, 0);
    UI_TextButton(&choice, 2, "", 0.5f, 0.8f, 0.2f, 0);
    EXPECT_FLOAT_EQ(Quads().at(0)[0].v, 0.6640625f);
    EXPECT_FLOAT_EQ(Quads().at(3)[0].v, 0.0f);
}

TEST_F(PageRenderTest, PasswordIsMaskedAtEveryLength) {
    FontRecord* font = TEST_UseFixtureFont();
    ASSERT_NE(font, nullptr);
    for (size_t length : {size_t(5), size_t(130), size_t(199)}) {
        std::u16string text(length, u'a');
        std::vector<char16_t> buffer(text.begin(), text.end());
        buffer.push_back(0);
        dev.ClearLog();
        UI_BeginFrame();
        UI_EditBox(buffer.data(), 512, 0.5f, 0.5f, 0.45f, 0.02f, 1.0f, 'l', 1, 0, 0, 0);
        std::vector<std::vector<ScreenVertex>> q = Quads();
        ASSERT_EQ(q.size(), length) << length;
        for (const auto& glyph : q) EXPECT_FLOAT_EQ(glyph[0].u, 0.3f) << length;
        EXPECT_EQ(std::u16string(buffer.data()), text);
    }
    TXT_FreeFont(font);
}

// A text button's label: grey at rest and while hovered, darker while pressed, and in
// the chosen colour on the selected button of a group while the mouse is elsewhere.
TEST_F(PageRenderTest, TextButtonLabelColourFollowsItsState) {
    FontRecord* font = TEST_UseFixtureFont();
    ASSERT_NE(font, nullptr);
    struct Case {
        const char* what;
        i32 choice;  // the group's variable; the button's value is 1
        f32 mouseX;
        bool held;
        u32 rgb;
    } cases[] = {
        {"at rest", 2, 0.0f, false, 0x7f7f7f},  {"hovered", 2, 0.5f, false, 0x7f7f7f},
        {"pressed", 2, 0.5f, true, 0x666666},   {"selected", 1, 0.0f, false, 0x7f664c},
        {"selected and hovered", 1, 0.5f, false, 0x7f7f7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(&g_widgets, 0, sizeof g_widgets);
        UI_ResetFrameState();
        g_Mouse.x = c.mouseX;
        g_Mouse.y = 0.5f;
        g_Mouse.leftDown = c.held;
        g_Mouse.leftPressed = 0;
        i32 choice = c.choice;
        dev.ClearLog();
        UI_BeginFrame();
        UI_TextButton(&choice, 1, "a", 0.5f, 0.5f, 0.2f, 0);
        std::vector<std::vector<ScreenVertex>> q = Quads();
        ASSERT_FALSE(q.empty());
        EXPECT_FLOAT_EQ(q.back()[0].u, 0.1f);  // the label's glyph, drawn over the bar
        const u32 label = q.back()[0].diffuse & 0xffffff;
        EXPECT_EQ(label, c.rgb) << std::hex << label;
    }
    std::memset(&g_Mouse, 0, sizeof g_Mouse);
    TXT_FreeFont(font);
}

TEST_F(PageRenderTest, SliderFillFollowsTheBarsCapsUpToTheValue) {
    // The bar is three pieces (a cap of the bar's height at each end, a stretched middle);
    // the fill art is laid out the same way, so each fill quad must lie in one bar piece and
    // start at that piece's texture column, and the fill ends at the value.
    struct Case {
        f32 value;
    } cases[] = {{0.05f}, {0.5f}, {0.97f}, {1.0f}};
    for (const Case& c : cases) {
        dev.ClearLog();
        UI_BeginFrame();
        f32 value = c.value;
        UI_Slider(&value, "", 0.5f, 0.5f, 0.15f, 0);
        std::vector<std::vector<ScreenVertex>> q = Quads();
        ASSERT_GE(q.size(), 4u) << c.value;
        const f32 left = q[0][0].x, right = q[2][3].x;
        f32 end = left;
        for (size_t i = 3; i < q.size(); ++i) {
            const std::vector<ScreenVertex>& f = q[i];
            bool inPiece = false;
            for (size_t b = 0; b < 3; ++b) {
                const std::vector<ScreenVertex>& bar = q[b];
                if (std::fabs(f[0].x - bar[0].x) > 0.01f || f[3].x > bar[3].x + 0.01f) continue;
                inPiece = true;
                EXPECT_NEAR(f[0].u, bar[0].u, 1e-4f) << c.value << " piece " << b;
                const f32 part = (f[3].x - bar[0].x) / (bar[3].x - bar[0].x);
                EXPECT_NEAR(f[3].u, bar[0].u + part * (bar[3].u - bar[0].u), 1e-4f) << c.value << " piece " << b;
                EXPECT_NEAR(f[0].y, bar[0].y, 0.01f);
                EXPECT_NEAR(f[3].y, bar[3].y, 0.01f);
            }
            EXPECT_TRUE(inPiece) << c.value << " fill quad " << i << " spans bar pieces";
            end = std::max(end, f[3].x);
        }
        EXPECT_NEAR(end, left + (right - left) * c.value, 0.01f) << c.value;
    }
}

// On a page, only an edit box of mode 1 masks its text; mode 2 is the player's name
// as it is typed on the profile page.
TEST_F(PageRenderTest, OnlyAPasswordBoxOnAPageIsMasked) {
    FontRecord* font = TEST_UseFixtureFont();
    ASSERT_NE(font, nullptr);
    for (i32 mode : {0, 1, 2}) {
        Page("TXT \"aaa\" 0.5 0.5 0.3 0.05 0 1 1 1 " + std::to_string(mode) + " 0.02 1 108 -2 0\n");
        dev.ClearLog();
        UI_BeginFrame();
        PAG_Run(0);
        size_t letters = 0, dashes = 0;
        for (const auto& q : Quads()) {
            letters += std::fabs(q[0].u - 0.1f) < 1e-4f;
            dashes += std::fabs(q[0].u - 0.3f) < 1e-4f;
        }
        EXPECT_EQ(letters, mode == 1 ? 0u : 3u) << "mode " << mode;
        EXPECT_EQ(dashes, mode == 1 ? 3u : 0u) << "mode " << mode;
    }
    TXT_FreeFont(font);
}

// The tooltip stays unseen until the mouse has rested 0.8 s over its widget, then fades in.
TEST_F(PageRenderTest, TooltipIsDrawnOnlyAfterTheMouseRests) {
    FontRecord* font = TEST_UseFixtureFont();
    ASSERT_NE(font, nullptr);
    g_Mouse.x = g_Mouse.y = 0.5f;
    auto rest = [&](int frames) {
        RestOnButton(u"aaa", "a", 0.5f, 0.5f, frames);
        return dev.Count("DrawPrimitiveUP");
    };
    auto alpha = [&] {
        u32 a = 0;
        for (const auto& q : Quads()) a = std::max(a, Alpha(q[0]));
        return a;
    };
    EXPECT_EQ(rest(35), 0u);  // 0.7 s
    EXPECT_GT(rest(10), 0u);  // 0.9 s: fading in
    EXPECT_GT(alpha(), 50u);
    EXPECT_LT(alpha(), 200u);
    EXPECT_GT(rest(10), 0u);  // past 1 s: all there
    EXPECT_GT(alpha(), 250u);
    TXT_FreeFont(font);
}

// An arrow shows its lit picture under the pointer, and a mirrored one points left.
TEST_F(PageRenderTest, ArrowLightsUnderThePointerAndMirrorsToPointLeft) {
    std::vector<u8> off = TEST_Bmp24(2, 2, 90, 90, 90), on = TEST_Bmp24(2, 2, 255, 255, 255);
    ASSERT_EQ(TEX_CreateFromMemory(6, off.data(), u32(off.size())), 6);
    ASSERT_EQ(TEX_CreateFromMemory(5, on.data(), u32(on.size())), 5);
    struct {
        f32 mouseX;
        u8 mirror;
        i32 texture;
        f32 u0;
    } cases[] = {{0.5f, 0, 5, 0.01f}, {0.1f, 0, 6, 0.01f}, {0.5f, 1, 5, 0.99f}, {0.1f, 1, 6, 0.99f}};
    for (const auto& c : cases) {
        g_Mouse.x = c.mouseX;
        g_Mouse.y = 0.5f;
        dev.ClearLog();
        UI_BeginFrame();
        UI_ImageButton(nullptr, 1, 6, 5, 0.5f, 0.5f, 0.06f, -1.0f, 0, c.mirror, 0);
        std::vector<std::vector<ScreenVertex>> q = Quads();
        ASSERT_EQ(q.size(), 1u);
        EXPECT_EQ(dev.textures[0], TEX_GetTexture(c.texture)) << c.mouseX << " mirror " << int(c.mirror);
        EXPECT_NEAR(q[0][0].u, c.u0, 1e-4f) << c.mouseX << " mirror " << int(c.mirror);
    }
}

// A tooltip stands below and right of the pointer; near the right or the bottom edge it
// is moved to stay on the screen.
TEST_F(PageRenderTest, TooltipStandsBesideThePointerAndOnTheScreen) {
    FontRecord* font = TEST_UseFixtureFont();
    ASSERT_NE(font, nullptr);
    for (const auto& at : {std::pair<f32, f32>{0.5f, 0.5f}, std::pair<f32, f32>{0.97f, 0.5f},
                           std::pair<f32, f32>{0.5f, 0.97f}}) {
        g_Mouse.x = at.first;
        g_Mouse.y = at.second;
        UI_ResetFrameState();
        RestOnButton(u"aaaaaaaa", "a", at.first, at.second, 60);
        std::vector<std::vector<ScreenVertex>> q = Quads();
        ASSERT_FALSE(q.empty());
        for (const auto& glyph : q)
            for (const ScreenVertex& v : glyph) {
                EXPECT_LE(v.x, 0.99f * 800.0f + 0.5f) << at.first << ", " << at.second;
                EXPECT_LE(v.y, 0.99f * 600.0f + 0.5f) << at.first << ", " << at.second;
                if (at.first == 0.5f && at.second == 0.5f) {
                    EXPECT_GT(v.x, 400.0f);
                    EXPECT_GT(v.y, 300.0f + 0.04f * 600.0f);  // clear of the pointer's arrow
                }
            }
    }
    TXT_FreeFont(font);
}

// The caret shows in the first half of its blink and not in the second: a thin grey bar in
// a black outline.
TEST_F(PageRenderTest, CaretBlinks) {
    char16_t text[16] = u"";
    auto quads = [&](f32 blink) {
        dev.ClearLog();
        UI_BeginFrame();
        g_widgets.caretBlink = blink;
        UI_EditBox(text, 16, 0.5f, 0.5f, 0.2f, 1.0f, 1.0f, 'l', 0, 0, 0, 0);
        return Quads().size();
    };
    EXPECT_EQ(quads(0.1f), 0u);
    ASSERT_EQ(quads(0.3f), 2u);
    const std::vector<std::vector<ScreenVertex>> q = Quads();
    EXPECT_EQ(q[0][0].diffuse, 0xcc000000u);  // outline
    EXPECT_EQ(q[1][0].diffuse, 0xcc7f7f7fu);  // bar
    EXPECT_NEAR(q[0][1].x - q[0][0].x, 0.008f * 800.0f, 0.1f);
    EXPECT_NEAR(q[1][1].x - q[1][0].x, 0.004f * 800.0f, 0.1f);
}

// Arrow items of modes 1 to 4 point left, right, up and down: the art points right, so
// its tip is the texture's right edge (u 0.99). Away from the pointer they show the unlit art.
TEST_F(PageRenderTest, ArrowModesPointTheirWays) {
    std::vector<u8> off = TEST_Bmp24(2, 2, 90, 90, 90), on = TEST_Bmp24(2, 2, 255, 255, 255);
    const i32 unlit = TEX_Load("TEX_ARROWOFF", off.data(), u32(off.size()));
    ASSERT_NE(unlit, 0);
    ASSERT_NE(TEX_Load("TEX_ARROWON", on.data(), u32(on.size())), 0);
    // TXT "text" x y halfW halfH angle r g b mode sizeX sizeY align buttonId font
    for (i32 mode = 1; mode <= 4; ++mode) {
        Page("TXT \"\" 0.5 0.5 0.02 0.03 0 1 1 1 " + std::to_string(mode) + " 0.15 0.15 67 7 0\n");
        g_Mouse.x = g_Mouse.y = 0.0f;
        dev.ClearLog();
        UI_BeginFrame();
        PAG_Run(0);
        std::vector<std::vector<ScreenVertex>> q = Quads();
        ASSERT_EQ(q.size(), 1u) << mode;
        EXPECT_EQ(dev.textures[0], TEX_GetTexture(unlit)) << mode;
        f32 tipX = 0.0f, tipY = 0.0f, tailX = 0.0f, tailY = 0.0f;
        for (const ScreenVertex& v : q[0]) {
            (v.u > 0.5f ? tipX : tailX) += v.x;
            (v.u > 0.5f ? tipY : tailY) += v.y;
        }
        const f32 dx = tipX - tailX, dy = tipY - tailY;
        const char* way = std::fabs(dx) > std::fabs(dy) ? (dx > 0 ? "right" : "left") : (dy > 0 ? "down" : "up");
        const char* expected[] = {"", "left", "right", "up", "down"};
        EXPECT_STREQ(way, expected[mode]) << "mode " << mode;
        // The whole arrow picture is shown, top to bottom.
        f32 vMin = 1.0f, vMax = 0.0f;
        for (const ScreenVertex& v : q[0]) vMin = std::min(vMin, v.v), vMax = std::max(vMax, v.v);
        EXPECT_NEAR(vMin, 0.01f, 1e-4f) << mode;
        EXPECT_NEAR(vMax, 0.99f, 1e-4f) << mode;
    }
}

// A page's widgets fade with the page and lean with their item: a button's bar, an arrow.
TEST_F(PageRenderTest, PageWidgetsFadeAndLeanWithTheirItems) {
    for (f32 angle : {0.0f, 0.3f}) {
        Page("TXT \"\" 0.5 0.5 0.1 0.05 " + std::to_string(angle) + " 1 1 1 0 1 1 67 4 0\n" +
             "TXT \"\" 0.5 0.8 0.02 0.03 " + std::to_string(angle) + " 1 1 1 2 0.06 0.06 67 7 0\n");
        g_Mouse.x = g_Mouse.y = 0.0f;
        dev.ClearLog();
        UI_BeginFrame();
        PAG_SetAlpha(0.5f);
        PAG_Run(0);
        std::vector<std::vector<ScreenVertex>> q = Quads();
        ASSERT_GE(q.size(), 3u);
        EXPECT_EQ(Alpha(q[0][0]), 127u) << angle;  // the bar's first piece
        auto level = [](const std::vector<ScreenVertex>& v) {
            return std::fabs(v[0].y - v[1].y) < 1e-3f && std::fabs(v[0].y - v[3].y) > 1e-3f;
        };
        EXPECT_EQ(level(q[1]), angle == 0.0f) << angle;
        EXPECT_EQ(level(q.back()), angle == 0.0f) << "arrow " << angle;
    }
}

// A label is printed in its item's font; an inactive button's label is dimmed.
TEST_F(PageRenderTest, LabelsTakeTheirFontAndInactiveLabelsAreDimmed) {
    // The second face: 'a' at u 0.5.
    const char other[] =
        "32, 0, 0, 0, 0, 10, 0, 90, 90\n63, 10, 10, 0, 5, 10, 0, 0, 0\n97, 10, 10, 0, 5, 10, 0, 50, 0\n"
        "0, 0, 0, 0, 0, 0, 0, 0, -1\n";
    FontRecord* game = TEST_UseFixtureFont();
    FontRecord* second = TEST_UseFixtureFont(2, other);
    ASSERT_NE(game, nullptr);
    ASSERT_NE(second, nullptr);
    auto letters = [&](f32 u) {
        std::vector<u32> alphas;
        for (const auto& q : Quads())
            if (std::fabs(q[0].u - u) < 1e-4f) alphas.push_back(Alpha(q[0]));
        return alphas;
    };
    for (i32 font : {0, 2}) {
        Page("TXT \"a\" 0.5 0.5 0.1 0.05 0 1 1 1 0 0.02 1 67 0 " + std::to_string(font) + "\n");
        dev.ClearLog();
        UI_BeginFrame();
        PAG_Run(0);
        EXPECT_EQ(letters(font == 0 ? 0.1f : 0.5f).size(), 1u) << "font " << font;
    }
    TXT_SetFont(0);
    for (u8 inactive : {0, 1}) {
        dev.ClearLog();
        UI_BeginFrame();
        UI_SetInactive(inactive, 0);
        UI_TextButton(nullptr, 1, "a", 0.5f, 0.5f, 0.2f, 0);
        UI_SetInactive(0, 0);
        const std::vector<u32> a = letters(0.1f);
        ASSERT_EQ(a.size(), 1u);
        EXPECT_EQ(a[0], inactive ? 127u : 255u);
    }
    TXT_FreeFont(game);
    TXT_FreeFont(second);
}

// Widgets fade with the page: the slider's fill and the check box darken, an arrow grows
// transparent; an inactive button's bar and an inactive arrow are greyed.
TEST_F(PageRenderTest, WidgetsFadeWithThePageAndGreyWhenInactive) {
    for (f32 alpha : {1.0f, 0.5f}) {
        SCOPED_TRACE(alpha);
        g_Mouse.x = g_Mouse.y = 0.0f;
        dev.ClearLog();
        UI_BeginFrame();
        UI_SetAlpha(alpha);
        f32 value = 1.0f;
        UI_Slider(&value, "", 0.5f, 0.5f, 0.15f, 0);
        std::vector<std::vector<ScreenVertex>> q = Quads();
        ASSERT_GE(q.size(), 4u);
        EXPECT_EQ(Red(q[3][0]), u32(255 * 0.5f * alpha));  // the first piece of the fill
        i32 on = 1;
        dev.ClearLog();
        UI_CheckBox(&on, 0.5f, 0.5f, 1.0f);
        ASSERT_EQ(Quads().size(), 1u);
        EXPECT_EQ(Red(Quads()[0][0]), u32(255 * 0.5f * alpha));
        dev.ClearLog();
        UI_ImageButton(nullptr, 1, 6, 5, 0.5f, 0.5f, 0.06f, -1.0f, 0, 0, 0);
        ASSERT_EQ(Quads().size(), 1u);
        EXPECT_EQ(Alpha(Quads()[0][0]), u32(255 * alpha));
        UI_SetAlpha(1.0f);
    }
    for (u8 inactive : {0, 1}) {
        dev.ClearLog();
        UI_BeginFrame();
        UI_SetInactive(inactive, 0);
        UI_TextButton(nullptr, 1, "", 0.5f, 0.5f, 0.2f, 0);
        UI_SetInactive(inactive, 0);
        UI_ImageButton(nullptr, 2, 6, 5, 0.5f, 0.8f, 0.06f, -1.0f, 0, 0, 0);
        UI_SetInactive(0, 0);
        EXPECT_EQ(Red(Quads().at(0)[0]), u32(255 * (inactive ? 0.35f : 0.5f))) << int(inactive);
        EXPECT_EQ(Red(Quads().at(3)[0]), u32(255 * (inactive ? 0.3f : 0.5f))) << int(inactive);
    }
}

// The caret stands at the cursor, which Home takes to the start of the text, as high as
// most of a line.
TEST_F(PageRenderTest, CaretStandsAtTheCursor) {
    FontRecord* font = TEST_UseFixtureFont();
    ASSERT_NE(font, nullptr);
    char16_t text[16] = u"aaa";
    auto caret = [&](bool home) {
        dev.ClearLog();
        UI_BeginFrame();
        g_widgets.caretBlink = 0.3f;
        g_Keys.pressed[VK_HOME] = home;
        g_Keys.lastKey = home ? VK_HOME : 0;
        UI_EditBox(text, 16, 0.5f, 0.5f, 0.2f, 0.02f, 1.0f, 'l', 0, 0, 0, 0);
        g_Keys.pressed[VK_HOME] = 0;
        g_Keys.lastKey = 0;
        for (const auto& q : Quads())
            if (q[0].u == 0.0f) return q;  // the caret's plain quad; glyphs start at u 0.1
        return std::vector<ScreenVertex>(4, ScreenVertex{});
    };
    const std::vector<ScreenVertex> atEnd = caret(false);
    caret(true);  // drawn before the key moves the cursor
    const f32 end = atEnd[0].x, start = caret(false)[0].x;
    ASSERT_GT(end, 0.0f);
    ASSERT_GT(start, 0.0f);
    EXPECT_LT(start, end - 1.0f);
    // It stands four fifths of a line high.
    f32 line = 0.0f;
    TXT_Measure(u"PpQq", 0.02f, 1.0f, nullptr, &line, nullptr);
    ASSERT_GT(line, 0.0f);
    EXPECT_NEAR(atEnd[2].y - atEnd[0].y, 0.8f * line * 600.0f, 0.5f);
    TXT_FreeFont(font);
}

// A pressed button's label darkens; a label, a button's too, leans with its item.
TEST_F(PageRenderTest, LabelsDarkenWhilePressedAndLeanWithTheirItems) {
    FontRecord* font = TEST_UseFixtureFont();
    ASSERT_NE(font, nullptr);
    auto glyph = [&]() {
        for (const auto& q : Quads())
            if (std::fabs(q[0].u - 0.1f) < 1e-4f) return q;
        return std::vector<ScreenVertex>();
    };
    for (bool left : {false, true}) {
        g_Mouse.x = g_Mouse.y = 0.5f;
        g_Mouse.leftPressed = g_Mouse.leftDown = left;
        dev.ClearLog();
        UI_BeginFrame();
        UI_TextButton(nullptr, 1, "a", 0.5f, 0.5f, 0.2f, 0);
        ASSERT_EQ(glyph().size(), 4u);
        EXPECT_EQ(Red(glyph()[0]), u32(255 * (left ? 0.4f : 0.5f))) << left;
    }
    g_Mouse = {};
    for (i32 buttonId : {0, 4})
        for (f32 angle : {0.0f, 0.3f}) {
            Page("TXT \"a\" 0.5 0.5 0.1 0.05 " + std::to_string(angle) + " 1 1 1 0 0.02 1 67 " +
                 std::to_string(buttonId) + " 0\n");
            dev.ClearLog();
            UI_BeginFrame();
            PAG_Run(0);
            const std::vector<ScreenVertex> g = glyph();
            ASSERT_EQ(g.size(), 4u) << buttonId;
            EXPECT_EQ(std::fabs(g[0].y - g[1].y) < 1e-3f, angle == 0.0f) << "item " << buttonId << " angle " << angle;
        }
    TXT_FreeFont(font);
}

// A slider's arrows point away from the bar: the left one is the mirrored picture.
TEST_F(PageRenderTest, SliderArrowsPointAwayFromTheBar) {
    g_Mouse.x = g_Mouse.y = 0.0f;
    dev.ClearLog();
    UI_BeginFrame();
    f32 value = 0.5f;
    UI_Slider(&value, "", 0.5f, 0.5f, 0.15f, 1);
    std::vector<std::vector<ScreenVertex>> arrows;
    for (const auto& q : Quads())
        if (std::fabs(q[0].v - 0.01f) < 1e-4f) arrows.push_back(q);  // image buttons keep a texel's margin
    ASSERT_EQ(arrows.size(), 2u);
    if (arrows[0][0].x > arrows[1][0].x) std::swap(arrows[0], arrows[1]);
    EXPECT_NEAR(arrows[0][0].u, 0.99f, 1e-4f);  // left
    EXPECT_NEAR(arrows[1][0].u, 0.01f, 1e-4f);  // right
}

// A name box centres its text as its item says; a picture shows the part of its texture
// that its item names.
TEST_F(PageRenderTest, NameBoxCentresItsTextAndPicturesShowTheirPart) {
    FontRecord* font = TEST_UseFixtureFont();
    ASSERT_NE(font, nullptr);
    char16_t text[16] = u"aaa";
    dev.ClearLog();
    UI_BeginFrame();
    UI_EditBox(text, 16, 0.5f, 0.5f, 0.3f, 0.02f, 1.0f, 'c', 0, 0, 0, 0);
    f32 sum = 0.0f;
    int n = 0;
    for (const auto& q : Quads())
        if (std::fabs(q[0].u - 0.1f) < 1e-4f) sum += (q[0].x + q[2].x) * 0.5f, ++n;
    ASSERT_EQ(n, 3);
    EXPECT_NEAR(sum / n, 400.0f, 8.0f);
    TXT_FreeFont(font);
    // PIC "t" x y halfW halfH u0 v0 u1 v1 r g b blend angle layer effect spin buttonId
    Page("PIC \"TEX_FX_WHITE\" 0.2 0.5 0.1 0.1 0.5 0 1 0.5 1 1 1 -1 0 0 0 0 0\n");
    dev.ClearLog();
    UI_BeginFrame();
    PAG_Run(0);
    std::vector<std::vector<ScreenVertex>> q = Quads();
    ASSERT_EQ(q.size(), 1u);
    f32 u0 = 1.0f, u1 = 0.0f, v0 = 1.0f, v1 = 0.0f;
    for (const ScreenVertex& v : q[0]) {
        u0 = std::min(u0, v.u), u1 = std::max(u1, v.u), v0 = std::min(v0, v.v), v1 = std::max(v1, v.v);
    }
    EXPECT_FLOAT_EQ(u0, 0.5f);
    EXPECT_FLOAT_EQ(u1, 1.0f);
    EXPECT_FLOAT_EQ(v0, 0.0f);
    EXPECT_FLOAT_EQ(v1, 0.5f);
}

// A page label is printed in its item's colour and alpha and fades with the page; a blended
// label's colour fades too, and so does an edit box's.
TEST_F(PageRenderTest, LabelsTakeTheirItemsColour) {
    FontRecord* font = TEST_UseFixtureFont();
    ASSERT_NE(font, nullptr);
    struct Case {
        i32 buttonId, blend;
        f32 alpha;  // the item's own
        u32 argb;
    } cases[] = {{0, -1, 1.0f, 0x7fff7f3f},
                 {0, 2, 1.0f, 0x7f7f3f1f},
                 {PAG_ROLE_EDITBOX, -1, 1.0f, 0x7f7f3f1f},
                 {0, -1, 0.5f, 0x3fff7f3f}};
    for (const Case& c : cases) {
        // TXT "text" x y halfW halfH angle r g b mode sizeX sizeY align buttonId font
        Page("TXT \"a\" 0.5 0.5 0.1 0.05 0 1 0.5 0.25 0 0.02 1 67 " + std::to_string(c.buttonId) +
             " 0\nBLE " + std::to_string(c.blend) + "\nALP " + std::to_string(c.alpha) + "\n");
        dev.ClearLog();
        UI_BeginFrame();
        PAG_SetAlpha(0.5f);
        PAG_Run(0);
        std::vector<std::vector<ScreenVertex>> q = Quads();
        ASSERT_EQ(q.size(), 1u) << c.buttonId << " blend " << c.blend;
        EXPECT_EQ(q[0][0].diffuse, c.argb) << std::hex << q[0][0].diffuse << std::dec << " item " << c.buttonId
                                           << " blend " << c.blend;
    }
    TXT_FreeFont(font);
}

// A spinning picture turns at its speed on the page clock; a still one keeps its angle.
TEST_F(PageRenderTest, SpinningPicturesTurnWithThePageClock) {
    // PIC "t" x y halfW halfH u0 v0 u1 v1 r g b blend angle layer effect spin buttonId
    Page("PIC \"TEX_FX_WHITE\" 0.3 0.5 0.1 0.1 0 0 1 1 1 1 1 -1 0.2 0 1 2 0\n"
         "PIC \"TEX_FX_WHITE\" 0.7 0.5 0.1 0.1 0 0 1 1 1 1 1 -1 0.2 0 0 2 0\n");
    auto turns = [&] {
        dev.ClearLog();
        UI_BeginFrame();
        PAG_Run(0);
        std::vector<f32> out;
        for (const auto& q : Quads()) out.push_back(std::atan2(q[1].y - q[0].y, q[1].x - q[0].x));
        return out;
    };
    const std::vector<f32> before = turns();
    for (int i = 0; i < 10; ++i) PAG_AdvanceClock();  // 0.2 s
    const std::vector<f32> after = turns();
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_NEAR(before[0], 0.2f, 1e-3f);
    EXPECT_NEAR(before[1], 0.2f, 1e-3f);
    EXPECT_NEAR(after[0] - before[0], 0.4f, 1e-3f);
    EXPECT_NEAR(after[1], before[1], 1e-5f);
}

// A tooltip of two lines centres the shorter under the longer.
TEST_F(PageRenderTest, TooltipCentresItsLines) {
    FontRecord* font = TEST_UseFixtureFont();
    ASSERT_NE(font, nullptr);
    g_Mouse.x = g_Mouse.y = 0.3f;
    RestOnButton(u"aaaa~~a", "", 0.3f, 0.3f, 60);
    std::vector<f32> top, bottom;  // the glyphs' centres on each line
    f32 firstY = -1.0f;
    for (const auto& q : Quads()) {
        if (std::fabs(q[0].u - 0.1f) > 1e-4f) continue;
        if (firstY < 0.0f) firstY = q[0].y;
        (std::fabs(q[0].y - firstY) < 1e-3f ? top : bottom).push_back((q[0].x + q[1].x) * 0.5f);
    }
    ASSERT_EQ(top.size(), 4u);
    ASSERT_EQ(bottom.size(), 1u);
    EXPECT_NEAR(bottom[0], (top.front() + top.back()) * 0.5f, 0.5f);
    TXT_FreeFont(font);
}

// A label stands centred on its point, in grey.
TEST_F(PageRenderTest, LabelIsCentredOnItsPoint) {
    FontRecord* font = TEST_UseFixtureFont();
    ASSERT_NE(font, nullptr);
    const f32 x = 0.3f;
    UI_BeginFrame();
    UI_Label("a", x, 0.5f);
    std::vector<std::vector<ScreenVertex>> q = Quads();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_NEAR((q[0][0].x + q[0][1].x) * 0.5f, x * 800.0f, 0.5f);
    EXPECT_EQ(q[0][0].diffuse & 0xffffff, 0x7f7f7fu);  // grey
    TXT_FreeFont(font);
}

// A tooltip's frame casts a faint shadow below and right of it.
TEST_F(PageRenderTest, TooltipFrameCastsAFaintShadow) {
    FontRecord* font = TEST_UseFixtureFont();
    ASSERT_NE(font, nullptr);
    UI_InstallTextHooks();
    g_Mouse.x = g_Mouse.y = 0.3f;
    RestOnButton(u"a", "", 0.3f, 0.3f, 60);
    TXT_SetHooks(TextHooks{});
    std::vector<std::vector<ScreenVertex>> frame;  // plain quads: the glyph starts at u 0.1
    for (const auto& q : Quads())
        if (q[0].u == 0.0f) frame.push_back(q);
    ASSERT_EQ(frame.size(), 3u);
    const std::vector<ScreenVertex>& shadow = frame[0];
    const std::vector<ScreenVertex>& border = frame[1];
    EXPECT_GT(Alpha(border[0]), 250u);  // shown in full
    EXPECT_NEAR(f32(Alpha(shadow[0])), 0.25f * f32(Alpha(border[0])), 1.0f);
    EXPECT_EQ(Red(shadow[0]), 0u);
    EXPECT_GT(shadow[0].x, border[0].x);
    EXPECT_GT(shadow[0].y, border[0].y);
    // The frame hugs its text, with a margin of 0.005 each side
    std::vector<ScreenVertex> glyph;
    for (const auto& q : Quads())
        if (std::fabs(q[0].u - 0.1f) < 1e-4f) glyph = q;
    ASSERT_EQ(glyph.size(), 4u);
    const std::vector<ScreenVertex>& inside = frame[2];
    EXPECT_NEAR(glyph[0].x - inside[0].x, 0.005f * 800.0f, 0.5f);
    EXPECT_NEAR(inside[1].x - glyph[1].x, 0.005f * 800.0f, 0.5f);
    EXPECT_NEAR(glyph[0].y - inside[0].y, 0.0066667f * 600.0f, 0.5f);  // and 0.0067 above and below
    EXPECT_NEAR(inside[2].y - glyph[2].y, 0.0066667f * 600.0f, 0.5f);
    TXT_FreeFont(font);
}

// A label moves as its item's effect says; a plain one stands still and level.
TEST_F(PageRenderTest, LabelsShowTheirItemsEffect) {
    FontRecord* font = TEST_UseFixtureFont();
    ASSERT_NE(font, nullptr);
    const f32 savedClock = g_Time.realClock;
    g_Time.realClock = 0.0f;  // the wobble at its widest
    std::vector<ScreenVertex> plain;
    for (i32 mode : {TXT_EFFECT_NONE, TXT_EFFECT_WOBBLE}) {
        Page("TXT \"a\" 0.5 0.5 0.1 0.05 0 1 1 1 " + std::to_string(mode) + " 0.2 1 67 0 0\n");
        dev.ClearLog();
        UI_BeginFrame();
        PAG_Run(0);
        std::vector<std::vector<ScreenVertex>> q = Quads();
        ASSERT_EQ(q.size(), 1u) << mode;
        if (mode == TXT_EFFECT_NONE) {
            plain = q[0];
            EXPECT_NEAR(plain[0].y, plain[1].y, 1e-3f);
        } else {
            EXPECT_GT(std::fabs(q[0][0].y - q[0][1].y), 1.0f);  // turned
            EXPECT_GT(std::fabs((q[0][1].x - q[0][0].x) - (plain[1].x - plain[0].x)), 1.0f);  // grown
        }
    }
    g_Time.realClock = savedClock;
    TXT_FreeFont(font);
}

}  // namespace
