// Widgets driven by scripted mouse and keyboard state, one frame at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/input.h"
#include "core/timing.h"
#include "graphics/font.h"
#include "graphics/language.h"
#include "platform/keys.h"
#include "support/fixture_font.h"
#include "ui/widget.h"

namespace {

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&g_Mouse, 0, sizeof g_Mouse);
        std::memset(&g_Keys, 0, sizeof g_Keys);
        g_Time.frameSeconds = 1.0f / 60.0f;
        g_Time.gameSeconds = 1.0f / 60.0f;
        std::memset(&g_widgets, 0, sizeof g_widgets);
        UI_ResetFrameState();
    }

    // Starts a frame with the mouse at (x, y), the left button held or not.
    void Frame(f32 x, f32 y, bool left = false) {
        std::memset(g_Keys.pressed, 0, sizeof g_Keys.pressed);
        g_Keys.lastKey = 0;
        g_Keys.typedName = g_Keys.typedText = 0;
        g_Mouse.x = x;
        g_Mouse.y = y;
        g_Mouse.leftPressed = left && !g_Mouse.leftPrevious;
        g_Mouse.leftPrevious = g_Mouse.leftDown = left;
        UI_BeginFrame();
    }

    void Type(char16_t c) {
        g_Keys.typedName = g_Keys.typedText = c;
        g_Keys.lastKey = 'A';
    }
    void Press(i32 vk) {
        g_Keys.pressed[vk] = 1;
        if (vk != VK_RETURN) g_Keys.lastKey = vk;
    }
};

TEST_F(WidgetTest, ClickNeedsPressAndReleaseOverTheSameButton) {
    struct Case {
        f32 pressX, releaseX;
        bool clicked;
    } cases[] = {{0.5f, 0.5f, true}, {0.5f, 0.9f, false}, {0.9f, 0.5f, false}};
    for (const Case& c : cases) {
        SetUp();
        Frame(c.pressX, 0.5f, true);
        EXPECT_FALSE(UI_TextButton(nullptr, 7, "Go", 0.5f, 0.5f, 0.2f, 0));
        Frame(c.releaseX, 0.5f, true);
        EXPECT_FALSE(UI_TextButton(nullptr, 7, "Go", 0.5f, 0.5f, 0.2f, 0));
        Frame(c.releaseX, 0.5f, false);
        EXPECT_EQ(UI_TextButton(nullptr, 7, "Go", 0.5f, 0.5f, 0.2f, 0), c.clicked);
        EXPECT_EQ(g_widgets.clickedValue, c.clicked ? 7 : 0);
    }
}

// While a press that began on one button is held, another button under the pointer
// neither lights up nor takes the release.
TEST_F(WidgetTest, AHeldPressFromAnotherButtonLeavesAButtonAlone) {
    auto both = [] {
        UI_TextButton(nullptr, 1, "A", 0.3f, 0.5f, 0.2f, 0);
        return UI_TextButton(nullptr, 2, "B", 0.7f, 0.5f, 0.2f, 0);
    };
    Frame(0.3f, 0.5f, true);
    both();
    for (int i = 0; i < 5; ++i) {
        Frame(0.7f, 0.5f, true);
        both();
    }
    EXPECT_EQ(g_widgets.hoverScale[2], 1.0f);
    Frame(0.7f, 0.5f, false);
    EXPECT_FALSE(both());
    EXPECT_EQ(g_widgets.clickedValue, 0);
}

// A name typed past the box's edge is cut there, the caret staying at its end.
TEST_F(WidgetTest, TypingStopsAtTheEdgeOfTheBox) {
    FontRecord* f = TEST_UseFixtureFont();
    ASSERT_NE(f, nullptr);
    char16_t text[64] = u"";
    Frame(0.5f, 0.5f, true);
    UI_EditBox(text, 64, 0.5f, 0.5f, 0.1f, 1.0f, 1.0f, 'l', 0, 0, 1, 0);
    f32 full = 0.0f;
    for (int i = 0; i < 60; ++i) {
        Frame(0.5f, 0.5f, false);
        Type(u'a');
        UI_EditBox(text, 64, 0.5f, 0.5f, 0.1f, 1.0f, 1.0f, 'l', 0, 0, 1, 0);
    }
    Frame(0.5f, 0.5f, false);  // no key: the last letter typed is cut
    UI_EditBox(text, 64, 0.5f, 0.5f, 0.1f, 1.0f, 1.0f, 'l', 0, 0, 1, 0);
    TXT_Measure(text, 1.0f, 1.0f, &full, nullptr, nullptr, 0);
    const size_t length = std::u16string(text).size();
    EXPECT_GT(length, 0u);
    EXPECT_LT(length, 60u);
    EXPECT_EQ(g_widgets.cursor, i32(length));  // the caret stays at the end, shown
    EXPECT_LE(full, 2.0f * (0.1f - 0.01f));
    TXT_FreeFont(f);
}

TEST_F(WidgetTest, OverlappingButtonsOnlyTheFirstDrawnAnswers) {
    for (bool left : {true, false}) {
        Frame(0.5f, 0.5f, left);
        bool first = UI_TextButton(nullptr, 1, "A", 0.5f, 0.5f, 0.2f, 0);
        bool second = UI_TextButton(nullptr, 2, "B", 0.51f, 0.5f, 0.2f, 0);
        if (!left) {
            EXPECT_TRUE(first);
            EXPECT_FALSE(second);
            EXPECT_EQ(g_widgets.clickedValue, 1);
        }
    }
}

TEST_F(WidgetTest, RadioButtonStoresItsValueInTheVariable) {
    i32 choice = 3;
    Frame(0.5f, 0.5f, true);
    UI_TextButton(&choice, 5, "Five", 0.5f, 0.5f, 0.2f, 0);
    Frame(0.5f, 0.5f, false);
    EXPECT_TRUE(UI_TextButton(&choice, 5, "Five", 0.5f, 0.5f, 0.2f, 0));
    EXPECT_EQ(choice, 5);
    EXPECT_EQ(g_widgets.clickedValue, 0);
}

TEST_F(WidgetTest, SelectedImageButtonDoesNotAnswer) {
    i32 choice = 4;
    Frame(0.5f, 0.5f, true);
    EXPECT_FALSE(UI_ImageButton(&choice, 4, 6, 5, 0.5f, 0.5f, 0.05f, -1.0f, 0, 0, 0));
    EXPECT_EQ(g_Mouse.leftPressed, 1);  // not consumed
    choice = 0;
    EXPECT_TRUE(UI_ImageButton(&choice, 4, 6, 5, 0.5f, 0.5f, 0.05f, -1.0f, 0, 0, 0));
    EXPECT_EQ(choice, 4);
    // The press is consumed: a second button under it sees nothing.
    EXPECT_FALSE(UI_ImageButton(nullptr, 9, 6, 5, 0.5f, 0.5f, 0.05f, -1.0f, 0, 0, 0));
}

TEST_F(WidgetTest, HotKeyStoresTheValueWithoutClicking) {
    Frame(0.0f, 0.0f);
    g_Keys.lastKey = 'Q';
    EXPECT_FALSE(UI_TextButton(nullptr, 11, "Quit", 0.5f, 0.5f, 0.2f, 'Q'));
    EXPECT_EQ(g_widgets.clickedValue, 11);
}

// The hover scale decides when the hover sound may play again (the sound itself is
// counted on a real sample bank in widget_audio_test).
TEST_F(WidgetTest, HoverScaleRisesAndIsBackAtRestOnlyAfterALongRest) {
    // Resting hover scale is 1.0; hovering raises it.
    Frame(0.5f, 0.5f);
    UI_TextButton(nullptr, 1, "A", 0.5f, 0.5f, 0.2f, 0);
    EXPECT_GT(g_widgets.hoverScale[1], 1.001f);
    // It grows quickly: a tenth of a second under the pointer brings it near its full size.
    for (int i = 0; i < 5; ++i) {
        Frame(0.5f, 0.5f);
        UI_TextButton(nullptr, 1, "A", 0.5f, 0.5f, 0.2f, 0);
    }
    EXPECT_GT(g_widgets.hoverScale[1], 1.08f);
    // Off and straight back: the scale has not settled, so no second sound is due.
    for (int i = 0; i < 3; ++i) {
        Frame(0.0f, 0.0f);
        UI_TextButton(nullptr, 1, "A", 0.5f, 0.5f, 0.2f, 0);
    }
    EXPECT_GT(g_widgets.hoverScale[1], 1.001f);
    // After a long rest the scale is back at 1.0 and a new approach may sound again.
    for (int i = 0; i < 200; ++i) {
        Frame(0.0f, 0.0f);
        UI_TextButton(nullptr, 1, "A", 0.5f, 0.5f, 0.2f, 0);
    }
    EXPECT_LE(g_widgets.hoverScale[1], 1.001f);
}

TEST_F(WidgetTest, CheckBoxTogglesAndNullDoesNot) {
    i32 on = 0;
    Frame(0.5f, 0.5f, true);
    UI_CheckBox(&on, 0.5f, 0.5f, 1.0f);
    EXPECT_EQ(on, 1);
    Frame(0.5f, 0.5f, true);  // held, not pressed again
    UI_CheckBox(&on, 0.5f, 0.5f, 1.0f);
    EXPECT_EQ(on, 1);
    Frame(0.5f, 0.5f, false);
    Frame(0.5f, 0.5f, true);
    UI_CheckBox(&on, 0.5f, 0.5f, 1.0f);
    EXPECT_EQ(on, 0);
    Frame(0.5f, 0.5f, false);
    Frame(0.5f, 0.5f, true);
    UI_CheckBox(nullptr, 0.5f, 0.5f, 1.0f);
}

TEST_F(WidgetTest, InactiveAndDisabledWidgetsIgnoreTheMouse) {
    i32 on = 0;
    Frame(0.5f, 0.5f, true);
    UI_SetInactive(1, 0);
    UI_CheckBox(&on, 0.5f, 0.5f, 1.0f);
    UI_SetInactive(0, 0);
    UI_SetDisabled(1);
    UI_CheckBox(&on, 0.5f, 0.5f, 1.0f);
    EXPECT_EQ(on, 0);
    // The game's arrows and sliders under the pause page take no click either.
    EXPECT_FALSE(UI_ImageButton(nullptr, 4, 5, 6, 0.5f, 0.5f, 0.1f, -1.0f, 0, 0, 0));
    char16_t name[8] = u"";
    UI_EditBox(name, 8, 0.5f, 0.5f, 0.2f, 1.0f, 1.0f, 'l', 0, 0, 1, 0);
    EXPECT_EQ(g_widgets.focusId, -1);
    f32 volume = 0.2f;
    UI_Slider(&volume, "S", 0.5f, 0.5f, 0.2f, 0);
    EXPECT_EQ(volume, 0.2f);
    UI_TextButton(nullptr, 5, "A", 0.5f, 0.5f, 0.2f, 0);
    EXPECT_EQ(g_widgets.activeId, -1);  // the press did not start on it
    EXPECT_EQ(g_Mouse.leftPressed, 1);
    EXPECT_EQ(g_widgets.clickedValue, 0);
    EXPECT_EQ(g_widgets.hoveredNow, 0);
}

TEST_F(WidgetTest, SliderClickNearLeftEdgeAndArrows) {
    f32 v = 0.5f;
    // Bar from 0.3 to 0.7 at scale 1.
    Frame(0.3005f, 0.5f, true);
    UI_Slider(&v, "Volume", 0.5f, 0.5f, 0.2f, 1);
    EXPECT_NEAR(v, 0.01f, 0.002f);
    EXPECT_GT(v, 0.0f);
    EXPECT_EQ(g_Mouse.leftPressed, 0);  // consumed by the drag
    // Left arrow at x = 0.5 - 0.27.
    Frame(0.23f, 0.5f, false);
    UI_Slider(&v, "Volume", 0.5f, 0.5f, 0.2f, 1);
    Frame(0.23f, 0.5f, true);
    UI_Slider(&v, "Volume", 0.5f, 0.5f, 0.2f, 1);
    EXPECT_EQ(v, 0.0f);
    // Right arrow three times.
    for (int i = 0; i < 3; ++i) {
        Frame(0.77f, 0.5f, false);
        UI_Slider(&v, "Volume", 0.5f, 0.5f, 0.2f, 1);
        Frame(0.77f, 0.5f, true);
        UI_Slider(&v, "Volume", 0.5f, 0.5f, 0.2f, 1);
    }
    EXPECT_NEAR(v, 0.3f, 1e-5f);
    // And the left arrow once: a step of 0.1 down.
    Frame(0.23f, 0.5f, false);
    UI_Slider(&v, "Volume", 0.5f, 0.5f, 0.2f, 1);
    Frame(0.23f, 0.5f, true);
    UI_Slider(&v, "Volume", 0.5f, 0.5f, 0.2f, 1);
    EXPECT_NEAR(v, 0.2f, 1e-5f);
}

TEST_F(WidgetTest, SliderDragReachesTheEndsAndPausesOutside) {
    f32 v = 0.5f;
    Frame(0.5f, 0.5f, true);
    UI_Slider(&v, "S", 0.5f, 0.5f, 0.2f, 0);
    Frame(0.6999f, 0.5f, true);
    UI_Slider(&v, "S", 0.5f, 0.5f, 0.2f, 0);
    EXPECT_EQ(v, 1.0f);
    Frame(0.5f, 0.9f, true);  // outside: the drag is suspended
    UI_Slider(&v, "S", 0.5f, 0.5f, 0.2f, 0);
    EXPECT_EQ(v, 1.0f);
    Frame(0.5f, 0.5f, true);  // back with the button still held
    UI_Slider(&v, "S", 0.5f, 0.5f, 0.2f, 0);
    EXPECT_NEAR(v, 0.51f, 1e-4f);
}

// Once the drag has ended over the bar, a press that began elsewhere does not move the
// slider when the held pointer comes over it.
TEST_F(WidgetTest, SliderTakesNoPressThatBeganElsewhere) {
    f32 v = 0.5f;
    Frame(0.4f, 0.5f, true);
    UI_Slider(&v, "S", 0.5f, 0.5f, 0.2f, 0);
    Frame(0.4f, 0.5f, false);
    UI_Slider(&v, "S", 0.5f, 0.5f, 0.2f, 0);
    const f32 set = v;
    Frame(0.1f, 0.5f, true);
    UI_Slider(&v, "S", 0.5f, 0.5f, 0.2f, 0);
    Frame(0.6f, 0.5f, true);
    UI_Slider(&v, "S", 0.5f, 0.5f, 0.2f, 0);
    EXPECT_EQ(v, set);
}

TEST_F(WidgetTest, EditBoxTakesOneCharacterLessThanItsMaximum) {
    char16_t text[64] = u"";
    Frame(0.5f, 0.5f, true);
    UI_EditBox(text, 20, 0.5f, 0.5f, 0.4f, 1.0f, 1.0f, 'l', 0, 0, 1, 0);
    EXPECT_EQ(g_widgets.focusId, 1);
    for (int i = 0; i < 25; ++i) {
        Frame(0.5f, 0.5f, false);
        Type(u'a');
        UI_EditBox(text, 20, 0.5f, 0.5f, 0.4f, 1.0f, 1.0f, 'l', 0, 0, 1, 0);
    }
    EXPECT_EQ(std::u16string(text), std::u16string(19, u'a'));
}

TEST_F(WidgetTest, EditBoxShowingALongLanguageEntryStaysInsideItsArrays) {
    // A typed language id is shown as its entry, here far longer than the box's text.
    const char glyphs[] =
        "32, 0, 0, 0, 0, 10, 0, 90, 90\n63, 10, 10, 0, 5, 10, 0, 0, 0\n65, 10, 10, 0, 5, 10, 0, 10, 0\n"
        "0, 0, 0, 0, 0, 0, 0, 0, -1\n";
    FontRecord* f = TEST_UseFixtureFont(0, glyphs);
    ASSERT_NE(f, nullptr);
    std::string language = "\xEF\xBB\xBF T_LONG \"" + std::string(1200, 'A') + "\"";
    TXT_LoadLanguageData(reinterpret_cast<const u8*>(language.data()), u32(language.size()), nullptr, 0);
    char16_t text[64] = u"T_LONG";
    for (int i = 0; i < 2; ++i) {
        Frame(0.5f, 0.5f, i == 0);
        UI_EditBox(text, 32, 0.5f, 0.5f, 0.4f, 1.0f, 1.0f, 'l', 0, 0, 1, 0);
    }
    EXPECT_EQ(g_widgets.focusId, 1);
    TXT_FreeFont(f);
}

TEST_F(WidgetTest, EditingKeysAndReturn) {
    char16_t text[32] = u"abc";
    auto run = [&] { return UI_EditBox(text, 32, 0.5f, 0.5f, 0.4f, 1.0f, 1.0f, 'l', 0, 0, 1, 0); };
    Frame(0.5f, 0.5f, true);
    run();  // focus, cursor at the end
    Frame(0.5f, 0.5f);
    Press(VK_LEFT);
    run();
    Frame(0.5f, 0.5f);
    Press(VK_BACK);
    run();
    EXPECT_EQ(std::u16string(text), u"ac");
    Frame(0.5f, 0.5f);
    Type(u'b');  // where the deleted letter was
    run();
    EXPECT_EQ(std::u16string(text), u"abc");
    Frame(0.5f, 0.5f);
    Press(VK_BACK);
    run();
    Frame(0.5f, 0.5f);
    Press(VK_HOME);
    Type(u'x');
    run();
    EXPECT_EQ(std::u16string(text), u"xac");
    Frame(0.5f, 0.5f);
    Press(VK_DELETE);
    run();
    EXPECT_EQ(std::u16string(text), u"xc");
    Frame(0.5f, 0.5f);
    Press(VK_END);
    Type(u'z');
    run();
    EXPECT_EQ(std::u16string(text), u"xcz");
    Frame(0.5f, 0.5f);
    Press(VK_HOME);
    run();
    Frame(0.5f, 0.5f);
    Press(VK_RIGHT);
    Type(u'y');
    run();
    EXPECT_EQ(std::u16string(text), u"xycz");
    Frame(0.5f, 0.5f);
    Press(VK_HOME);
    run();
    for (int i = 0; i < 4; ++i) {  // Delete takes every letter, the last one too
        Frame(0.5f, 0.5f);
        Press(VK_DELETE);
        run();
    }
    EXPECT_EQ(std::u16string(text), u"");
    Frame(0.5f, 0.5f);
    Press(VK_RETURN);
    EXPECT_TRUE(run());
    EXPECT_EQ(g_widgets.focusId, -1);
}

// A name box takes a key's character only as a name may hold it (the game filters it
// into the name character); a box for any text takes the character as typed.
TEST_F(WidgetTest, NameBoxTakesOnlyNameCharacters) {
    for (bool box : {false, true}) {
        for (u8 any : {0, 1}) {
            char16_t text[16] = u"";
            Frame(0.5f, 0.5f);
            g_Keys.typedText = u'#';
            g_Keys.typedName = 0;  // not a name character
            g_Keys.lastKey = '3';
            if (box)
                UI_EditBox(text, 16, 0.5f, 0.5f, 0.2f, 1.0f, 1.0f, 'l', 0, any, 0, 0);
            else
                UI_EditText(text, 16, 0, any, nullptr, 0);
            EXPECT_EQ(std::u16string(text), any ? u"#" : u"") << "box " << box << " any " << int(any);
        }
    }
}

// The caret blinks: 0.2 s shown, 0.2 s hidden, on the game clock.
TEST_F(WidgetTest, CaretBlinksFiveTimesASecondOnAndOff) {
    f32 highest = 0.0f;
    int wraps = 0;
    for (int i = 0; i < 60; ++i) {
        const f32 before = g_widgets.caretBlink;
        Frame(0.0f, 0.0f);
        highest = std::max(highest, g_widgets.caretBlink);
        wraps += g_widgets.caretBlink < before;
    }
    EXPECT_LE(highest, 0.4f + 1e-4f);
    EXPECT_GE(wraps, 2);
}

// Without a cursor the text is edited at its end.
TEST_F(WidgetTest, EditingWithoutACursorWorksAtTheEnd) {
    char16_t text[32] = u"abc";
    Frame(0.5f, 0.5f);
    Type(u'd');
    EXPECT_FALSE(UI_EditText(text, 32, 0, 0, nullptr, 0));
    EXPECT_EQ(std::u16string(text), u"abcd");
    for (const char16_t* left : {u"abc", u"ab", u"a", u""}) {
        Frame(0.5f, 0.5f);
        Press(VK_BACK);
        UI_EditText(text, 32, 0, 0, nullptr, 0);
        EXPECT_EQ(std::u16string(text), left);
    }
}

// A press inside the focused box puts the caret at the nearest character boundary.
TEST_F(WidgetTest, PressInAFocusedBoxMovesTheCaret) {
    FontRecord* f = TEST_UseFixtureFont();
    ASSERT_NE(f, nullptr);
    char16_t text[16] = u"aaaa";
    auto run = [&](f32 x, bool left) {
        Frame(x, 0.5f, left);
        UI_EditBox(text, 16, 0.5f, 0.5f, 0.4f, 1.0f, 1.0f, 'l', 0, 0, 1, 0);
    };
    run(0.5f, true);  // focus, the caret at the end
    run(0.5f, false);
    ASSERT_EQ(g_widgets.cursor, 4);
    // A press on a letter boundary puts the caret there.
    const f32 lineStart = TXT_LineStartX();
    f32 positions[16] = {};
    TXT_Measure(u"aaaa", 1.0f, 1.0f, nullptr, nullptr, positions, 16);
    for (i32 k = 1; k <= 3; ++k) {
        run(lineStart + positions[k] + 0.001f, true);
        EXPECT_EQ(g_widgets.cursor, k);
        run(lineStart + positions[k] + 0.001f, false);
    }
    run(0.105f, true);  // just inside the box's left edge, before the first letter
    EXPECT_EQ(g_widgets.cursor, 0);
    run(0.105f, false);
    Frame(0.105f, 0.5f);
    Type(u'x');
    UI_EditBox(text, 16, 0.5f, 0.5f, 0.4f, 1.0f, 1.0f, 'l', 0, 0, 1, 0);
    EXPECT_EQ(std::u16string(text), u"xaaaa");
    TXT_FreeFont(f);
}

TEST_F(WidgetTest, FocusMovesWithPresses) {
    char16_t a[16] = u"", b[16] = u"";
    auto both = [&] {
        UI_EditBox(a, 16, 0.5f, 0.3f, 0.2f, 1.0f, 1.0f, 'l', 0, 0, 1, 0);
        UI_EditBox(b, 16, 0.5f, 0.7f, 0.2f, 1.0f, 1.0f, 'l', 0, 0, 1, 0);
    };
    Frame(0.5f, 0.3f, true);
    both();
    EXPECT_EQ(g_widgets.focusId, 1);
    Frame(0.5f, 0.3f, false);
    both();
    Frame(0.5f, 0.7f, true);
    both();
    EXPECT_EQ(g_widgets.focusId, 2);
    Frame(0.5f, 0.7f, false);
    both();
    Frame(0.05f, 0.05f, true);
    both();
    EXPECT_EQ(g_widgets.focusId, -1);
    // No edit box drawn in a frame: the focus is gone in the next.
    Frame(0.5f, 0.3f, true);
    both();
    Frame(0.5f, 0.3f, false);
    Frame(0.5f, 0.3f, false);
    EXPECT_EQ(g_widgets.focusId, -1);
}

TEST_F(WidgetTest, GreedyEditBoxTakesKeysWithoutAClick) {
    char16_t text[16] = u"";
    Frame(0.0f, 0.0f);
    Type(u'z');
    UI_EditBox(text, 16, 0.5f, 0.5f, 0.2f, 1.0f, 1.0f, 'l', 0, 0, 0, 0);
    EXPECT_EQ(std::u16string(text), u"z");
}

TEST_F(WidgetTest, TooltipShowsOnlyAfterTheMouseRests) {
    auto hover = [&](f32 x, f32 y = 0.5f) {
        Frame(x, y);
        TOOLTIP_Set(u"Help");
        UI_TextButton(nullptr, 1, "A", 0.5f, 0.5f, 0.2f, 0);
        TOOLTIP_Draw();
    };
    // Moving by more than 0.015 each frame never starts the timer.
    for (int i = 0; i < 60; ++i) hover(0.46f + 0.02f * f32(i % 4));
    EXPECT_EQ(g_widgets.tooltipTimer, 0.0f);
    for (int i = 0; i < 60; ++i) hover(0.5f, 0.46f + 0.02f * f32(i % 4));  // up and down too
    EXPECT_EQ(g_widgets.tooltipTimer, 0.0f);
    // Resting: after 0.8 s the timer passes the showing point, at most 1 s.
    for (int i = 0; i < 60; ++i) hover(0.5f);
    EXPECT_GT(g_widgets.tooltipTimer, 0.8f);
    EXPECT_LE(g_widgets.tooltipTimer, 1.0f);
    // The widget ends with the staged text emptied.
    EXPECT_EQ(g_widgets.tooltipStaged[0], 0);
    // Moving away fades it out within 0.3 s.
    for (int i = 0; i < 20; ++i) {
        Frame(0.0f, 0.0f);
        UI_TextButton(nullptr, 1, "A", 0.5f, 0.5f, 0.2f, 0);
        TOOLTIP_Draw();
    }
    EXPECT_EQ(g_widgets.tooltipTimer, 0.0f);
}

// A press hides the tooltip even while the pointer rests, here on a check box; resting on
// after it comes back.
TEST_F(WidgetTest, PressingHidesTheTooltip) {
    i32 on = 0;
    auto rest = [&](bool left, int frames) {
        for (int i = 0; i < frames; ++i) {
            Frame(0.5f, 0.5f, left);
            TOOLTIP_Set(u"Help");
            UI_CheckBox(&on, 0.5f, 0.5f, 1.0f);
            TOOLTIP_Draw();
        }
    };
    rest(false, 70);
    ASSERT_GT(g_widgets.tooltipTimer, 0.8f);
    rest(true, 5);
    EXPECT_LT(g_widgets.tooltipTimer, 0.8f);
    // Held on, it fades out within 0.3 s like any dismissed tooltip.
    f32 lowest = 1.0f;
    for (int i = 0; i < 20; ++i) {
        rest(true, 1);
        lowest = std::min(lowest, g_widgets.tooltipTimer);
    }
    EXPECT_EQ(lowest, 0.0f);
    // Let go and rest again: once it has faded, the tooltip comes back.
    rest(false, 120);
    EXPECT_GT(g_widgets.tooltipTimer, 0.8f);
}

// The pointer moved a little from one button onto the one beside it: the first one's
// tooltip goes and the second one's comes.
TEST_F(WidgetTest, TooltipFollowsTheButtonUnderThePointer) {
    auto rest = [&](f32 x, int frames) {
        for (int i = 0; i < frames; ++i) {
            Frame(x, 0.5f);
            TOOLTIP_Set(u"first");
            UI_TextButton(nullptr, 1, "", 0.5f, 0.5f, 0.2f, 0);
            TOOLTIP_Set(u"second");
            UI_TextButton(nullptr, 2, "", 0.6f, 0.5f, 0.2f, 0);
            TOOLTIP_Draw();
        }
    };
    rest(0.545f, 60);
    ASSERT_EQ(std::u16string(g_widgets.tooltipArmed), u"first");
    ASSERT_GT(g_widgets.tooltipTimer, 0.8f);
    rest(0.555f, 60);
    EXPECT_EQ(std::u16string(g_widgets.tooltipArmed), u"second");
}

TEST_F(WidgetTest, TooltipKeyThatNoTooltipBearsStagesNothing) {
    TOOLTIP_Set(u"t:NoSuchKey");
    EXPECT_EQ(g_widgets.tooltipStaged[0], 0);
    TOOLTIP_Set(nullptr);
    EXPECT_EQ(g_widgets.tooltipStaged[0], 0);
}

TEST_F(WidgetTest, WidgetsPastTheNinetyNinthAreNotRun) {
    Frame(0.5f, 0.5f, true);
    for (int i = 0; i < 99; ++i) UI_Label("x", 0.1f, 0.1f);
    i32 on = 0;
    UI_CheckBox(&on, 0.5f, 0.5f, 1.0f);
    EXPECT_EQ(on, 0);
    EXPECT_EQ(g_widgets.nextId, 101u);
    f32 v = 0.5f;
    UI_Slider(&v, "S", 0.5f, 0.5f, 0.2f, 1);
    EXPECT_EQ(v, 0.5f);
}

}  // namespace
