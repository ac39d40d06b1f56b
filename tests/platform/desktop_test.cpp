#include <gtest/gtest.h>

#include "platform/desktop.h"

namespace {

// The test main runs with the offscreen video driver: no box can be shown.
TEST(Desktop, BoxesWithoutADisplayAreNotShown) {
  EXPECT_EQ(PLAT_MessageBox("Title", "Text", PLAT_BOX_OKCANCEL, PLAT_ICON_INFORMATION), PLAT_RESULT_NO_DISPLAY);
}

TEST(Desktop, PercentEncodingKeepsOnlyUnreservedCharacters) {
  EXPECT_EQ(PLAT_PercentEncode("Az09-_.~"), "Az09-_.~");
  EXPECT_EQ(PLAT_PercentEncode("a b&c=d/e?f#g%"), "a%20b%26c%3Dd%2Fe%3Ff%23g%25");
  EXPECT_EQ(PLAT_PercentEncode("\xC3\xA9"), "%C3%A9");
  EXPECT_EQ(PLAT_PercentEncode(""), "");
}

TEST(Desktop, OnlyWebAddressesAreOpened) {
  // Refused before anything is started.
  EXPECT_FALSE(PLAT_OpenURL(nullptr));
  EXPECT_FALSE(PLAT_OpenURL("file:///etc/passwd"));
  EXPECT_FALSE(PLAT_OpenURL("--help"));
  EXPECT_FALSE(PLAT_OpenURL("https://host/a b"));
  EXPECT_FALSE(PLAT_OpenURL("https://host/a\nb"));
}

}  // namespace
