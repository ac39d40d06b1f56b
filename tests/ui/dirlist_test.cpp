// The directory list over temporary folders, and the list box on a small page.
#include <filesystem>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "core/input.h"
#include "core/timing.h"
#include "graphics/language.h"
#include "ui/dirlist.h"
#include "ui/page.h"
#include "ui/page_draw.h"
#include "ui/widget.h"

namespace {

std::u16string Wide(const std::string& s) {
    std::u16string w;
    for (char c : s) w += char16_t(u8(c));
    return w;
}

class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/zb_list_XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempFolder() { std::error_code ec; std::filesystem::remove_all(path, ec); }
    void Dir(const std::string& name) { mkdir((path + "/" + name).c_str(), 0700); }
    void File(const std::string& name) {
        if (FILE* f = std::fopen((path + "/" + name).c_str(), "w")) std::fclose(f);
    }
    std::string path;
};

i32 Read(const std::string& path, const char* ext = "mp3") {
    char16_t buffer[512];
    std::u16string w = Wide(path);
    std::memcpy(buffer, w.c_str(), (w.size() + 1) * sizeof(char16_t));
    return LIST_ReadFolder(buffer, ext, "icon_mp3");
}

std::u16string Name(i32 i) { return g_DirList.entries[i].name; }

TEST(DirList, OneHundredFiftyFoldersGiveTheWayBackAndNinetyNineSorted) {
    TempFolder t;
    char name[32];
    for (int i = 149; i >= 0; --i) {
        std::snprintf(name, sizeof name, "Folder%03d", i);
        t.Dir(name);
    }
    t.File("song.mp3");
    EXPECT_EQ(Read(t.path), 100);
    EXPECT_EQ(Name(0), u"T_MP3_11");
    EXPECT_STREQ(g_DirList.entries[0].icon, "icon_back");
    EXPECT_EQ(Name(1), u"Folder000");
    EXPECT_EQ(Name(99), u"Folder098");
    for (int i = 1; i < 100; ++i) {
        EXPECT_STREQ(g_DirList.entries[i].icon, "icon_dir");
        EXPECT_EQ(g_DirList.entries[i].selectable, 1);
    }
    EXPECT_EQ(g_DirList.thumbY, -1.0f);
}

TEST(DirList, FilesMatchTheirLastThreeLettersWithoutCase) {
    TempFolder t;
    t.Dir("b_dir");
    t.Dir("A_dir");
    t.Dir(".hidden");
    t.File("Loud.MP3");
    t.File("abmp3");
    t.File("xmp3");
    t.File("tune.ogg");
    t.File("clip.mp4");  // shares two of the three letters
    t.File(".secret.mp3");
    t.File(std::string(140, 'l') + ".mp3");  // too long for an entry: skipped
    ASSERT_EQ(Read(t.path + "/"), 5);
    EXPECT_EQ(Name(1), u"A_dir");
    EXPECT_EQ(Name(2), u"b_dir");
    EXPECT_EQ(Name(3), u"abmp3");
    EXPECT_EQ(Name(4), u"Loud.MP3");
    EXPECT_STREQ(g_DirList.entries[4].icon, "icon_mp3");
    EXPECT_EQ(g_DirList.entries[4].selectable, 0);
    // Without a three-letter extension no file is listed.
    EXPECT_EQ(Read(t.path, "mp"), 3);
}

TEST(DirList, MissingFolderGivesTheWayBackOnly) {
    EXPECT_EQ(Read("/nonexistent/zb/folder"), 1);
    EXPECT_STREQ(g_DirList.entries[0].icon, "icon_back");
    EXPECT_EQ(g_DirList.entries[0].selectable, 1);  // the player can always go back
}

TEST(DirList, NamesAreConvertedFromUtf8) {
    TempFolder t;
    t.Dir("caf\xc3\xa9");
    ASSERT_EQ(Read(t.path), 2);
    EXPECT_EQ(Name(1), u"caf\u00e9");
}

TEST(DirList, SortTakesLettersAsLowerCase) {
    g_DirList.count = 0;
    LIST_Add(u"beta", nullptr, 1);
    LIST_Add(u"Alpha", "x", 1);
    LIST_Add(u"alpha", "y", 1);
    LIST_Sort(0, 2);
    EXPECT_EQ(Name(0), u"Alpha");  // equal names keep their order
    EXPECT_EQ(Name(1), u"alpha");
    EXPECT_EQ(Name(2), u"beta");
    EXPECT_STREQ(g_DirList.entries[2].icon, "");
}

// n names in reverse order: pass k swaps n - k neighbours and carries the largest
// name left to the end. The sort stops after the pass whose swaps bring the total to
// 1,000 or more, so after p passes the first n - p names are still reversed.
TEST(DirList, SortStopsAfterThePassThatReachesAThousandSwaps) {
    auto key = [](int i) {
        std::u16string s;
        s += char16_t(u'A' + i / 10);
        s += char16_t(u'0' + i % 10);
        return s;
    };
    struct Case {
        int names, passes;
    } cases[] = {
        {100, 11},  // 945 swaps after 10 passes, 1,034 after 11
        {71, 16},   // exactly 1,000 after 16 passes: the sort stops there
        {65, 19},   // exactly 999 after 18 passes: one more pass
        {44, 43},   // 946 swaps sort it completely
    };
    for (const Case& c : cases) {
        g_DirList.count = 0;
        for (int i = c.names - 1; i >= 0; --i) ASSERT_TRUE(LIST_Add(key(i).c_str(), nullptr, 1));
        EXPECT_EQ(LIST_Add(u"more", nullptr, 1), c.names < 100);  // the list holds 100 names
        g_DirList.count = c.names;
        LIST_Sort(0, c.names - 1);
        const int unsorted = c.names - c.passes;
        for (int i = 0; i < c.names; ++i) {
            const int want = i < unsorted ? unsorted - 1 - i : i;
            ASSERT_EQ(Name(i), key(want)) << c.names << " names, position " << i;
        }
    }
    EXPECT_FALSE(LIST_Add(nullptr, nullptr, 1));
}

TEST(DirList, DrivesAreTheHomeFolderAndTheRoot) {
    static const char kLanguage[] = "\xEF\xBB\xBFT_MP3_12 \"Drive ~1\"\n";
    ASSERT_TRUE(TXT_LoadLanguageData(reinterpret_cast<const u8*>(kLanguage), sizeof kLanguage - 1,
                                     nullptr, 0));
    LIST_ReadDrives();
    ASSERT_GE(g_DirList.count, 1);
    for (i32 i = 0; i < g_DirList.count; ++i) {
        EXPECT_STREQ(g_DirList.entries[i].icon, "icon_drive");
        EXPECT_EQ(g_DirList.entries[i].selectable, 1);  // a drive is opened like a folder
        EXPECT_NE(LIST_DriveRoot(g_DirList.entries[i].name), nullptr);
    }
    const DirEntry& last = g_DirList.entries[g_DirList.count - 1];
    EXPECT_EQ(std::u16string(last.name), u"Drive /");
    EXPECT_EQ(std::u16string(LIST_DriveRoot(last.name)), u"/");
    EXPECT_EQ(LIST_DriveRoot(u"no such drive"), nullptr);
}

// A browse page: five rows, icons, the hit box, a scroll bar and the icon templates.
const char kPage[] =
    "PIC \"simple\" 0.5 0.5 0.3 0.3\nONA box\n"
    "PIC \"simple\" 0.85 0.5 0.02 0.25\nONA sliderback\n"
    "PIC \"simple\" 0.85 0.3 0.02 0.03\nONA slider\n"
    "PIC \"simple\" 0.3 0.3 0.02 0.02 0.5 0.5 1 1\nONA icon_dir\n"
    "PIC \"simple\" 0.3 0.3 0.02 0.02 0 0 0.5 0.5\nONA icon_back\n"
    "PIC \"simple\" 0.25 0.3 0.01 0.01\nONA icon0\nPIC \"simple\"\nONA icon1\n"
    "PIC \"simple\"\nONA icon2\nPIC \"simple\"\nONA icon3\nPIC \"simple\"\nONA icon4\n"
    "TXT \"\" 0.5 0.3 0.25 0.04\nONA entry0\nTXT \"\" 0.4 0.1 0.1 0.1\nONA entry1\n"
    "TXT \"\" 0 0 0 0\nONA entry2\nTXT \"\" 0 0 0 0\nONA entry3\n"
    "TXT \"\" 0.1 0.7 0.1 0.1\nONA entry4\n";

class ListBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        PAG_ResetAll();
        PAG_Select(2);
        PAG_Parse(kPage, sizeof kPage - 1);
        std::memset(&g_Mouse, 0, sizeof g_Mouse);
        std::memset(&g_widgets, 0, sizeof g_widgets);
        g_Time.frameSeconds = 1.0f / 60.0f;
        UI_ResetFrameState();
        LIST_Reset(2);
    }
    void Fill(int n) {
        g_DirList.count = 0;
        LIST_Add(u"T_MP3_11", "icon_back", 1);
        char16_t name[8] = u"dir00";
        for (int i = 1; i < n; ++i) {
            name[3] = char16_t(u'0' + i / 10);
            name[4] = char16_t(u'0' + i % 10);
            LIST_Add(name, "icon_dir", 1);
        }
        g_DirList.thumbY = -1.0f;
    }
    bool Frame(f32 x, f32 y, bool left = false, bool doubleClick = false) {
        g_Mouse.x = x;
        g_Mouse.y = y;
        g_Mouse.leftPressed = left && !g_Mouse.leftPrevious;
        g_Mouse.leftPrevious = g_Mouse.leftDown = left;
        g_Mouse.doubleClick = doubleClick;
        UI_BeginFrame();
        return UI_ListBox(2, false);
    }
    PageTextItem* Row(int n) {
        char name[16];
        std::snprintf(name, sizeof name, "entry%d", n);
        return PAG_FindText(name, 2);
    }
    PagePictureItem* Picture(const char* name) { return PAG_FindPicture(name, 2); }
};

TEST_F(ListBoxTest, LayoutSpacesRowsAndIconsEvenly) {
    EXPECT_EQ(g_DirList.visibleRows, 5);
    EXPECT_FLOAT_EQ(Row(2)->y, 0.5f);
    EXPECT_FLOAT_EQ(Row(4)->y, 0.7f);
    EXPECT_FLOAT_EQ(Row(3)->x, 0.5f);
    EXPECT_FLOAT_EQ(Row(3)->halfW, 0.25f);
    EXPECT_FLOAT_EQ(Picture("icon4")->y, 0.7f);
    EXPECT_FLOAT_EQ(Picture("icon2")->halfW, 0.01f);
    EXPECT_FLOAT_EQ(Picture("icon3")->halfH, 0.01f);
    EXPECT_FLOAT_EQ(Picture("icon3")->x, 0.25f);
    EXPECT_EQ(Picture("icon_dir")->hidden, 1);
    EXPECT_FLOAT_EQ(g_DirList.listLeft, 0.2f);
    EXPECT_FLOAT_EQ(g_DirList.rowHalfHeight, 0.04f);
    // Every row is printed in the first row's font, at its size.
    Row(0)->font = 3;
    Row(0)->sizeX = 0.7f;
    Row(0)->sizeY = 0.6f;
    LIST_Reset(2);
    for (int n = 1; n < 5; ++n) {
        EXPECT_EQ(Row(n)->font, 3) << n;
        EXPECT_FLOAT_EQ(Row(n)->sizeX, 0.7f) << n;
        EXPECT_FLOAT_EQ(Row(n)->sizeY, 0.6f) << n;
    }
}

TEST_F(ListBoxTest, FewerEntriesThanRowsHideTheRestAndTheSlider) {
    Fill(3);
    Frame(0.0f, 0.0f);
    EXPECT_EQ(Row(0)->hidden, 0);
    EXPECT_EQ(std::u16string(Row(1)->text), u"dir01");
    EXPECT_EQ(Row(3)->hidden, 1);
    EXPECT_EQ(Picture("icon3")->hidden, 1);
    EXPECT_EQ(Picture("icon1")->hidden, 0);
    EXPECT_FLOAT_EQ(Picture("icon1")->uStart, 0.5f);
    EXPECT_EQ(Picture("slider")->hidden, 1);
    // A list that just fills its rows has nothing to scroll either; one entry more has.
    for (int extra : {0, 1}) {
        Fill(g_DirList.visibleRows + extra);
        Frame(0.0f, 0.0f);
        EXPECT_EQ(Picture("slider")->hidden, extra == 0 ? 1 : 0) << extra;
    }
}

TEST_F(ListBoxTest, ClickSelectsAndDoubleClickReports) {
    Fill(3);
    Frame(0.5f, 0.4f);
    EXPECT_FLOAT_EQ(Row(1)->r, 0.45f);
    EXPECT_FLOAT_EQ(Row(1)->g, 0.4f);
    EXPECT_FLOAT_EQ(Row(1)->b, 0.3f);
    EXPECT_FALSE(Frame(0.5f, 0.4f, true));
    EXPECT_EQ(std::u16string(g_DirList.selectedName), u"dir01");
    EXPECT_STREQ(g_DirList.selectedIcon, "icon_dir");
    Frame(0.5f, 0.4f);
    EXPECT_FLOAT_EQ(Row(1)->r, 0.7f);
    EXPECT_FLOAT_EQ(Row(1)->g, 0.6f);
    EXPECT_FLOAT_EQ(Row(1)->b, 0.4f);
    EXPECT_TRUE(Frame(0.5f, 0.4f, true, true));
    // Outside the box's x range nothing is hovered.
    EXPECT_FALSE(Frame(0.9f, 0.4f, false, true));
}

TEST_F(ListBoxTest, FileRowsAreNotSelectable) {
    g_DirList.count = 0;
    LIST_Add(u"song.mp3", "icon_mp3", 0);
    Frame(0.5f, 0.3f);
    EXPECT_FALSE(Frame(0.5f, 0.3f, true, true));
    EXPECT_EQ(g_DirList.selectedName[0], 0);
    EXPECT_FLOAT_EQ(Row(0)->r, 0.3f);
}

TEST_F(ListBoxTest, WheelAndDraggingTheSliderScroll) {
    Fill(20);
    Frame(0.0f, 0.0f);
    EXPECT_EQ(Picture("slider")->hidden, 0);
    EXPECT_FLOAT_EQ(Picture("slider")->y, 0.25f + 0.045f);
    // The wheel turned towards the player scrolls down, away scrolls back up.
    for (i32 wheel : {-1, -1, 1}) {
        g_Mouse.wheel = wheel;
        Frame(0.0f, 0.0f);
    }
    g_Mouse.wheel = 0;
    EXPECT_EQ(g_DirList.top, 1);
    EXPECT_GT(Picture("slider")->y, 0.25f + 0.045f);  // the thumb follows the list down
    // Grab the slider where it now stands and drag it past the end of its travel.
    f32 y = Picture("slider")->y;
    Frame(0.0f, 0.0f);
    Frame(0.85f, y, true);
    EXPECT_EQ(g_DirList.dragging, 1);
    Frame(0.85f, 0.95f, true);
    EXPECT_EQ(g_DirList.top, 15);
    EXPECT_FLOAT_EQ(Picture("slider")->y, 0.75f - 0.045f);  // held at the end of its travel
    EXPECT_EQ(std::u16string(Row(4)->text), u"dir19");
    Frame(0.5f, 0.5f, true);  // still dragging, the pointer over a row: no row answers
    for (int n = 0; n < 5; ++n) EXPECT_FLOAT_EQ(Row(n)->r, 0.3f) << n;
    Frame(0.85f, 0.95f, true);
    Frame(0.85f, 0.95f, false);
    EXPECT_EQ(g_DirList.dragging, 0);
    // The last page stays full: the wheel scrolls no further.
    g_Mouse.wheel = -1;
    Frame(0.0f, 0.0f);
    g_Mouse.wheel = 0;
    EXPECT_EQ(g_DirList.top, 15);
}

// The page's up and down arrows (button ids 1 and 2) scroll one row each.
TEST_F(ListBoxTest, ArrowsScrollOneRow) {
    std::string page = std::string(kPage) + "TXT \"\" 0.95 0.2 0.02 0.03 0 1 1 1 3 0.15 0.15 67 1 0\n"
                                            "TXT \"\" 0.95 0.8 0.02 0.03 0 1 1 1 4 0.15 0.15 67 2 0\n";
    PAG_ResetAll();
    PAG_Select(2);
    PAG_Parse(page.data(), u32(page.size()));
    LIST_Reset(2);
    Fill(20);
    auto click = [&](f32 y) {
        for (bool left : {true, false}) {
            g_Mouse.x = 0.95f;
            g_Mouse.y = y;
            g_Mouse.leftPressed = left;
            g_Mouse.leftDown = left;
            UI_BeginFrame();
            PAG_Run(2);
            UI_ListBox(2, false);
        }
    };
    click(0.8f);
    click(0.8f);
    EXPECT_EQ(g_DirList.top, 2);
    click(0.2f);
    EXPECT_EQ(g_DirList.top, 1);
}

TEST_F(ListBoxTest, OneRowAndZeroTravelStayFinite) {
    static const char kOne[] =
        "PIC \"simple\" 0.5 0.5 0.3 0.3\nONA box\n"
        "PIC \"simple\" 0.85 0.5 0.02 0.03\nONA sliderback\n"
        "PIC \"simple\" 0.85 0.5 0.02 0.03\nONA slider\n"
        "PIC \"simple\" 0.25 0.5 0.01 0.01\nONA icon0\n"
        "TXT \"\" 0.5 0.5 0.25 0.04\nONA entry0\n";
    PAG_ResetAll();
    PAG_Select(2);
    PAG_Parse(kOne, sizeof kOne - 1);
    LIST_Reset(2);
    EXPECT_EQ(g_DirList.visibleRows, 1);
    EXPECT_FALSE(std::isnan(Picture("icon0")->y));
    Fill(5);
    Frame(0.0f, 0.0f);
    Frame(0.85f, 0.5f, true);
    Frame(0.85f, 0.9f, true);
    EXPECT_FALSE(std::isnan(Picture("slider")->y));
    EXPECT_GE(g_DirList.top, 0);
    EXPECT_LE(g_DirList.top, 4);
}

// A row's icon shows the picture named by its entry.
TEST_F(ListBoxTest, RowIconsShowTheirEntrysPicture) {
    Picture("icon_back")->texture = 41;
    Picture("icon_dir")->texture = 42;
    Fill(2);
    Frame(0.0f, 0.0f);
    EXPECT_EQ(Picture("icon0")->texture, 41);
    EXPECT_EQ(Picture("icon1")->texture, 42);
    // and the part of the texture the template shows: u 0.5 to 1, v 0.5 to 1 for a folder
    const PagePictureItem* icon = Picture("icon1");
    EXPECT_FLOAT_EQ(icon->uStart, 0.5f);
    EXPECT_FLOAT_EQ(icon->vStart, 0.5f);
    EXPECT_FLOAT_EQ(icon->uEnd, 1.0f);
    EXPECT_FLOAT_EQ(icon->vEnd, 1.0f);
}

// A press on the track below the thumb neither grabs it nor scrolls.
TEST_F(ListBoxTest, PressOnTheTrackBelowTheThumbDoesNotGrabIt) {
    Fill(20);
    Frame(0.0f, 0.0f);
    const PagePictureItem* thumb = Picture("slider");
    Frame(thumb->x, thumb->y + 2.0f * thumb->halfH, true);
    EXPECT_EQ(g_DirList.dragging, 0);
    EXPECT_EQ(g_DirList.top, 0);
}

// The scroll bar's thumb shows its resting, lit and held rows of art.
TEST_F(ListBoxTest, SliderThumbLightsUnderThePointerAndWhileHeld) {
    Fill(20);
    Frame(0.0f, 0.0f);
    const PagePictureItem* thumb = Picture("slider");
    const f32 x = thumb->x, y = thumb->y;
    struct Case {
        f32 mouseX;
        bool left;
        f32 vStart;
    } cases[] = {{0.0f, false, 0.0f}, {x, false, 0.33f}, {x, true, 0.66f}};
    for (const Case& c : cases) {
        Frame(c.mouseX, y, c.left);
        EXPECT_FLOAT_EQ(thumb->vStart, c.vStart) << c.mouseX << " " << c.left;
        EXPECT_FLOAT_EQ(thumb->vEnd, c.vStart + 0.33f) << c.mouseX << " " << c.left;
    }
}

}  // namespace
