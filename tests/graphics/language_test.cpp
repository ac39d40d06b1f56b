// Language table: reading, lookup, macros, case tables and the name filter.
#include <gtest/gtest.h>

#include <string>

#include "core/app.h"
#include "core/error.h"
#include "graphics/language.h"

namespace {

// Tests for the language table: helpers prepend the UTF-8 byte order mark, hand the bytes to
// TXT_LoadLanguageData with optional override data, and read lookups back as u16strings. The
// fixture clears g_App.quit and macro slots 0 to 9 before each test, since both outlive a test.
// Fatal errors are seen through either the quit flag or ERROR_FatalShown. The tests cover parsing,
// lookup with the asked text returned on a miss, overrides, length limits, truncated input,
// macros, the language number, case changes and the name filter.
std::string Bom(const std::string& body) { return "\xEF\xBB\xBF" + body; }

const u8* Bytes(const std::string& s) { return reinterpret_cast<const u8*>(s.data()); }

// With no override data, a null pointer and a size of 0 are passed.
bool Load(const std::string& main, const std::string* ex = nullptr) {
  return TXT_LoadLanguageData(Bytes(main), u32(main.size()), ex ? Bytes(*ex) : nullptr,
                              ex ? u32(ex->size()) : 0);
}

std::u16string Get(const char16_t* text) {
  const char16_t* r = TXT_Get(text);
  // A null result becomes "<null>" so EXPECT_EQ can compare and print it.
  return r ? std::u16string(r) : std::u16string(u"<null>");
}

class LanguageTest : public testing::Test {
 protected:
  void SetUp() override {
    g_App.quit = 0;
    // Slot 10 is out of range, so 0 to 9 are all the slots.
    for (i32 i = 0; i < 10; ++i) TXT_SetMacro(i, u"");
  }
};

TEST_F(LanguageTest, ReadsEntriesCommentsAndUtf8) {
  // Comments, CR LF line ends, a text over two lines, 2- and 3-byte UTF-8.
  const std::string file = Bom(
      "/ a comment with T_FAKE \"not an entry\"\r\n"
      "T_HELLO  \"Hello\"\r\n"
      "T_CAFE \"caf\xC3\xA9\"\n"
      "T_EURO \"\xE2\x82\xAC 5\"\n"
      "T_TWO \"line one\nline two\"\n"
      "T_LANGUAGE \"English\"\n");
  ASSERT_TRUE(Load(file));
  EXPECT_EQ(Get(u"T_HELLO"), u"Hello");
  EXPECT_EQ(Get(u"T_CAFE"), u"caf\u00E9");
  EXPECT_EQ(Get(u"T_EURO"), u"\u20AC 5");
  EXPECT_EQ(Get(u"T_TWO"), u"line one\nline two");
  // An id that appears only on a comment line is not an entry, so the lookup returns the asked
  // text.
  EXPECT_EQ(Get(u"T_FAKE"), u"T_FAKE");
  EXPECT_EQ(TXT_EntryCount(), 5 + 1);  // the ending entry counts once loaded
  EXPECT_EQ(TXT_LanguageNumber(), 0);
  EXPECT_EQ(g_App.quit, 0);
}

TEST_F(LanguageTest, LookupMissesAndTheEndEntry) {
  // Entries may share a line, separated only by spaces.
  ASSERT_TRUE(Load(Bom("T_A \"a\" T_a \"small a\"")));
  EXPECT_EQ(Get(u"T_A"), u"a");
  EXPECT_EQ(Get(u"T_a"), u"small a");  // ids differ by case
  EXPECT_EQ(Get(u"T_MISSING"), u"T_MISSING");
  EXPECT_EQ(Get(u"plain"), u"plain");
  // "T_" alone would match the ending entry's empty id: the text comes back.
  EXPECT_EQ(Get(u"T_"), u"T_");
  // A null lookup gives null.
  EXPECT_EQ(TXT_Get(nullptr), nullptr);
}

TEST_F(LanguageTest, OverrideReplacesAndUnknownOverrideIsFatal) {
  const std::string main = Bom("T_X \"old\" T_Y \"keep\"");
  const std::string ex = Bom("T_X \"new\" T_X \"newer\"");
  ASSERT_TRUE(Load(main, &ex));
  // Within the override data the later entry wins, so T_X reads "newer".
  EXPECT_EQ(Get(u"T_X"), u"newer");
  EXPECT_EQ(Get(u"T_Y"), u"keep");
  EXPECT_EQ(g_App.quit, 0);

  const std::string bad = Bom("T_NOPE \"x\"");
  // An override for an id absent from the main data; the return value is ignored, only the fatal
  // error is checked.
  Load(main, &bad);
  EXPECT_TRUE(g_App.quit == 1 || ERROR_FatalShown());
}

TEST_F(LanguageTest, MissingByteOrderMarkIsFatal) {
  Load("T_X \"x\"");
  EXPECT_TRUE(g_App.quit == 1 || ERROR_FatalShown());
  // After the fatal load no entry can be read.
  EXPECT_EQ(Get(u"T_X"), u"T_X");
}

TEST_F(LanguageTest, LongIdsAndTextsAreCut) {
  std::string longText(5000, 'x');
  ASSERT_TRUE(Load(Bom("T_ABCDEFGHIJKLMNOPQRST \"id\" T_LONG \"" + longText + "\"")));
  EXPECT_EQ(Get(u"T_ABCDEFGHIJKLMNO"), u"id");  // the first 15 characters
  // A 5000-character text is cut to TXT_BUFFER_CHARS - 1 characters.
  EXPECT_EQ(TXT_Length(TXT_Get(u"T_LONG")), u32(TXT_BUFFER_CHARS - 1));
}

TEST_F(LanguageTest, TruncatedFilesEndCleanly) {
  // Data ending inside an id, before the text, inside the text, and inside a sequence.
  const char* cases[] = {"T_AB", "T_AB ", "T_AB \"unterminated", "T_AB \"x\xE2\x82", "T_"};
  // Each truncated file must still load without error and leave T_AB unset.
  for (const char* c : cases) {
    ASSERT_TRUE(Load(Bom(c))) << c;
    EXPECT_EQ(Get(u"T_AB"), u"T_AB") << c;
  }
}

TEST_F(LanguageTest, MacrosExpand) {
  ASSERT_TRUE(Load(Bom("T_MSG \"Drive ~1 ready~2.\" T_NAME \"Disk\"")));
  TXT_SetMacro(1, u"T_NAME");
  EXPECT_EQ(Get(u"T_MSG"), u"Drive Disk ready.");  // slot 2 never filled adds nothing
  EXPECT_EQ(Get(u"a ~x b ~"), u"a ~x b ~");         // "~" before a non-digit stays
  // Slot 10 is rejected with null.
  EXPECT_EQ(TXT_SetMacro(10, u"x"), nullptr);

  // An expansion longer than the result buffer is cut.
  std::u16string big(TXT_MACRO_CHARS - 1, u'm');
  TXT_SetMacro(3, big.c_str());
  std::u16string many;
  // 40 copies of a macro of TXT_MACRO_CHARS - 1 characters each overflow the buffer, so the result
  // is capped at TXT_BUFFER_CHARS - 1.
  for (i32 i = 0; i < 40; ++i) many += u"~3";
  EXPECT_EQ(TXT_Length(TXT_Get(many.c_str())), u32(TXT_BUFFER_CHARS - 1));
}

TEST_F(LanguageTest, LanguageNumberFromTheLanguageEntry) {
  const struct {
    const char* text;
    i32 number;
  } cases[] = {{"Russian", 1}, {"German", 2}, {"French", 3}, {"Spanish", 4}, {"English", 0}};
  for (const auto& c : cases) {
    ASSERT_TRUE(Load(Bom(std::string("T_LANGUAGE \"") + c.text + "\"")));
    EXPECT_EQ(TXT_LanguageNumber(), c.number) << c.text;
  }
  // English was loaded last in the loop, so the unchanged number is 0.
  ASSERT_TRUE(Load(Bom("T_LANGUAGE \"Italian\"")));
  EXPECT_EQ(TXT_LanguageNumber(), 0);  // unknown letters leave the number as it was
}

TEST_F(LanguageTest, ChangeCase) {
  ASSERT_TRUE(Load(Bom("T_X \"x\"")));
  char16_t words[] = u"the big\tdOg";
  // Mode 2 uppercases a letter after the start or a space and lowercases the rest; a tab does not
  // start a word, so dOg becomes dog.
  TXT_ChangeCase(words, 2);
  EXPECT_EQ(std::u16string(words), u"The Big\tdog");
  char16_t mixed[] = u"\u00e9t\u00e9 \u0430\u044f\u0451 \u0133";
  // Mode 1 uppercases Latin-1, Cyrillic including yo, and the ij ligature; mode 3 below lowercases
  // them back.
  TXT_ChangeCase(mixed, 1);
  EXPECT_EQ(std::u16string(mixed), u"\u00c9T\u00c9 \u0410\u042f\u0401 \u0132");
  TXT_ChangeCase(mixed, 3);
  EXPECT_EQ(std::u16string(mixed), u"\u00e9t\u00e9 \u0430\u044f\u0451 \u0133");
  char16_t same[] = u"aB";
  // An unknown mode such as 7 leaves the text unchanged.
  TXT_ChangeCase(same, 7);
  EXPECT_EQ(std::u16string(same), u"aB");
}

TEST_F(LanguageTest, NameFilter) {
  // Passing true admits ':' and '?'; '#', '*' and the multiplication sign are refused either way,
  // while letters such as sharp s and Cyrillic pass.
  EXPECT_EQ(TXT_NameCharAllowed(u':', false), 0);
  EXPECT_EQ(TXT_NameCharAllowed(u'?', false), 0);
  EXPECT_EQ(TXT_NameCharAllowed(u':', true), u':');
  EXPECT_EQ(TXT_NameCharAllowed(u'?', true), u'?');
  EXPECT_EQ(TXT_NameCharAllowed(u'#', true), 0);
  EXPECT_EQ(TXT_NameCharAllowed(u'*', true), 0);
  EXPECT_EQ(TXT_NameCharAllowed(u'*', false), 0);
  EXPECT_EQ(TXT_NameCharAllowed(u'A', false), u'A');
  EXPECT_EQ(TXT_NameCharAllowed(u'\u00df', false), u'\u00df');
  EXPECT_EQ(TXT_NameCharAllowed(u'\u0416', false), u'\u0416');
  EXPECT_EQ(TXT_NameCharAllowed(u'\u00d7', true), 0);  // the multiplication sign
}

}  // namespace
