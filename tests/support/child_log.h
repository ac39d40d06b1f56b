// Death tests whose child writes the game's log: the child process is started afresh
// ("threadsafe" style) rather than forked, so that nothing an earlier test left in this
// process (an open log, the run's one fatal report, its first report context) reaches
// it, and it finds the parent's folders through the environment. The parent reads back
// the log the child wrote.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/files.h"
#include "core/log.h"
#include "platform/files.h"
#include "support/audio_fixtures.h"

struct ChildLogDeathTest : ::testing::Test {
  static constexpr const char* kFolderVar = "ZB_CHILD_LOG_FOLDER";
  std::unique_ptr<fixtures::TempDir> own;  // the parent's; a child uses the parent's folder
  std::string folder, oldDir, oldStyle;
  struct SavedEnv {
    const char* name;
    bool had;
    std::string value;
  } env[2] = {{"XDG_DATA_HOME", false, ""}, {"XDG_CONFIG_HOME", false, ""}};

  void SetUp() override {
    for (SavedEnv& e : env) {
      const char* v = std::getenv(e.name);
      e.had = v != nullptr;
      e.value = v ? v : "";
    }
    if (const char* inherited = std::getenv(kFolderVar)) {
      folder = inherited;
    } else {
      own = std::make_unique<fixtures::TempDir>();
      folder = own->path;
      for (const char* sub : {"/install", "/data", "/config"}) std::filesystem::create_directory(folder + sub);
      setenv(kFolderVar, folder.c_str(), 1);
    }
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    oldDir = PLAT_CurrentDir();
    ASSERT_TRUE(PLAT_SetCurrentDir((folder + "/install").c_str()));
    oldStyle = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
  void TearDown() override {
    GTEST_FLAG_SET(death_test_style, oldStyle);
    PLAT_SetCurrentDir(oldDir.c_str());
    for (const SavedEnv& e : env) e.had ? setenv(e.name, e.value.c_str(), 1) : unsetenv(e.name);
    if (own) unsetenv(kFolderVar);
  }

  // Runs `body` in the child with the log open; the child ends with 2 when `body`
  // returns false, plus 1 when a fatal report set the quit flag.
  void Run(const std::function<bool()>& body, bool fatal) {
    std::error_code ec;
    std::filesystem::remove(LogPath(), ec);
    EXPECT_EXIT(
        {
          APP_InitPaths("Zembricks");
          const bool ok = body();
          const int code = (ok ? 0 : 2) + (g_App.quit ? 1 : 0);
          LOG_Close(false);
          _exit(code);
        },
        ::testing::ExitedWithCode(fatal ? 1 : 0), "");
  }

  std::string LogPath() const { return folder + "/data/Ostlewick/Zembricks/Log.txt"; }

  // The child's log lines without their clock stamps, in order.
  std::vector<std::string> LogLines() const {
    const std::vector<u8> bytes = fixtures::ReadFile(LogPath());
    const std::string log(bytes.begin(), bytes.end());
    std::vector<std::string> out;
    size_t at = 0;
    while (at < log.size()) {
      size_t end = log.find("\r\n", at);
      if (end == std::string::npos) end = log.size();
      std::string line = log.substr(at, end - at);
      at = end + 2;
      if (line.size() > 11 && line[2] == '.' && line.compare(8, 3, " : ") == 0) line = line.substr(11);
      out.push_back(line);
    }
    return out;
  }
};
