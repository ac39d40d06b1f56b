// The page reader and the page store.
#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>

#include "core/app.h"
#include "ui/page.h"

namespace {

// Turns item text into a u16string so EXPECT_EQ can compare it and print it on failure.
std::u16string Text(const char16_t* s) { return std::u16string(s); }

class PageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An illegal tag sets quit to 1, and many tests check it, so each test starts with it
        // clear and every slot reset.
        PAG_ResetAll();
        g_App.quit = 0;
    }
    void TearDown() override { g_App.quit = 0; }

    // Reads page text into slot 0 as a fresh page.
    PageRecord* Parse(const std::string& text) {
        PAG_Select(0);
        PageRecord* page = PAG_Current();
        // Zeroing both counts makes PAG_Parse fill an empty page. Without it, items from an
        // earlier Parse in the same test would remain.
        page->textCount = page->pictureCount = 0;
        // PAG_Parse reads exactly size bytes, so the text needs no terminating zero.
        PAG_Parse(text.data(), u32(text.size()));
        return page;
    }
};

TEST_F(PageTest, TextTagReadsQuotedTextAndFourteenNumbers) {
    // Fourteen numbers follow the text in the order x, y, halfW, halfH, angle, r, g, b, mode,
    // sizeX, sizeY, align, buttonId, font. align is a character code: 108 gives 'l'.
    PageRecord* p = Parse(
        "TXT \"Play\" 0.25 0.4 0.1 0.05 0.5 1 0.5 0 2 1.5 2 108 7 2\n"
        "ONA play\nBLE 2\nVAL 3\nALP 0.75\nEND\n");
    ASSERT_EQ(p->textCount, 1);
    const PageTextItem& t = p->texts[0];
    EXPECT_EQ(Text(t.text), u"Play");
    EXPECT_FLOAT_EQ(t.x, 0.25f);
    EXPECT_FLOAT_EQ(t.y, 0.4f);
    EXPECT_FLOAT_EQ(t.halfW, 0.1f);
    EXPECT_FLOAT_EQ(t.halfH, 0.05f);
    EXPECT_FLOAT_EQ(t.angle, 0.5f);
    EXPECT_FLOAT_EQ(t.r, 1.0f);
    EXPECT_FLOAT_EQ(t.g, 0.5f);
    EXPECT_FLOAT_EQ(t.b, 0.0f);
    EXPECT_EQ(t.mode, 2);
    EXPECT_FLOAT_EQ(t.sizeX, 1.5f);
    EXPECT_FLOAT_EQ(t.sizeY, 2.0f);
    EXPECT_EQ(t.align, 'l');
    EXPECT_EQ(t.buttonId, 7);
    EXPECT_EQ(t.font, 2);
    EXPECT_STREQ(t.name, "play");
    EXPECT_EQ(t.blend, 2);
    EXPECT_EQ(t.valueSlot, 3);
    EXPECT_FLOAT_EQ(t.alpha, 0.75f);
    EXPECT_EQ(g_App.quit, 0);
}

TEST_F(PageTest, PictureTagReadsSeventeenNumbersAndPanels) {
    PageRecord* p = Parse(
        "PIC \"DiAlOg\" 0.5 0.5 0.3 0.2 0 0 1 1 1 1 1 2 0.1 1 1 3.5 4\nONA frame\nALP 0.5\n"
        "PIC \"simple\" 0.1 0.2 0.3 0.4 0 0 1 1 0.5 0.5 0.5 -1 0 0 0 0 0\n"
        "PIC \"TEX_NO_SUCH_TEXTURE\"\n");
    ASSERT_EQ(p->pictureCount, 3);
    const PagePictureItem& a = p->pictures[0];
    // "DiAlOg" gives texture 0 and "simple" gives -1.
    EXPECT_EQ(a.texture, 0);
    EXPECT_FLOAT_EQ(a.halfW, 0.3f);
    EXPECT_EQ(a.blend, 2);
    EXPECT_FLOAT_EQ(a.angle, 0.1f);
    EXPECT_EQ(a.layer, 1);
    EXPECT_EQ(a.effect, 1);
    EXPECT_FLOAT_EQ(a.spinSpeed, 3.5f);
    EXPECT_EQ(a.buttonId, 4);
    EXPECT_STREQ(a.name, "frame");
    EXPECT_FLOAT_EQ(a.alpha, 0.5f);
    EXPECT_EQ(p->pictures[1].texture, -1);
    // A name that no texture bears draws the window panel, with the defaults kept.
    EXPECT_EQ(p->pictures[2].texture, 0);
    // No numbers followed, so halfW keeps its default of 0.15.
    EXPECT_FLOAT_EQ(p->pictures[2].halfW, 0.15f);
    EXPECT_FLOAT_EQ(p->pictures[2].uEnd, 1.0f);
}

TEST_F(PageTest, NumberThatFailsKeepsDefaultAndIsReadAsNextTag) {
    // "x" fails as a number: every later field keeps its default and "x" is an illegal tag.
    PageRecord* p = Parse("TXT \"A\" 0.1 0.2 x 9 9\nONA later\n");
    ASSERT_EQ(p->textCount, 1);
    EXPECT_FLOAT_EQ(p->texts[0].x, 0.1f);
    EXPECT_FLOAT_EQ(p->texts[0].y, 0.2f);
    EXPECT_FLOAT_EQ(p->texts[0].halfW, 0.2f);
    EXPECT_FLOAT_EQ(p->texts[0].sizeX, 1.0f);
    EXPECT_EQ(p->texts[0].align, 'C');
    // quit is 1 because "x" was read as an illegal tag.
    EXPECT_EQ(g_App.quit, 1);
    // Reading went on: the name still reached the item.
    EXPECT_STREQ(p->texts[0].name, "later");
}

TEST_F(PageTest, IntegerFieldStopsAtTheDecimalPoint) {
    // "2.5" as mode reads 2; ".5" is then read as sizeX.
    PageRecord* p = Parse("TXT \"A\" 0 0 0 0 0 0 0 0 2.5 3 67 1 0\n");
    EXPECT_EQ(p->texts[0].mode, 2);
    EXPECT_FLOAT_EQ(p->texts[0].sizeX, 0.5f);
    EXPECT_FLOAT_EQ(p->texts[0].sizeY, 3.0f);
    // The split number shifts every later field by one. "2.5" gives mode 2 and sizeX .5, then 3
    // gives sizeY and 67 gives align, leaving 1 and 0 for buttonId and font.
    EXPECT_EQ(p->texts[0].align, 67);
}

TEST_F(PageTest, QuotedTextSpansLinesAndDropsCarriageReturns) {
    // Text before the opening quote is skipped without error. Inside the quotes \r is dropped and
    // \n kept.
    PageRecord* p = Parse("TXT junk before \"two\r\nlines\" 0.5\r\nEND");
    EXPECT_EQ(Text(p->texts[0].text), u"two\nlines");
    EXPECT_FLOAT_EQ(p->texts[0].x, 0.5f);
    EXPECT_EQ(g_App.quit, 0);
}

TEST_F(PageTest, HighBytesWidenByteForByte) {
    // Each byte becomes the code unit of the same value (0xE9 becomes U+00E9), so the text is read
    // as Latin-1, not UTF-8.
    PageRecord* p = Parse("TXT \"caf\xe9\"");
    EXPECT_EQ(Text(p->texts[0].text), u"caf\u00e9");
}

TEST_F(PageTest, PageEndsAtEndTagOrEndOfData) {
    // END stops reading. Without END, reading runs to the end of the data.
    PageRecord* p = Parse("TXT \"A\"\nEND\nTXT \"B\"\n");
    EXPECT_EQ(p->textCount, 1);
    p = Parse("TXT \"A\"\nTXT \"B\"");
    EXPECT_EQ(p->textCount, 2);
    EXPECT_EQ(g_App.quit, 0);
}

TEST_F(PageTest, UnclosedQuoteStopsAtTheEndOfTheBlock) {
    // The block is cut before the closing quote and the rest of the buffer.
    const std::string text = "TXT \"never closed and more\" 0.3";
    PAG_Select(0);
    // The 17 bytes end after `TXT "never closed`. The text stops at the block's end without its
    // quote, and x keeps its default 0.5.
    PAG_Parse(text.data(), 17);
    PageRecord* p = PAG_Current();
    ASSERT_EQ(p->textCount, 1);
    EXPECT_EQ(Text(p->texts[0].text), u"never closed");
    EXPECT_FLOAT_EQ(p->texts[0].x, 0.5f);
    // Before any opening quote.
    p = Parse("TXT   ");
    EXPECT_EQ(Text(p->texts[0].text), u"");
}

TEST_F(PageTest, TagIsDecidedByItsFirstThreeCharacters) {
    // Only the first three characters name a tag, in upper case. "TXTX" reads as TXT, while "TX"
    // and "txt" are illegal.
    PageRecord* p = Parse("TXTX \"four letters\"\n");
    EXPECT_EQ(p->textCount, 1);
    EXPECT_EQ(g_App.quit, 0);
    Parse("TX \"two\"\n");
    EXPECT_EQ(g_App.quit, 1);
    g_App.quit = 0;
    Parse("txt \"lower case\"\n");
    EXPECT_EQ(g_App.quit, 1);
}

TEST_F(PageTest, BlendAfterPictureIsReadAsTag) {
    PageRecord* p = Parse("PIC \"dialog\"\nBLE 2\n");
    EXPECT_EQ(g_App.quit, 1);
    // The picture's blend comes only from its own numbers (2 in the seventeen-number case).
    EXPECT_EQ(p->pictures[0].blend, 0);
}

TEST_F(PageTest, OperandsWithoutACurrentItemAreConsumed) {
    // ALP, VAL and ONA before any item, and VAL after a picture, consume their operands without
    // error and apply nothing. The text item's valueSlot stays 0.
    PageRecord* p = Parse("ALP 0.5\nVAL 4\nONA nobody\nPIC \"dialog\"\nVAL 5\nTXT \"A\"\n");
    EXPECT_EQ(g_App.quit, 0);
    EXPECT_EQ(p->textCount, 1);
    EXPECT_EQ(p->texts[0].valueSlot, 0);
    EXPECT_STREQ(p->pictures[0].name, "");
}

TEST_F(PageTest, PageSettingsAreReadAndIgnored) {
    // BGP, GRI and GUI take their operands without error and leave nothing on the page.
    PageRecord* p = Parse("BGP backdrop\nGRI 1 0.05 0.05\nGUI 1 0.5\nTXT \"A\"\n");
    EXPECT_EQ(g_App.quit, 0);
    EXPECT_EQ(p->textCount, 1);
}

TEST_F(PageTest, OverlongOperandsAreCut) {
    std::string longName(200, 'n');
    std::string longText(300, 't');
    PageRecord* p = Parse("TXT \"" + longText + "\"\nONA " + longName + "\nPIC \"" + longName +
                          "\"\nONA " + longName + "\n");
    EXPECT_EQ(Text(p->texts[0].text).size(), 199u);
    EXPECT_EQ(std::strlen(p->texts[0].name), 31u);
    EXPECT_EQ(std::strlen(p->pictures[0].name), 15u);
    // The cut 200-character picture name matches no texture and so takes texture 0.
    EXPECT_EQ(p->pictures[0].texture, 0);
}

TEST_F(PageTest, ItemsBeyondTheLimitsReadIntoTheLastItem) {
    std::string text;
    // 72 texts and 32 pictures overflow the limits. Each extra item is read into the last entry,
    // so T71 ends in texts[69] and the picture with x 31 in pictures[29]. The ONA and ALP after
    // the texts apply to texts[69].
    for (int i = 0; i < 72; ++i) text += "TXT \"T" + std::to_string(i) + "\" 0.1\n";
    text += "ONA last\nALP 0.25\n";
    for (int i = 0; i < 32; ++i) text += "PIC \"dialog\" " + std::to_string(i) + "\n";
    PageRecord* p = Parse(text);
    EXPECT_EQ(p->textCount, PAG_MAX_TEXTS);
    EXPECT_EQ(p->pictureCount, PAG_MAX_PICTURES);
    EXPECT_EQ(Text(p->texts[69].text), u"T71");
    EXPECT_STREQ(p->texts[69].name, "last");
    EXPECT_FLOAT_EQ(p->pictures[29].x, 31.0f);
    // A further TXT keeps the 70th item's name and alpha.
    PAG_Parse("TXT \"again\"", 11);
    EXPECT_EQ(Text(p->texts[69].text), u"again");
    EXPECT_STREQ(p->texts[69].name, "last");
    EXPECT_FLOAT_EQ(p->texts[69].alpha, 0.25f);
}

TEST_F(PageTest, FindIgnoresCaseAndUnnamedItems) {
    Parse("TXT \"A\"\nTXT \"B\"\nONA Title\nPIC \"dialog\"\nONA Panel\n");
    PAG_Select(1);
    // Slot -1 means the current slot, here the empty slot 1. An explicit slot searches that slot
    // without changing the selection.
    EXPECT_EQ(PAG_FindText("title", -1), nullptr);  // slot 1 is empty
    PageTextItem* t = PAG_FindText("TITLE", 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Text(t->text), u"B");
    EXPECT_EQ(PAG_CurrentSlot(), 0);
    // An empty name matches nothing, so unnamed items are never found.
    EXPECT_EQ(PAG_FindText("", 0), nullptr);
    EXPECT_NE(PAG_FindPicture("PANEL", -1), nullptr);
    EXPECT_EQ(PAG_FindPicture("title", -1), nullptr);
}

TEST_F(PageTest, NothingIsCurrentBeforeTheFirstSelection) {
    // Before any PAG_Select nothing is current, so adding, loading into slot -1 and finding do
    // nothing. PAG_Select(5) still leaves no current page.
    EXPECT_EQ(PAG_Current(), nullptr);
    PAG_AddText();
    EXPECT_FALSE(PAG_Load("PAG_MAIN", -1, false));
    EXPECT_EQ(PAG_FindText("x", -1), nullptr);
    PAG_Select(5);
    EXPECT_EQ(PAG_Current(), nullptr);
}

TEST_F(PageTest, NullOrEmptyNameEmptiesTheSlotAndKeepsItsName) {
    PageRecord* p = Parse("TXT \"A\"\n");
    std::strcpy(p->name, "PAG_OLD");
    // A null or empty name empties the slot's items, returns false and keeps the old name.
    EXPECT_FALSE(PAG_Load(nullptr, 0, false));
    EXPECT_EQ(p->textCount, 0);
    EXPECT_STREQ(p->name, "PAG_OLD");
    Parse("TXT \"A\"\n");
    EXPECT_FALSE(PAG_Load("", 0, false));
    EXPECT_EQ(p->textCount, 0);
    EXPECT_STREQ(p->name, "PAG_OLD");
}

TEST_F(PageTest, SameNameInAnyCaseIsNotLoadedAgain) {
    PageRecord* p = Parse("TXT \"A\"\n");
    std::strcpy(p->name, "PAG_MAP");
    p->texts[0].hidden = 1;
    // The name matches in another case and the slot holds items, so nothing is read again and the
    // edits stay.
    EXPECT_FALSE(PAG_Load("pag_map", 0, true));
    EXPECT_EQ(p->textCount, 1);
    EXPECT_EQ(p->texts[0].hidden, 1);
}

TEST_F(PageTest, ShippedPagesReadWithoutIllegalTags) {
    // ZB_SOURCE_DIR gives the source tree, so this reads the real page files.
    const std::string folder = std::string(ZB_SOURCE_DIR) + "/content/pages/";
    DIR* dir = opendir(folder.c_str());
    ASSERT_NE(dir, nullptr);
    int pages = 0;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        // The size check leaves at least one character before ".Pag" and keeps substr in range.
        // The match is case-sensitive.
        if (name.size() < 5 || name.substr(name.size() - 4) != ".Pag") continue;
        std::ifstream in(folder + name, std::ios::binary);
        // The whole file is read in binary, so any \r bytes reach the parser unchanged.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        PageRecord* p = Parse(text);
        EXPECT_EQ(g_App.quit, 0) << name;
        // Each file must parse without an illegal tag and hold at least one item.
        EXPECT_GT(p->textCount + p->pictureCount, 0) << name;
        ++pages;
    }
    closedir(dir);
    EXPECT_GT(pages, 0);
}

}  // namespace
