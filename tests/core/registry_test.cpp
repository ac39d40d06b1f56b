#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/registry.h"
#include "core_paths.h"
#include "platform/registry.h"

namespace {

using Registry = CorePaths;

TEST_F(Registry, ValuesLiveInTheConfigurationFolder) {
  ASSERT_TRUE(REG_Create(REG_PATH));
  EXPECT_TRUE(Exists(config / "Ostlewick/Zembricks/Registry.txt"));
  ASSERT_TRUE(REG_SetWString("CurrentPlayer", u"Ab"));
  std::string stored;
  ASSERT_TRUE(PLAT_RegGetString("CurrentPlayer", &stored));
  EXPECT_EQ(stored, "2 65 98");
  char16_t name[32];
  ASSERT_TRUE(REG_GetWString("CurrentPlayer", name, sizeof name));
  EXPECT_EQ(std::u16string(name), u"Ab");

  ASSERT_TRUE(REG_SetWString("Empty", u""));
  ASSERT_TRUE(PLAT_RegGetString("Empty", &stored));
  EXPECT_EQ(stored, "0");
  ASSERT_TRUE(REG_GetWString("Empty", name, sizeof name));
  EXPECT_EQ(name[0], 0);

  ASSERT_TRUE(REG_SetBool("Code", true));
  bool flag = false;
  EXPECT_TRUE(REG_GetBool("Code", &flag));
  EXPECT_TRUE(flag);
  REG_SetString("LevelName", "My Level");
  ASSERT_TRUE(PLAT_RegGetString("LevelName", &stored));
  EXPECT_EQ(stored, "My Level");
}

TEST_F(Registry, DamagedOrMissingValuesReadAsFalse) {
  ASSERT_TRUE(REG_Create(REG_PATH));
  struct Case {
    const char* text;
    u32 bytes;
  } cases[] = {
      {"3 65 98", 64},             // fewer codes than the count
      {"", 64},                    // empty
      {"x", 64},                   // no count
      {"2 65  98", 64},            // two blanks
      {"40 65 65 65 65 65", 64},   // count beyond the buffer
      {"3 65 66 67", 8},           // the text does not fit
      {"-1", 64},
  };
  char16_t out[512];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PLAT_RegSetString("Bad", c.text);
    EXPECT_FALSE(REG_GetWString("Bad", out, c.bytes));
  }
  EXPECT_FALSE(REG_GetWString("Missing", out, sizeof out));
  bool flag = true;
  EXPECT_FALSE(REG_GetBool("Missing", &flag));
  EXPECT_TRUE(flag);  // unchanged
  PLAT_RegSetDword("Seven", 7);
  EXPECT_TRUE(REG_GetBool("Seven", &flag));
  EXPECT_TRUE(flag);
  EXPECT_FALSE(REG_GetBool("Bad", &flag));  // text is not a number value
}

// A huge store file is not read whole (it would slow every start down): the first 64 KB
// count, without a line cut in two, and the log says the rest is ignored.
TEST_F(Registry, OnlyTheStartOfAHugeStoreIsRead) {
  const std::string dir = config / "Ostlewick";
  mkdir(dir.c_str(), 0755);
  mkdir((dir + "/Zembricks").c_str(), 0755);
  std::string text = "CurrentPlayer\tsz\t3 65 110 110\n";
  const std::string filler = "# " + std::string(97, '-') + "\n";
  while (text.size() + filler.size() + 2 <= 65536 - 12) text += filler;
  text += std::string(65536 - 12 - text.size() - 1, '#') + "\n";
  text += "Cut\tdword\t1234567\n";  // the limit falls after its "12": no value of 12 is read
  text += "Beyond\tdword\t1\n" + std::string(200000, '#');
  WriteFile(dir + "/Zembricks/Registry.txt", text);
  ASSERT_TRUE(REG_Create(REG_PATH));
  char16_t name[32];
  ASSERT_TRUE(REG_GetWString("CurrentPlayer", name, sizeof name));
  EXPECT_EQ(std::u16string(name), u"Ann");
  uint32_t v = 0;
  EXPECT_FALSE(PLAT_RegGetDword("Cut", &v));
  EXPECT_FALSE(PLAT_RegGetDword("Beyond", &v));
  WriteFile(install / "Zembricks.lmo", "x");
  ASSERT_TRUE(APP_InitPaths("Zembricks"));
  const std::string log = Log();
  const std::string line = "REG : Only the first 65536 bytes of " + dir + "/Zembricks/Registry.txt are read; the rest is ignored";
  const size_t at = log.find(line);
  EXPECT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find("REG : Only", at + 1), std::string::npos);
}

TEST_F(Registry, CreateFailureIsLoggedOnceTheLogIsOpen) {
  WriteFile(config / "Ostlewick", "a file where the folder should be");
  EXPECT_FALSE(REG_Create(REG_PATH));
  EXPECT_FALSE(REG_SetBool("Code", true));  // no key: writes fail quietly
  ASSERT_TRUE(APP_InitPaths("Zembricks"));
  std::string log = Log();
  size_t at = log.find("REG_Create : Could not create a registry key in HKEY_CURRENT_USER : Software\\Ostlewick\\Zembricks");
  EXPECT_NE(at, std::string::npos);
  EXPECT_EQ(log.find("REG_Create", at + 1), std::string::npos);
}

}  // namespace
