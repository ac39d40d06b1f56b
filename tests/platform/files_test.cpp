#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../core/core_test_util.h"
#include "platform/files.h"

namespace {

TEST(PlatformText, Utf16AndUtf8RoundTrip) {
  const char16_t wide[] = {u'A', 0x00E9, 0x20AC, 0xD83D, 0xDE00, 0};  // A, e acute, euro, a face
  std::string utf8 = PLAT_ToUtf8(wide);
  EXPECT_EQ(utf8, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(PLAT_ToUtf16(utf8.c_str()), std::u16string(wide));
  EXPECT_EQ(PLAT_ToUtf8(u"C:\\Games\\x", true), "C:/Games/x");
  EXPECT_EQ(PLAT_ToUtf8(u"a\\b"), "a\\b");
  const char16_t lone[] = {0xD800, u'x', 0};
  EXPECT_EQ(PLAT_ToUtf8(lone), "\xEF\xBF\xBDx");
  EXPECT_EQ(PLAT_ToUtf16("\xFF" "a\xC3"), std::u16string(u"\uFFFDa\uFFFD"));
  EXPECT_EQ(PLAT_ToUtf8(nullptr), "");
}

TEST(PlatformFiles, ListingIsSortedWithoutCase) {
  TempDir dir;
  for (const char* name : {"b", "A", "c", "B2"}) WriteFile(dir / name, "x");
  mkdir((dir / "a_dir").c_str(), 0755);
  std::vector<PLAT_DirEntry> entries;
  ASSERT_TRUE(PLAT_ListDir(dir.path().c_str(), &entries));
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "a_dir", "b", "B2", "c"}));
  EXPECT_TRUE(entries[1].isDir);
  EXPECT_FALSE(entries[0].isDir);
  EXPECT_FALSE(PLAT_ListDir((dir / "none").c_str(), &entries));
}

TEST(PlatformFiles, AtomicWriteReplacesOrKeepsTheOldFile) {
  TempDir dir;
  std::string path = dir / "Settings.txt";
  std::string why;
  ASSERT_TRUE(PLAT_WriteFileAtomic(path.c_str(), "one", 3, &why));
  ASSERT_TRUE(PLAT_WriteFileAtomic(path.c_str(), "two!", 4, &why));
  EXPECT_EQ(ReadFile(path), "two!");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IRUSR);
  EXPECT_TRUE(st.st_mode & S_IWUSR);

  mkdir((dir / "blocked").c_str(), 0755);
  WriteFile(dir / "blocked/inside", "x");
  EXPECT_FALSE(PLAT_WriteFileAtomic((dir / "blocked").c_str(), "new", 3, &why));
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(PLAT_WriteFileAtomic((dir / "none/x").c_str(), "new", 3, &why));
  std::vector<PLAT_DirEntry> entries;
  PLAT_ListDir(dir.path().c_str(), &entries);
  EXPECT_EQ(entries.size(), 2u);  // no temporary file is left behind
}

TEST(PlatformFiles, FoldersAndUserLocations) {
  TempDir dir;
  EXPECT_TRUE(PLAT_MakeDir((dir / "d").c_str()));
  EXPECT_TRUE(PLAT_MakeDir((dir / "d").c_str()));
  EXPECT_TRUE(PLAT_IsDir((dir / "d").c_str()));
  EXPECT_FALSE(PLAT_FileExists((dir / "d").c_str()));
  WriteFile(dir / "f", "x");
  EXPECT_FALSE(PLAT_MakeDir((dir / "f").c_str()));
  EXPECT_TRUE(PLAT_Delete((dir / "f").c_str()));

  EXPECT_EQ(PLAT_ExeDir(), std::string(ZB_BINARY_DIR) + "/tests");

  std::string home = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", "/home/someone", 1);
  setenv("XDG_DATA_HOME", "/data/x", 1);
  setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  EXPECT_EQ(PLAT_DataHome(), "/data/x");
  EXPECT_EQ(PLAT_ConfigHome(), "/home/someone/.config");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(PLAT_DataHome(), "/home/someone/.local/share");
  unsetenv("HOME");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(PLAT_ConfigHome(), "");
  setenv("HOME", home.c_str(), 1);

  std::string old = PLAT_CurrentDir();
  ASSERT_TRUE(PLAT_SetCurrentDir(dir.path().c_str()));
  EXPECT_EQ(PLAT_CurrentDir(), dir.path());
  ASSERT_TRUE(PLAT_SetCurrentDir(old.c_str()));
}

}  // namespace
