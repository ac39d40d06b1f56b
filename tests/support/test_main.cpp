// Shared main of every test program: headless SDL video and audio, OpenAL's null
// back end, and the C locale, set before anything opens a device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/app.h"
#include "core/config.h"
#include "core/error.h"
#include "core/input.h"
#include "core/timing.h"

namespace {

// The process-wide state every module reads (run state, hooks, clock, input,
// settings, the fatal report shown once a run) is put back after each test, so no test sees what another left behind and
// a test program passes whole in any order. State owned by one module (its tables,
// the folders, the log) is put back by the fixtures that change it.
class SharedStateKeeper : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    app_ = g_App;
    hooks_ = g_AppHooks;
    time_ = g_Time;
    mouse_ = g_Mouse;
    keys_ = g_Keys;
    display_ = g_Display;
    config_ = g_Config;
  }
  void OnTestEnd(const testing::TestInfo&) override {
    g_App = app_;
    g_AppHooks = hooks_;
    g_Time = time_;
    g_Mouse = mouse_;
    g_Keys = keys_;
    g_Display = display_;
    g_Config = config_;
    ERROR_Reset();
  }

  AppState app_;
  AppHooks hooks_;
  TimeState time_;
  MouseState mouse_;
  KeyboardState keys_;
  DisplaySettings display_;
  ConfigSwitches config_;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  setlocale(LC_ALL, "C");
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new SharedStateKeeper);
  // Before the start-up path search the data folder is the current one, so a test
  // that logs or saves without a folder of its own writes there: a folder of this run,
  // never the build or source folder ctest starts the tests in.
  char work[] = "/tmp/zb_test_XXXXXX";
  const bool moved = mkdtemp(work) && chdir(work) == 0;
  const int result = RUN_ALL_TESTS();
  if (moved) {
    std::error_code ec;
    std::filesystem::current_path("/", ec);
    std::filesystem::remove_all(work, ec);
  }
  return result;
}

// The GL driver that SDL loads for its window keeps an allocation for the life of the
// process: suppress leaks whose stacks pass through SDL or the driver. Allocation
// stacks stay on the fast unwinder: the slow one, run inside malloc, deadlocks when
// the software GL driver's compiler allocates while the unwinder holds its own lock.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libSDL2\nleak:libEGL\nleak:libGLX\nleak:libgallium\nleak:dri.so\n";
}
