// Shared main of every test program: headless SDL video and audio, OpenAL's null
// back end, and the C locale, set before anything opens a device.
#include <gtest/gtest.h>
#include <clocale>
#include <cstdlib>

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  setlocale(LC_ALL, "C");
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// The GL driver that SDL loads for its window keeps an allocation for the life of the
// process and is unloaded before the leak check can name it: suppress leaks whose
// stacks pass through SDL or the driver (full stacks needed to see SDL's frames).
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_options() {
  return "fast_unwind_on_malloc=0";
}
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libSDL2\nleak:libEGL\nleak:libGLX\nleak:libgallium\nleak:dri.so\n";
}
