// Pages loaded by content id from an archive made in the test: slots, styles, tooltips.
#include <filesystem>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "core/app.h"
#include "core/archive.h"
#include "core/archive_format.h"
#include "core/archive_write.h"
#include "core/config.h"
#include "core/input.h"
#include "core/timing.h"
#include "graphics/batch.h"
#include "graphics/device.h"
#include "graphics/font.h"
#include "graphics/render.h"
#include "graphics/texture.h"
#include "platform/d3d/recording.h"
#include "support/fixture_font.h"
#include "ui/page.h"
#include "ui/page_draw.h"
#include "ui/tooltip.h"
#include "ui/widget.h"

namespace {

typedef std::vector<std::pair<std::string, std::string>> Entries;

// Writes an archive holding the game id and the given entries.
void WriteArchive(const std::string& path, const Entries& entries) {
    // Every archive written here begins with the game id entry "ZEMB", the same id Use later
    // passes to LMO_FindArchives.
    std::vector<LmoSource> sources = {LMOW_FromText(LMO_GAMEID_CID, "#GAMEID ZEMB\n")};
    for (const auto& e : entries) sources.push_back(LMOW_FromText(e.first, e.second));
    std::string error;
    // An ASSERT in a void helper returns only from this helper, so a failed write marks the test
    // failed while the caller goes on.
    ASSERT_TRUE(LMOW_Write(path.c_str(), sources, &error)) << error;
}

// Each test calls Use to write its archive into a new temporary folder and make that folder
// current; TearDown undoes both.
class PageStoreTest : public ::testing::Test {
protected:
    // The order matters. The archive is written before the chdir, and archives are searched after
    // it, so only this folder's Pages.lmo is seen. PAG_ResetAll empties every slot, so no page
    // from an earlier test still counts as loaded. quit is cleared because a failed load sets it.
    void Use(const Entries& entries) {
        // mkdtemp fills in the XXXXXX in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/zb_pages_XXXXXX";
        folder_ = mkdtemp(pattern);
        char here[1024];
        // The starting folder is saved so TearDown can return to it.
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        previous_ = here;
        WriteArchive(folder_ + "/Pages.lmo", entries);
        ASSERT_EQ(chdir(folder_.c_str()), 0);
        ASSERT_TRUE(LMO_FindArchives("ZEMB"));
        PAG_ResetAll();
        g_App.quit = 0;
    }
    // Steps run in reverse of Use. The empty checks let it run when Use never set the folders. It
    // is also called by hand before a second Use; running it twice only repeats the chdir and a
    // removal of a folder already gone.
    void TearDown() override {
        LMO_ResetCurrent();
        if (!previous_.empty()) {
            EXPECT_EQ(chdir(previous_.c_str()), 0);
        }
        // The error_code overload keeps a failed removal from throwing during teardown.
        if (!folder_.empty()) { std::error_code ec; std::filesystem::remove_all(folder_, ec); }
        g_App.quit = 0;
    }
    std::string folder_, previous_;
};

// Defines two style items, Big and ToolTip. By the TXT field order read in page_test, Big carries
// halfW 0.3, angle 0.25, colour 1 0 0, mode 3, size 2 by 2.5 and font 2, plus blend 2 from BLE.
// ToolTip has halfW 0.2, so its box is 0.4 across.
const char kStyle[] =
    "TXT \"\" 0 0 0.3 0 0.25 1 0 0 3 2 2.5 67 0 2\nONA Big\nBLE 2\n"
    "TXT \"\" 0 0 0.2 0 0 0.2 0.2 0.2 0 0.5 0.5 67 0 0\nONA ToolTip\n";

TEST_F(PageStoreTest, APageIsReadOnceWhileItStaysInItsSlot) {
    Use({{"PAG_MAP", "TXT \"Map\"\nONA title\n"}, {"PAG_OTHER", "TXT \"Other\"\n"}});
    // PAG_Load returns true only when it reads the page from the archive.
    EXPECT_TRUE(PAG_Load("PAG_MAP", 1, false));
    PageTextItem* t = PAG_FindText("title", 1);
    ASSERT_NE(t, nullptr);
    // These edits last only while PAG_MAP stays in slot 1.
    t->hidden = 1;
    t->text[0] = u'X';
    // The page already in the slot, named in any case, is not read again, so the edited hidden
    // flag survives.
    EXPECT_FALSE(PAG_Load("PAG_MAP", 1, false));
    EXPECT_FALSE(PAG_Load("pag_map", 1, false));
    EXPECT_EQ(t->hidden, 1);
    // Another page in the slot and then the first again: back to the file's values.
    EXPECT_TRUE(PAG_Load("PAG_OTHER", 1, false));
    EXPECT_TRUE(PAG_Load("PAG_MAP", 1, false));
    t = PAG_FindText("title", 1);
    EXPECT_EQ(t->hidden, 0);
    EXPECT_EQ(std::u16string(t->text), u"Map");
    EXPECT_STREQ(PAG_Slot(1)->name, "PAG_MAP");
    EXPECT_EQ(g_App.quit, 0);
}

TEST_F(PageStoreTest, EmptiedSlotTakesTheSamePageAgain) {
    Use({{"PAG_MAP", "TXT \"Map\"\n"}});
    EXPECT_TRUE(PAG_Load("PAG_MAP", 0, false));
    // An empty name empties slot 0 but keeps the name PAG_MAP. The next PAG_MAP load still reads
    // the page, so an emptied slot does not count as holding it.
    EXPECT_FALSE(PAG_Load("", 0, false));
    EXPECT_STREQ(PAG_Slot(0)->name, "PAG_MAP");
    EXPECT_TRUE(PAG_Load("PAG_MAP", 0, false));
    EXPECT_EQ(PAG_Slot(0)->textCount, 1);
}

TEST_F(PageStoreTest, MissingPageLeavesTheSlotEmptyUnderTheNewName) {
    Use({{"PAG_MAP", "TXT \"Map\"\n"}});
    EXPECT_TRUE(PAG_Load("PAG_MAP", 3, false));
    // A name the archive lacks makes the load fail. The slot takes the new name with no items, and
    // quit becomes 1.
    EXPECT_FALSE(PAG_Load("PAG_MISSING", 3, false));
    EXPECT_STREQ(PAG_Slot(3)->name, "PAG_MISSING");
    EXPECT_EQ(PAG_Slot(3)->textCount, 0);
    EXPECT_EQ(g_App.quit, 1);
}

TEST_F(PageStoreTest, StylesApplyByPrefixedNames) {
    Use({{"PAG_STYLE", kStyle},
         {"PAG_MENU",
          "TXT \"A\" 0.1 0.2 0.3 0.4 0 0.5 0.5 0.5\nONA s:bIG-first\nALP 0.5\nVAL 4\n"
          "TXT \"B\" 0.1 0.2 0.3 0.4 0.75\nONA s:big\n"
          "TXT \"C\"\nONA s:unknown-third\n"}});
    // Styles come from the PAG_STYLE page and are loaded before the menu. The menu load passes
    // true, as every styled or tooltipped load here does.
    PAG_LoadStyles();
    EXPECT_EQ(PAG_StyleCount(), 2);
    // A style is found by name in any case: "tooltip" finds ToolTip.
    EXPECT_NE(PAG_FindStyle("tooltip"), nullptr);
    ASSERT_TRUE(PAG_Load("PAG_MENU", 0, true));
    const PageTextItem* a = PAG_FindText("first", 0);
    ASSERT_NE(a, nullptr);
    // "s:bIG-first" picks Big in any case. Its size, colour, font, blend and mode replace the
    // item's own, and the part after '-' becomes the name.
    EXPECT_FLOAT_EQ(a->sizeX, 2.0f);
    EXPECT_FLOAT_EQ(a->sizeY, 2.5f);
    EXPECT_FLOAT_EQ(a->r, 1.0f);
    EXPECT_FLOAT_EQ(a->g, 0.0f);
    EXPECT_FLOAT_EQ(a->b, 0.0f);
    EXPECT_EQ(a->font, 2);
    EXPECT_EQ(a->blend, 2);
    EXPECT_EQ(a->mode, 3);
    EXPECT_FLOAT_EQ(a->angle, 0.25f);  // its own angle was 0
    EXPECT_FLOAT_EQ(a->halfW, 0.3f);   // the box stays its own
    // Alpha and value slot come from the item's own ALP and VAL lines.
    EXPECT_FLOAT_EQ(a->alpha, 0.5f);
    EXPECT_EQ(a->valueSlot, 4);
    // Without '-' the name becomes empty; a non-zero angle is kept.
    const PageRecord* page = PAG_Slot(0);
    EXPECT_STREQ(page->texts[1].name, "");
    // B's fifth number gave angle 0.75, so the style's 0.25 replaces an angle only when it is 0.
    EXPECT_FLOAT_EQ(page->texts[1].angle, 0.75f);
    EXPECT_FLOAT_EQ(page->texts[1].sizeX, 2.0f);
    // An unknown style keeps the item's own values.
    EXPECT_STREQ(page->texts[2].name, "third");
    // A sizeX of 1 is the item default, as the failed-number case in page_test shows.
    EXPECT_FLOAT_EQ(page->texts[2].sizeX, 1.0f);
}

TEST_F(PageStoreTest, TooltipsAreNumberedFromOneAndLookedUpByKey) {
    Use({{"PAG_STYLE", kStyle},
         {"PAG_TOOLTIPS0", "TXT \"Starts the game\"\nONA Play\nTXT \"unnamed\"\n"},
         {"PAG_TOOLTIPS1", "TXT \"Leaves\"\nONA Quit\n"},
         {"PAG_MENU", "TXT \"Play\" 0.5 0.5 0.1 0.1 0 1 1 1 0 1 1 67 1\nONA t:PLAY-play\n"
                      "TXT \"Quit\"\nONA t:quit\nTXT \"x\"\nONA t:none-x\n"}});
    PAG_LoadStyles();
    // Tooltips are loaded after styles and before the menu, whose "t:" items get their
    // tooltipIndex while being loaded.
    PAG_LoadTooltips();
    // Play is 1 and Quit 2, even though the unnamed item sits between them, so only named items
    // are numbered. The count is one past the last index, because index 0 means no tooltip.
    EXPECT_EQ(PAG_TooltipCount(), 3);
    ASSERT_TRUE(PAG_Load("PAG_MENU", 0, true));
    const PageRecord* page = PAG_Slot(0);
    EXPECT_EQ(page->texts[0].tooltipIndex, 1);
    // The key before '-' picks the tooltip in any case ("PLAY" finds Play), and the part after it
    // becomes the name.
    EXPECT_STREQ(page->texts[0].name, "play");
    EXPECT_EQ(page->texts[1].tooltipIndex, 2);
    // The key "none" matches no tooltip, so the index stays 0.
    EXPECT_EQ(page->texts[2].tooltipIndex, 0);
    EXPECT_EQ(std::u16string(PAG_FindTooltip("quit")->text), u"Leaves");
    // After loading, slot 4 holds the last tooltip page read.
    EXPECT_STREQ(PAG_Slot(4)->name, "PAG_TOOLTIPS1");
    // A screen names a tooltip by its key, and its text is shown.
    TOOLTIP_Set(u"t:QUIT");
    EXPECT_EQ(std::u16string(g_widgets.tooltipStaged), u"Leaves");
    // Clearing the staged text keeps it from reaching later widget frames.
    TOOLTIP_Set(nullptr);
}

// Resting on a page's button, check box or radio button arms that item's tooltip.
TEST_F(PageStoreTest, ButtonsAndCheckBoxesShowTheirTooltips) {
    Use({{"PAG_STYLE", kStyle},
         {"PAG_TOOLTIPS0", "TXT \"Starts the game\"\nONA Play\nTXT \"Sound off\"\nONA Mute\n"
                           "TXT \"Gentle start\"\nONA Easy\n"},
         {"PAG_MENU", "TXT \"Play\" 0.3 0.5 0.1 0.05 0 1 1 1 0 1 1 67 1\nONA t:Play\n"
                      "TXT \"\" 0.7 0.5 0.03 0.035 0 1 1 1 0 0.31 0.31 67 -3 0\nONA t:Mute\nVAL 5\n"
                      "TXT \"Easy\" 0.5 0.8 0.1 0.05 0 1 1 1 0 1 1 67 2\nONA t:Easy\nVAL 6\n"}});
    PAG_LoadStyles();
    PAG_LoadTooltips();
    ASSERT_TRUE(PAG_Load("PAG_MENU", 0, true));
    // mute and level are bound to VAL slots 5 and 6, which the check box and radio button use.
    // They live on this stack frame, so they are unbound before the test ends.
    i32 mute = 0, level = 1;
    PAG_BindInt(5, &mute);
    PAG_BindInt(6, &level);
    const TimeState savedTime = g_Time;
    // A fixed 1/60 s step makes 60 frames one second of rest, which passes the 0.8 s showing
    // point.
    g_Time.frameSeconds = g_Time.gameSeconds = 1.0f / 60.0f;
    struct Case {
        f32 x, y;
        const char16_t* tooltip;
    };
    for (const Case& c : {Case{0.3f, 0.5f, u"Starts the game"}, Case{0.7f, 0.5f, u"Sound off"},
                          Case{0.5f, 0.8f, u"Gentle start"}}) {
        // Widget and mouse state are cleared for each case, so one case's armed tooltip and timer
        // cannot carry into the next.
        std::memset(&g_widgets, 0, sizeof g_widgets);
        UI_ResetFrameState();
        g_Mouse = {};
        g_Mouse.x = c.x;
        g_Mouse.y = c.y;
        for (int i = 0; i < 60; ++i) {
            UI_BeginFrame();
            PAG_Run(0);
            TOOLTIP_Draw();
        }
        EXPECT_EQ(std::u16string(g_widgets.tooltipArmed), c.tooltip);
        EXPECT_GT(g_widgets.tooltipTimer, 0.8f);
    }
    PAG_BindInt(5, nullptr);
    PAG_BindInt(6, nullptr);
    g_Time = savedTime;
    g_Mouse = {};
}

TEST_F(PageStoreTest, TooltipsStopAtAMissingFirstPageAndAtTheTableSize) {
    // Builds one named TXT item per number from `from` to `to - 1`, keyed tip<from> through tip<to
    // - 1>.
    auto tips = [](int from, int to) {
        std::string page;
        for (int i = from; i < to; ++i) page += "TXT \"tip\"\nONA tip" + std::to_string(i) + "\n";
        return page;
    };
    // Without PAG_TOOLTIPS0 nothing is read, and PAG_TOOLTIPS1 is ignored, so the count is the
    // empty table's 1.
    Use({{"PAG_TOOLTIPS1", tips(0, 10)}});
    PAG_LoadTooltips();
    EXPECT_EQ(PAG_TooltipCount(), 1);
    TearDown();
    Use({{"PAG_TOOLTIPS0", tips(0, 60)},
         {"PAG_TOOLTIPS1", tips(60, 120)},
         {"PAG_TOOLTIPS2", "TXT \"late\"\nONA late\n"}});
    PAG_LoadTooltips();
    // 120 named entries are offered, but the table stops at PAG_TOOLTIP_TABLE. tip98 is the last
    // kept, tip99 the first dropped, and PAG_TOOLTIPS2 is never reached.
    EXPECT_EQ(PAG_TooltipCount(), PAG_TOOLTIP_TABLE);
    EXPECT_NE(PAG_FindTooltip("tip98"), nullptr);
    EXPECT_EQ(PAG_FindTooltip("tip99"), nullptr);
    EXPECT_EQ(PAG_FindTooltip("late"), nullptr);
}

// A long tooltip wraps its words at the width of the "ToolTip" style's box.
TEST_F(PageStoreTest, TooltipWrapsAtItsStylesWidth) {
    Use({{"PAG_STYLE", kStyle}});  // the ToolTip box is 0.4 across
    PAG_LoadStyles();
    FontRecord* font = TEST_UseFixtureFont();
    ASSERT_NE(font, nullptr);
    const DisplaySettings savedDisplay = g_Display;
    // An 800 by 600 display turns the 0.4 box width into 320 pixels in the checks below.
    g_Display = {1, 800, 600, 0, 0};
    // The recording device logs each draw call. It and the other globals changed here are restored
    // at the end.
    RecordingDevice dev;
    TEX_Reset();
    DEV_SetDeviceForTests(&dev);
    RND_ResetCache();
    UI_InstallTextHooks();
    const TimeState savedTime = g_Time;
    g_Time.frameSeconds = 0.02f;
    std::memset(&g_widgets, 0, sizeof g_widgets);
    UI_ResetFrameState();
    g_Mouse = {};
    g_Mouse.x = 0.05f;
    g_Mouse.y = 0.3f;
    std::u16string text;
    // Thirty "aa " groups are far wider than the box, so the text must wrap.
    for (int i = 0; i < 30; ++i) text += u"aa ";
    for (int i = 0; i < 60; ++i) {
        UI_BeginFrame();
        TOOLTIP_Set(text.c_str());
        // The button is drawn after TOOLTIP_Set each frame, so resting on it arms the staged text.
        UI_TextButton(nullptr, 1, "", 0.05f, 0.3f, 0.2f, 0);
        // Clearing the log first means that, after the loop, it holds only the last frame's
        // tooltip draw.
        dev.ClearLog();
        TOOLTIP_Draw();
    }
    // The glyphs' left and right ends on each line, by the line's top.
    std::map<i32, std::pair<f32, f32>> lines;
    for (const RecordedCall& c : dev.calls) {
        // Each glyph is drawn as one four-vertex DrawPrimitiveUP; every other call is skipped.
        if (c.name != "DrawPrimitiveUP" || c.data.size() != 4 * sizeof(ScreenVertex)) continue;
        ScreenVertex v[4];
        std::memcpy(v, c.data.data(), sizeof v);
        if (std::fabs(v[0].u - 0.1f) > 1e-4f) continue;  // not an 'a'
        // Lines are keyed by the first vertex's y, rounded to a pixel. emplace keeps the entry
        // already there, and min and max widen it: glyphs spanning x 100 to 110 and 300 to 310
        // give (100, 310).
        auto at = lines.emplace(i32(std::lround(v[0].y)), std::make_pair(v[0].x, v[1].x)).first;
        at->second.first = std::min(at->second.first, v[0].x);
        at->second.second = std::max(at->second.second, v[1].x);
    }
    f32 widest = 0.0f;
    for (const auto& line : lines) widest = std::max(widest, line.second.second - line.second.first);
    EXPECT_GE(lines.size(), 2u);
    // 0.4 × 800 = 320 pixels, the box width.
    EXPECT_LE(widest, 0.4f * 800.0f);
    EXPECT_GT(widest, 0.3f * 800.0f);  // and uses the width it has
    TXT_SetHooks(TextHooks{});
    TXT_FreeFont(font);
    DEV_SetDeviceForTests(nullptr);
    TEX_Reset();
    g_Display = savedDisplay;
    g_Time = savedTime;
    g_Mouse = {};
    std::memset(&g_widgets, 0, sizeof g_widgets);
    UI_ResetFrameState();
}

}  // namespace
