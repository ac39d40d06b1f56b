// Running pages: the clicked id, value bindings, glowing pictures and the page alpha.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/app.h"
#include "core/input.h"
#include "core/timing.h"
#include "graphics/language.h"
#include "ui/page.h"
#include "ui/page_draw.h"
#include "ui/widget.h"

namespace {

class PageDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        PAG_ResetAll();
        for (i32 n = 0; n < PAG_BINDINGS; ++n) PAG_BindInt(n, nullptr);
        std::memset(&g_Mouse, 0, sizeof g_Mouse);
        std::memset(&g_Keys, 0, sizeof g_Keys);
        std::memset(&g_widgets, 0, sizeof g_widgets);
        g_Time.frameSeconds = 0.02f;
        g_Time.gameSeconds = 0.02f;
        g_App.quit = g_App.fatal = 0;
        UI_ResetFrameState();
    }
    void TearDown() override { g_App.quit = g_App.fatal = 0; }

    void Page(const std::string& text) {
        PAG_Select(0);
        PageRecord* p = PAG_Current();
        p->textCount = p->pictureCount = 0;
        PAG_Parse(text.data(), u32(text.size()));
    }
    // One frame with the mouse at (x, y); returns PAG_Run's clicked id.
    i32 Frame(f32 x, f32 y, bool left = false, char16_t typed = 0) {
        std::memset(g_Keys.pressed, 0, sizeof g_Keys.pressed);
        g_Keys.lastKey = typed ? 'K' : 0;
        g_Keys.typedName = g_Keys.typedText = typed;
        g_Mouse.x = x;
        g_Mouse.y = y;
        g_Mouse.leftPressed = left && !g_Mouse.leftPrevious;
        g_Mouse.leftPrevious = g_Mouse.leftDown = left;
        UI_BeginFrame();
        return PAG_Run(0);
    }
    i32 Click(f32 x, f32 y) {
        Frame(x, y, true);
        return Frame(x, y, false);
    }
};

// TXT "text" x y halfW halfH angle r g b mode sizeX sizeY align buttonId font
TEST_F(PageDrawTest, EmptyPageReturnsNothingAndResetsTheAlpha) {
    Page("");
    PAG_SetAlpha(0.3f);
    EXPECT_EQ(Frame(0.5f, 0.5f), 0);
    EXPECT_EQ(PAG_GetAlpha(), 1.0f);
}

TEST_F(PageDrawTest, ButtonReportsItsIdOnceAndLabelsDoNot) {
    Page("TXT \"Title\" 0.5 0.5 0.3 0.3\n"
         "TXT \"Go\" 0.5 0.5 0.1 0.05 0 1 1 1 0 1 1 67 4 0\n");
    EXPECT_EQ(Click(0.5f, 0.5f), 4);
    EXPECT_EQ(PAG_LastClicked(), 4);
    EXPECT_EQ(g_widgets.clickedValue, 0);
    EXPECT_EQ(Frame(0.5f, 0.5f), 0);
}

TEST_F(PageDrawTest, MinusOneIsAButtonWithoutSlotAndASliderWithOne) {
    Page("TXT \"Back\" 0.5 0.5 0.1 0.05 0 1 1 1 0 1 1 67 -1 0\n");
    EXPECT_EQ(Click(0.5f, 0.5f), -1);
    f32 volume = 0.5f;
    PAG_BindFloat(3, &volume);
    Page("TXT \"Volume\" 0.5 0.5 0.2 0.05 0 1 1 1 0 1 1 67 -1 0\nVAL 3\n");
    EXPECT_EQ(Click(0.3005f, 0.5f), 0);
    EXPECT_NEAR(volume, 0.01f, 0.002f);
}

// An item the screen made inactive (the profile page's "create" at seven profiles)
// takes no click.
TEST_F(PageDrawTest, InactiveButtonReportsNothing) {
    Page("TXT \"Go\" 0.5 0.5 0.1 0.05 0 1 1 1 0 1 1 67 4 0\nTXT \"On\" 0.5 0.8 0.1 0.05 0 1 1 1 0 1 1 67 5 0\n");
    for (u8 inactive : {1, 0}) {
        PAG_Slot(0)->texts[0].inactive = inactive;
        EXPECT_EQ(Click(0.5f, 0.5f), inactive ? 0 : 4);
        EXPECT_EQ(Click(0.5f, 0.8f), 5);  // the item after it is not made inactive too
    }
}

TEST_F(PageDrawTest, RadioButtonWritesItsIdAndReportsNothing) {
    i32 choice = 0;
    PAG_BindInt(2, &choice);
    Page("TXT \"Hard\" 0.5 0.5 0.1 0.05 0 1 1 1 0 1 1 67 9 0\nVAL 2\n");
    EXPECT_EQ(Click(0.5f, 0.5f), 0);
    EXPECT_EQ(choice, 9);
}

TEST_F(PageDrawTest, BindingOneKindClearsTheOther) {
    f32 level = 0.5f;
    i32 flag = 0;
    PAG_BindFloat(3, &level);
    PAG_BindInt(3, &flag);
    Page("TXT \"Level\" 0.5 0.5 0.2 0.05 0 1 1 1 0 1 1 67 -1 0\nVAL 3\n");
    Click(0.3005f, 0.5f);
    EXPECT_EQ(level, 0.5f);  // the slider edited a scratch value
    EXPECT_EQ(flag, 0);
}

TEST_F(PageDrawTest, CheckBoxWritesItsBoundInt) {
    i32 on = 0;
    PAG_BindInt(1, &on);
    Page("TXT \"\" 0.5 0.5 0.05 0.05 0 1 1 1 0 1 1 67 -3 0\nVAL 1\n");
    Frame(0.5f, 0.5f, true);
    EXPECT_EQ(on, 1);
}

TEST_F(PageDrawTest, ValueSlotsBeyondTheTablesAreIgnored) {
    i32 values[PAG_BINDINGS + 2] = {};
    PAG_BindInt(10, &values[10]);
    PAG_BindInt(-1, &values[11]);
    Page("TXT \"\" 0.5 0.5 0.05 0.05 0 1 1 1 0 1 1 67 -3 0\nVAL 12\n"
         "TXT \"R\" 0.5 0.2 0.1 0.05 0 1 1 1 0 1 1 67 5 0\nVAL 4000\n");
    Frame(0.5f, 0.5f, true);
    EXPECT_EQ(Click(0.5f, 0.2f), 0);
    EXPECT_EQ(values[10], 0);
    EXPECT_EQ(values[11], 0);
}

TEST_F(PageDrawTest, EditBoxWithoutSlotTakesFifteenCharacters) {
    Page("TXT \"\" 0.5 0.5 0.3 0.05 0 1 1 1 1 1 1 108 -2 0\n");
    Frame(0.5f, 0.5f, true);
    for (int i = 0; i < 20; ++i) Frame(0.5f, 0.5f, false, u'k');
    EXPECT_EQ(std::u16string(PAG_Slot(0)->texts[0].text), std::u16string(15, u'k'));
}

// A name box given a case mode keeps its text in that case as it is typed.
TEST_F(PageDrawTest, EditBoxKeepsItsCaseMode) {
    // The case tables come with the language text.
    const char language[] = "\xEF\xBB\xBF T_LANGUAGE \"English\"";
    TXT_LoadLanguageData(reinterpret_cast<const u8*>(language), u32(sizeof language - 1), nullptr, 0);
    Page("TXT \"\" 0.5 0.5 0.3 0.05 0 1 1 1 2 1 1 108 -2 0\n");
    PAG_Slot(0)->texts[0].caseMode = 2;  // capital at each word's start
    for (char16_t c : std::u16string(u"aNN bO")) Frame(0.5f, 0.5f, false, c);
    EXPECT_EQ(std::u16string(PAG_Slot(0)->texts[0].text), u"Ann Bo");
}

TEST_F(PageDrawTest, EditBoxMaximumIsBoundedByTheTextField) {
    Page("TXT \"\" 0.5 0.5 0.45 0.05 0 1 1 1 0 0.01 1 108 -2 0\nVAL 5000\n");
    Frame(0.5f, 0.5f, true);
    for (int i = 0; i < 260; ++i) Frame(0.5f, 0.5f, false, u'k');
    EXPECT_EQ(std::u16string(PAG_Slot(0)->texts[0].text).size(), size_t(PAG_TEXT_LENGTH - 1));
}

TEST_F(PageDrawTest, MakerPageButtonEndsTheRun) {
    // Opening the page first takes the game out of full screen: the hook counts it.
    static int opened;
    opened = 0;
    const AppHooks savedHooks = g_AppHooks;
    g_AppHooks.toWindowed = [] { ++opened; };
    PAG_SetMakerPage("not-a-web-address/");
    Page("TXT \"More\" 0.5 0.5 0.1 0.05 0 1 1 1 0 1 1 67 -5 0\n");
    EXPECT_EQ(Click(0.5f, 0.5f), 0);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(g_App.quit, 1);
    EXPECT_EQ(g_App.fatal, 1);
    EXPECT_EQ(g_widgets.clickedValue, 0);
    PAG_SetMakerPage("https://zembricks.example/");
    g_AppHooks = savedHooks;
}

TEST_F(PageDrawTest, PicturesWithTheSameButtonGlowTogether) {
    // PIC "t" x y halfW halfH u0 v0 u1 v1 r g b blend angle layer effect spin buttonId
    Page("PIC \"TEX_FX_WHITE\" 0.2 0.5 0.1 0.1 0 0 1 1 1 1 1 -1 0 0 0 0 6\n"
         "PIC \"TEX_FX_WHITE\" 0.7 0.5 0.1 0.1 0 0 1 1 1 1 1 -1 0 1 0 0 6\n");
    PageRecord* p = PAG_Slot(0);
    Frame(0.7f, 0.5f);  // over the second only: neither glows
    EXPECT_EQ(p->pictures[0].glow, 0.0f);
    EXPECT_EQ(p->pictures[1].glow, 0.0f);
    Frame(0.2f, 0.5f);
    EXPECT_NEAR(p->pictures[0].glow, 0.4f * 0.02f * 2.5f, 1e-6f);
    EXPECT_EQ(p->pictures[1].glow, p->pictures[0].glow);
    // Away, the glow fades by (1 - 2.5 x frame seconds) each frame.
    f32 before = p->pictures[0].glow;
    Frame(0.9f, 0.9f);
    EXPECT_NEAR(p->pictures[0].glow, before * (1.0f - 2.5f * 0.02f), 1e-6f);
    EXPECT_EQ(Frame(0.2f, 0.5f, true), 0);  // button pictures never report a click
}

TEST_F(PageDrawTest, HiddenItemsAreNeitherDrawnNorRun) {
    Page("TXT \"Go\" 0.5 0.5 0.1 0.05 0 1 1 1 0 1 1 67 4 0\n");
    PAG_Slot(0)->texts[0].hidden = 1;
    EXPECT_EQ(Click(0.5f, 0.5f), 0);
}

}  // namespace
