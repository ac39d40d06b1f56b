// A fixture page with a button, a check box, a slider and an edit box, drawn by the
// OpenGL device and compared with its stored picture.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/config.h"
#include "core/input.h"
#include "core/timing.h"
#include "graphics/device.h"
#include "graphics/font.h"
#include "graphics/quad.h"
#include "graphics/render.h"
#include "graphics/texture.h"
#include "platform/d3d/device.h"
#include "support/screenshot.h"
#include "support/test_images.h"
#include "ui/page.h"
#include "ui/page_draw.h"
#include "ui/widget.h"

namespace {

// Back-buffer size in pixels; the fixture's coordinates and the mouse position are given as
// fractions of it, so the mouse at 0.5, 0.25 lands on pixel 400, 150.
constexpr u32 W = 800, H = 600;

// A picture of three horizontal bands (top, middle, bottom), each one colour.
std::vector<u8> Bands(u32 size, const u8 (*colours)[4], u32 bands) {
    // Row y takes colour y * bands / size. With size 64 and three bands, rows 0–21 take the first
    // colour, rows 22–42 the second and rows 43–63 the third.
    std::vector<u8> rgba(size_t(size) * size * 4);
    for (u32 y = 0; y < size; ++y)
        for (u32 x = 0; x < size; ++x) std::memcpy(&rgba[(size_t(y) * size + x) * 4], colours[y * bands / size], 4);
    return TEST_Png(size, size, rgba.data());
}

// Four quarters: top-left, top-right, bottom-left, bottom-right.
std::vector<u8> Quarters(u32 size, const u8 (*colours)[4]) {
    // Each pixel takes quarter index (y * 2 / size) * 2 + x * 2 / size. At size 64, pixel (40, 10)
    // gives 0 * 2 + 1 = 1, the top-right quarter.
    std::vector<u8> rgba(size_t(size) * size * 4);
    for (u32 y = 0; y < size; ++y)
        for (u32 x = 0; x < size; ++x)
            std::memcpy(&rgba[(size_t(y) * size + x) * 4], colours[(y * 2 / size) * 2 + x * 2 / size], 4);
    return TEST_Png(size, size, rgba.data());
}

// A failed ASSERT here only leaves this helper, so SetUp carries on and loads the remaining
// textures. A zero slot from TEX_Load counts as failure.
void Load(const char* name, const std::vector<u8>& png) {
    ASSERT_FALSE(png.empty());
    ASSERT_NE(TEX_Load(name, png.data(), u32(png.size())), 0) << name;
}

// A file that cannot be opened yields an empty string, which the emptiness check in LoadBuiltFont
// then reports.
std::string ReadBuilt(const std::string& name) {
    std::ifstream in(std::string(ZB_CONTENT_BUILD_DIR) + "/content/fonts/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A font of the font table from the files the build baked, without an archive.
void LoadBuiltFont(const FontTableRow& row) {
    std::string png = ReadBuilt(std::string(row.texture) + ".png");
    std::string glyphs = ReadBuilt(std::string(row.glyphFile) + ".txt");
    ASSERT_FALSE(png.empty() || glyphs.empty()) << row.texture;
    i32 slot = TEX_Load(row.texture, reinterpret_cast<const u8*>(png.data()), u32(png.size()));
    ASSERT_NE(slot, 0);
    const TextureSlot* t = TEX_Get(slot);
    // The slot's earlier glyphs are freed before new ones are parsed into the same record, since
    // each test loads the fonts again.
    FontRecord* font = TXT_Font(row.slot);
    TXT_FreeFont(font);
    // Glyphs are parsed against the loaded texture's pixel width and height, so the texture has to
    // be loaded first.
    ASSERT_TRUE(TXT_ParseGlyphs(glyphs.data(), u32(glyphs.size()), t->width, t->height, row.advanceAdd,
                                false, font));
    font->texture = slot;
    font->scale = row.scale;
    font->lineHeight = row.lineHeight;
}

// The VAL numbers 1 and 2 are the slots the test binds to its check-box and slider variables; the
// edit box's slot 12 is left unbound.
const char kFixture[] =
    "PIC \"dialog\" 0.5 0.5 0.4 0.4\n"
    "TXT \"Play\" 0.5 0.25 0.15 0.05 0 1 1 1 0 1 1 67 1 0\n"
    "TXT \"\" 0.3 0.4 0.05 0.05 0 1 1 1 0 0.4 0.4 67 -3 0\nVAL 1\n"
    "TXT \"Volume\" 0.5 0.55 0.2 0.05 0 1 1 1 0 0.6 0.6 67 -1 0\nVAL 2\n"
    "TXT \"Name\" 0.5 0.7 0.25 0.05 0 1 1 1 0 1 1 108 -2 2\nVAL 12\n";

class PageGlTest : public testing::Test {
protected:
    void SetUp() override {
        // The display is set to the same size as the back buffer before the device is created and
        // handed to the graphics modules.
        g_Display = {1, i32(W), i32(H), 0, 0};
        g_App.quit = 0;
        D3dObject* d3d = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3dPresentParams p = {};
        p.backBufferWidth = W, p.backBufferHeight = H, p.windowed = 1;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, p, &dev), D3D_OK);
        DEV_SetDeviceForTests(dev);
        // Texture, render, quad and text state is reset so nothing left by an earlier test reaches
        // this picture.
        TEX_Reset();
        RND_ResetCache();
        RND_ReapplyModes();
        QUAD_Reset();
        UI_InstallTextHooks();

        const u8 white[1][4] = {{255, 255, 255, 255}};
        const u8 bar[3][4] = {{60, 90, 150, 255}, {90, 140, 220, 255}, {40, 60, 110, 255}};
        // The check-box picture leaves two of its quarters fully transparent.
        const u8 check[4][4] = {{200, 200, 200, 255}, {0, 0, 0, 0}, {90, 220, 90, 255}, {0, 0, 0, 0}};
        const u8 fill[1][4] = {{230, 150, 40, 255}};
        const u8 arrowOff[1][4] = {{120, 120, 200, 255}};
        const u8 arrowOn[1][4] = {{200, 200, 255, 255}};
        const u8 back[1][4] = {{70, 50, 40, 255}};
        const u8 edge[2][4] = {{180, 150, 90, 255}, {120, 90, 50, 255}};
        Load("TEX_FX_WHITE", Bands(8, white, 1));
        Load("TEX_BUTTON", Bands(64, bar, 3));
        Load("TEX_CHECKBOX", Quarters(64, check));
        Load("TEX_BAR", Bands(8, fill, 1));
        Load("TEX_ARROWOFF", Bands(8, arrowOff, 1));
        Load("TEX_ARROWON", Bands(8, arrowOn, 1));
        Load("TEX_WINDOWBACK", Bands(16, back, 1));
        Load("TEX_WINDOWEDGE", Bands(16, edge, 2));

        // The font table ends at a row whose languageKey is -1.
        for (const FontTableRow* row = TXT_FontTable(); row->languageKey != -1; ++row) LoadBuiltFont(*row);
        TXT_SetFont(0);
        TXT_Reset();

        PAG_ResetAll();
        PAG_Select(0);
        // The size leaves out the terminating NUL of the literal.
        PAG_Parse(kFixture, sizeof kFixture - 1);
        // Input and widget state is zeroed after parsing, so only the mouse position set in the
        // test affects hover. The frame time is fixed at one sixtieth of a second, so the drawn
        // result does not depend on real timing.
        std::memset(&g_Mouse, 0, sizeof g_Mouse);
        std::memset(&g_Keys, 0, sizeof g_Keys);
        std::memset(&g_widgets, 0, sizeof g_widgets);
        g_Time.frameSeconds = 1.0f / 60.0f;
        UI_ResetFrameState();
    }
    void TearDown() override {
        // Every font slot is freed, not only the ones the font table filled.
        for (i32 slot = 0; slot < TXT_FONT_SLOTS; ++slot) TXT_FreeFont(TXT_Font(slot));
        TEX_ReleaseAll();
        DEV_SetDeviceForTests(nullptr);
    }
    D3dDevice* dev = nullptr;
};

TEST_F(PageGlTest, FixturePageMatchesItsPicture) {
    // These values decide what the stored picture shows: a ticked check box and a slider at 0.6.
    i32 ticked = 1;
    f32 volume = 0.6f;
    PAG_BindInt(1, &ticked);
    PAG_BindFloat(2, &volume);
    // The mouse rests over the button, which shows its hovered row.
    g_Mouse.x = 0.5f;
    g_Mouse.y = 0.25f;
    // The target is cleared to opaque black before drawing.
    dev->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
    RND_SetDefaults();
    UI_BeginFrame();
    // The page runs inside BeginScene/EndScene, after the render defaults and the frame state are
    // set.
    EXPECT_EQ(PAG_Run(0), 0);
    dev->EndScene();
    ScreenshotResult shot = SCREENSHOT_CompareDevice("ui/fixture_page", dev, 8, 200);
    EXPECT_TRUE(shot.matches) << shot.message;
    // The bindings are removed before the bound locals go out of scope.
    PAG_BindInt(1, nullptr);
    PAG_BindFloat(2, nullptr);
}

}  // namespace
