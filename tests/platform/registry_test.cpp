/*
 * Checks the registry kept as a text file. PLAT_RegOpen turns a backslash key path into a
 * Registry.txt under XDG_CONFIG_HOME and makes any missing folders. The Set and Get calls store
 * and read string and dword values only while it is open. Each test first points XDG_CONFIG_HOME
 * at a fresh temporary folder, so the open lands there.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../core/core_test_util.h"
#include "platform/registry.h"

namespace {

TEST(PlatformRegistry, ValuesSurviveAReopenWithAwkwardCharacters) {
  TempDir dir;
  setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  std::string why;
  ASSERT_TRUE(PLAT_RegOpen("Software\\Maker\\Game", &why)) << why;
  EXPECT_EQ(PLAT_RegFilePath(), dir / "Maker/Game/Registry.txt");
  const std::string awkward = "tab\there\r\nline\\end";
  ASSERT_TRUE(PLAT_RegSetString("Text", awkward.c_str()));
  // 4000000000 is above the signed 32-bit range, so this checks that the value comes back
  // unsigned.
  ASSERT_TRUE(PLAT_RegSetDword("Number", 4000000000u));
  ASSERT_TRUE(PLAT_RegSetString("Name\twith tab", "v"));
  PLAT_RegClose();
  EXPECT_FALSE(PLAT_RegIsOpen());
  EXPECT_FALSE(PLAT_RegSetString("Text", "closed"));

  ASSERT_TRUE(PLAT_RegOpen("Software\\Maker\\Game", &why));
  std::string text;
  uint32_t number = 0;
  ASSERT_TRUE(PLAT_RegGetString("Text", &text));
  EXPECT_EQ(text, awkward);
  ASSERT_TRUE(PLAT_RegGetDword("Number", &number));
  EXPECT_EQ(number, 4000000000u);
  EXPECT_FALSE(PLAT_RegGetDword("Text", &number));  // types are kept apart
  EXPECT_FALSE(PLAT_RegGetString("Number", &text));
  ASSERT_TRUE(PLAT_RegGetString("Name\twith tab", &text));
  EXPECT_EQ(text, "v");
  PLAT_RegClose();
}

TEST(PlatformRegistry, MissingConfigurationFolderIsMade) {
  TempDir dir;
  setenv("XDG_CONFIG_HOME", (dir / "a/b").c_str(), 1);
  std::string why;
  ASSERT_TRUE(PLAT_RegOpen("Software\\Maker\\Game", &why)) << why;
  EXPECT_TRUE(Exists(dir / "a/b/Maker/Game/Registry.txt"));
  PLAT_RegClose();
}

TEST(PlatformRegistry, DamagedLinesAreIgnoredAndPathsStayInside) {
  TempDir dir;
  setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  std::string why;
  ASSERT_TRUE(PLAT_RegOpen("Software\\..\\..\\Game", &why));
  // Software and both .. parts leave only Game, so the file cannot climb above the config folder.
  EXPECT_EQ(PLAT_RegFilePath(), dir / "Game/Registry.txt");
  // Lines are name, type and value split by tabs. The junk line, B's unknown type and C's
  // non-numeric dword are skipped, while A's trailing \r still reads as good.
  WriteFile(PLAT_RegFilePath(), "junk line\nA\tsz\tgood\r\nB\tbad\tx\nC\tdword\tnot a number\n\n");
  std::string text;
  uint32_t n;
  EXPECT_TRUE(PLAT_RegGetString("A", &text));
  EXPECT_EQ(text, "good");
  EXPECT_FALSE(PLAT_RegGetString("B", &text));
  EXPECT_FALSE(PLAT_RegGetDword("C", &n));
  PLAT_RegClose();
}

}  // namespace
