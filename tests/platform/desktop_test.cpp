#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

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

// A stand-in opener on PATH that takes its time: once it has run and ended, no child
// of ours is left unreaped, and the address arrived as one untouched argument.
TEST(Desktop, TheOpenerLeavesNoZombie) {
  char tmpl[] = "/tmp/zb_open_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl, out = dir + "/url.txt";
  {
    std::ofstream opener(dir + "/xdg-open");
    opener << "#!/bin/sh\nsleep 0.2\nprintf '%s' \"$1\" > \"" << out << ".tmp\"\nmv \"" << out << ".tmp\" \"" << out
           << "\"\n";
  }
  chmod((dir + "/xdg-open").c_str(), 0755);
  const char* oldPath = getenv("PATH");
  const std::string saved = oldPath ? oldPath : "";
  setenv("PATH", (dir + ":" + saved).c_str(), 1);
  const char* url = "https://example.org/a?b=1&c=$(id)'\"";
  EXPECT_TRUE(PLAT_OpenURL(url));
  setenv("PATH", saved.c_str(), 1);
  std::string got;
  for (int i = 0; i < 250 && got.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(out);
    std::getline(in, got);
  }
  EXPECT_EQ(got, url);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the opener has ended
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);                 // and it was never ours
  EXPECT_EQ(errno, ECHILD);
  std::filesystem::remove_all(dir);
}

}  // namespace
