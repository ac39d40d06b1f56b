// Puts back, when it ends, what the start-up path search changes in the process: the
// current folder, the XDG folders and HOME, the install and data folders and the log.
#pragma once
#include <cstdlib>
#include <string>

#include "core/files.h"
#include "core/log.h"
#include "platform/files.h"

class ScopedAppPaths {
 public:
  ScopedAppPaths() : cwd_(PLAT_CurrentDir()) {
    for (int i = 0; i < kVars; i++) {
      const char* v = std::getenv(kNames[i]);
      had_[i] = v != nullptr;
      values_[i] = v ? v : "";
    }
  }
  ~ScopedAppPaths() {
    LOG_Close(false);
    APP_ResetPaths();
    for (int i = 0; i < kVars; i++) had_[i] ? setenv(kNames[i], values_[i].c_str(), 1) : unsetenv(kNames[i]);
    if (!cwd_.empty()) PLAT_SetCurrentDir(cwd_.c_str());
  }
  ScopedAppPaths(const ScopedAppPaths&) = delete;
  ScopedAppPaths& operator=(const ScopedAppPaths&) = delete;

 private:
  static constexpr int kVars = 3;
  static constexpr const char* kNames[kVars] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "HOME"};
  std::string cwd_;
  bool had_[kVars];
  std::string values_[kVars];
};
