// A fixture that runs the start-up path search with fresh install, data and
// configuration folders.
#pragma once
#include <gtest/gtest.h>

#include <sys/file.h>

#include <cstdlib>
#include <string>

#include "core/app.h"
#include "core/config.h"
#include "core/files.h"
#include "core/log.h"
#include "core_test_util.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "support/app_state.h"

// Points the per-user data and configuration roots and the current folder at fresh scratch
// folders, so each start-up search sees only what the test made.
class CorePaths : public ::testing::Test {
 protected:
  void SetUp() override {
    // The data root is a "share" subfolder, so a test can put a plain file there to make the data
    // folder impossible to create.
    setenv("XDG_DATA_HOME", (data.path() + "/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    // Held on the heap so TearDown can restore the previous folder before the scratch folders are
    // removed.
    cwd = new ScopedCwd(install.path());
    g_Display = {0, 800, 600, 0, 0};
    g_Config = {0, 0, 0};
    g_App.quit = 0;
    PLAT_RegClose();
  }
  void TearDown() override {
    // Puts the real lock call back, since some tests swap in a substitute.
    PLAT_Flock = ::flock;
    LOG_Close(false);
    PLAT_RegClose();
    delete cwd;
  }
  std::string DataDir() const { return data.path() + "/share/Ostlewick/Zembricks"; }
  // Closes the log before reading the file, so what was written is in it and a later log call
  // opens it again.
  std::string Log() {
    LOG_Close(false);
    return ReadFile(DataDir() + "/Log.txt");
  }

  ScopedAppPaths appPaths;  // first made, last ended
  TempDir install, data, config;
  ScopedCwd* cwd = nullptr;
};
