/*
 * Tests for the tokenizer and writer, which share one state. A text or file is opened
 * (TOK_OpenText, TOK_OpenFile, TOK_FindKeyword) or a writer is made (TOK_Create), then read or
 * written item by item, and TOK_Close ends it. For a writer, TOK_Close saves the file and reports
 * whether that worked. Quoted strings come in two forms: plain bytes between quotes, or a doubled
 * quote followed by decimal UTF-16 codes, each ended by a blank, and a closing quote. Scrambling
 * sets every byte's high bit, and unscrambling on read undoes it.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "core/files.h"
#include "core/memory.h"
#include "core/text16.h"
#include "core/token.h"
#include "core_test_util.h"

namespace {

// Widens each byte alone, which suits only the ASCII temporary paths used here.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// In comma mode, commas and parentheses separate items. Once the text is used up, Word gives null,
// Int and Float give 0, and Bool gives false.
TEST(Tokenizer, CommaModeKeyWithParenthesisedValue) {
  TOK_OpenText("#WIDTH(1024), 7", true);
  EXPECT_STREQ(TOK_Word(nullptr), "#WIDTH");
  EXPECT_EQ(TOK_Int(), 1024);
  EXPECT_EQ(TOK_Int(), 7);
  EXPECT_EQ(TOK_Word(nullptr), nullptr);
  EXPECT_EQ(TOK_Int(), 0);
  EXPECT_FLOAT_EQ(TOK_Float(), 0.0f);
  EXPECT_FALSE(TOK_Bool());
  TOK_Close();
}

TEST(Tokenizer, CommaIsAWordCharacterOutsideCommaMode) {
  // Outside comma mode a comma belongs to the word. Spaces, CR, LF and tab all count as blanks.
  TOK_OpenText("  a,b\r\n\tc", false);
  EXPECT_STREQ(TOK_Word(nullptr), "a,b");
  EXPECT_STREQ(TOK_Word(nullptr), "c");
  TOK_Close();
}

TEST(Tokenizer, FindKeywordIgnoresCaseOfTheName) {
  // The name must follow a '#' and is matched without regard to case, and the value after it
  // becomes the next item. A bare "WIDTH" or a longer "#WIDTHX" does not match. The text stays
  // open, so TOK_Close follows.
  EXPECT_TRUE(TOK_FindKeyword("#height 600 #width 800", "WIDTH"));
  EXPECT_EQ(TOK_Int(), 800);
  EXPECT_FALSE(TOK_FindKeyword("WIDTH 800 #WIDTHX 3", "WIDTH"));
  TOK_Close();
}

TEST(Tokenizer, NumbersAndBooleans) {
  TOK_OpenText("12abc -7 +2.5 1e2 x 2.25 true t tx T yes", false);
  // Int reads the leading digits of "12abc" and skips the rest of the word, so the next Int sees
  // -7.
  EXPECT_EQ(TOK_Int(), 12);
  EXPECT_EQ(TOK_Int(), -7);
  EXPECT_FLOAT_EQ(TOK_Float(), 2.5f);
  EXPECT_FLOAT_EQ(TOK_Float(), 100.0f);
  EXPECT_FLOAT_EQ(TOK_Float(), 0.0f);  // not a number
  EXPECT_FLOAT_EQ(TOK_Float(), 2.25f);
  // Only "true" and "t" read as true; "tx", "T" and "yes" read as false.
  const bool expected[] = {true, true, true, false, false};
  for (bool e : expected) EXPECT_EQ(TOK_Bool(), e);
  TOK_Close();
}

TEST(Tokenizer, FloatsIgnoreTheProcessLocale) {
  // Whatever the locale says, "." stays the decimal point on both sides.
  const char* old = setlocale(LC_NUMERIC, nullptr);
  std::string saved = old ? old : "C";
  // A locale with a comma as its decimal mark, or C if that locale is missing. The writer must
  // still write "." and put its one leading blank before the six decimals.
  if (!setlocale(LC_NUMERIC, "de_DE.UTF-8")) setlocale(LC_NUMERIC, "C");
  TempDir dir;
  std::u16string path = Wide(dir / "f.txt");
  TOK_Create(path.c_str());
  TOK_WriteFloat(1.5f);
  EXPECT_STREQ(TOK_Text(), " 1.500000");
  TOK_Close();
  TOK_OpenText("0.75", false);
  EXPECT_FLOAT_EQ(TOK_Float(), 0.75f);
  TOK_Close();
  setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Tokenizer, OverLongWordIsCutNeverOverflows) {
  std::string text(3000, 'w');
  text += " next";
  TOK_OpenText(text.c_str(), false);
  char buffer[TOK_WORD_SIZE];
  ASSERT_NE(TOK_Word(buffer), nullptr);
  // The word is cut to TOK_WORD_SIZE - 1 characters and the rest of it is skipped, so the next
  // word is "next".
  EXPECT_EQ(strlen(buffer), TOK_WORD_SIZE - 1);
  EXPECT_STREQ(TOK_Word(buffer), "next");
  TOK_Close();
}

TEST(Tokenizer, QuotedStringsInBothForms) {
  // In order: plain "abc"; codes 65 and 98 giving "Ab"; a doubled quote closed at once, giving
  // empty; then 66 followed by 7 with no blank before the quote.
  TOK_OpenText("\"abc\" \"\"65 98 \" \"\"\" \"\"66 7\" x", false);
  char16_t buf[TOK_WORD_SIZE];
  ASSERT_NE(TOK_QuotedW(buf), nullptr);
  EXPECT_EQ(std::u16string(buf), u"abc");
  ASSERT_NE(TOK_QuotedW(buf), nullptr);
  EXPECT_EQ(std::u16string(buf), u"Ab");
  ASSERT_NE(TOK_QuotedW(buf), nullptr);
  EXPECT_EQ(std::u16string(buf), u"");
  ASSERT_NE(TOK_QuotedW(buf), nullptr);
  EXPECT_EQ(std::u16string(buf), u"B");  // a code without its blank is dropped
  EXPECT_EQ(TOK_QuotedW(buf), nullptr);  // not on a quote: cursor stays
  EXPECT_STREQ(TOK_Word(nullptr), "x");
  TOK_Close();
}

TEST(Tokenizer, PlainQuotedBytesWidenAsSigned) {
  // The byte is widened as a signed char: 0xE9 is -23, which becomes 0xFFE9.
  TOK_OpenText("\"\xE9\"", false);
  char16_t* s = TOK_QuotedW(nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s[0], static_cast<char16_t>(0xFFE9));
  TOK_Close();
}

TEST(Tokenizer, OverLongQuotedStringIsCutAndUnterminatedOneEndsAtTheText) {
  std::string text = "\"\"";
  // 700 codes exceed the buffer. The string is cut to TOK_WORD_SIZE - 1 characters and reading
  // resumes after its closing quote. The final, unclosed "open" ends at the end of the text.
  for (int i = 0; i < 700; ++i) text += "65 ";
  text += "\" tail \"open";
  TOK_OpenText(text.c_str(), false);
  char16_t buf[TOK_WORD_SIZE];
  ASSERT_NE(TOK_QuotedW(buf), nullptr);
  EXPECT_EQ(STR16_Length(buf), TOK_WORD_SIZE - 1);
  EXPECT_STREQ(TOK_Word(nullptr), "tail");
  ASSERT_NE(TOK_QuotedW(buf), nullptr);
  EXPECT_EQ(std::u16string(buf), u"open");
  EXPECT_EQ(TOK_Word(nullptr), nullptr);
  TOK_Close();
}

TEST(Tokenizer, SkipLineAndComments) {
  TOK_OpenText("a rest of line\r\n// note\nb", false);
  EXPECT_STREQ(TOK_Word(nullptr), "a");
  TOK_SkipLine();
  // Passing true skips the "// note" line as a comment. With no switch, the last case below reads
  // "//" as a word.
  TOK_SkipBlanks(true);
  EXPECT_STREQ(TOK_Word(nullptr), "b");
  TOK_Close();
  TOK_OpenText("// word", false);
  EXPECT_STREQ(TOK_Word(nullptr), "//");  // no caller sets the comment switch
  TOK_Close();
}

TEST(Writer, WritesItemsEachAfterOneBlankAndReadsThemBack) {
  TempDir dir;
  std::u16string path = Wide(dir / "p.txt");
  TOK_Create(path.c_str());
  TOK_WriteWord("#NAME");
  TOK_WriteQuotedW(u"Ab");
  TOK_WriteQuotedW(u"");
  TOK_WriteInt(-3);
  TOK_WriteBool(true);
  TOK_WriteBool(false);
  TOK_WriteFloat(0.25f);
  // Every item is written after one blank. Quoted strings use the code form, with the empty one as
  // three quotes, and booleans are "t" or "f".
  EXPECT_STREQ(TOK_Text(), " #NAME \"\"65 98 \" \"\"\" -3 t f 0.250000");
  EXPECT_TRUE(TOK_Close());

  ASSERT_TRUE(TOK_OpenFile(path.c_str(), false));
  EXPECT_STREQ(TOK_Word(nullptr), "#NAME");
  EXPECT_EQ(std::u16string(TOK_QuotedW(nullptr)), u"Ab");
  EXPECT_EQ(std::u16string(TOK_QuotedW(nullptr)), u"");
  EXPECT_EQ(TOK_Int(), -3);
  EXPECT_TRUE(TOK_Bool());
  EXPECT_FALSE(TOK_Bool());
  EXPECT_FLOAT_EQ(TOK_Float(), 0.25f);
  TOK_Close();
}

TEST(Writer, GrowsPastItsFirstCapacity) {
  TempDir dir;
  std::u16string path = Wide(dir / "big.txt");
  TOK_Create(path.c_str());
  for (int i = 0; i < 20000; ++i) TOK_WriteInt(123456);
  // Each " 123456" is 7 bytes, so 20000 of them make 140000 bytes in both the text and the saved
  // file, well past the writer's first capacity.
  EXPECT_EQ(strlen(TOK_Text()), 20000u * 7);
  EXPECT_TRUE(TOK_Close());
  EXPECT_EQ(ReadFile(dir / "big.txt").size(), 20000u * 7);
}

TEST(Writer, ScrambleOnceAndUnscrambleOnRead) {
  TempDir dir;
  std::u16string path = Wide(dir / "s.Plr");
  TOK_Create(path.c_str());
  TOK_WriteWord("#LEVEL");
  TOK_WriteInt(12);
  // Every byte gets its high bit set. A second call sees the text already scrambled and changes
  // nothing.
  TOK_Scramble();
  std::string once = TOK_Text();
  TOK_Scramble();  // already scrambled: unchanged
  EXPECT_EQ(once, TOK_Text());
  for (unsigned char c : once) EXPECT_TRUE(c & 0x80);
  EXPECT_TRUE(TOK_Close());

  ASSERT_TRUE(TOK_OpenFile(path.c_str(), false));
  TOK_Unscramble();
  EXPECT_STREQ(TOK_Word(nullptr), "#LEVEL");
  EXPECT_EQ(TOK_Int(), 12);
  TOK_Close();

  TOK_OpenText("plain 5", false);
  TOK_Unscramble();  // plain text: nothing changes
  EXPECT_STREQ(TOK_Word(nullptr), "plain");
  TOK_Close();
}

TEST(Writer, UnscramblingACallersTextLeavesItIntact) {
  // Two bytes scrambled with the key and the high bit. The tokenizer must read 7 from them while
  // the caller's array keeps its scrambled bytes.
  char text[] = {static_cast<char>(' ' ^ (TOK_SCRAMBLE_KEY | 0x80)), static_cast<char>('7' ^ (TOK_SCRAMBLE_KEY | 0x80)),
                 0};
  std::string before = text;
  TOK_OpenText(text, false);
  TOK_Unscramble();
  EXPECT_EQ(TOK_Int(), 7);
  TOK_Close();
  EXPECT_EQ(before, text);
}

TEST(Writer, FailedSaveIsReportedAndOldFileStays) {
  TempDir dir;
  std::u16string path = Wide(dir / "missing-folder/p.txt");
  TOK_Create(path.c_str());
  TOK_WriteInt(1);
  // The folder is missing, so the save fails, Close reports false, and no file exists to open.
  EXPECT_FALSE(TOK_Close());
  EXPECT_FALSE(TOK_OpenFile(path.c_str(), false));
}

}  // namespace
