// Program entry point: runs the start-up sequence, the main loop and the shutdown.
#include "core/error.h"
#include "screens/app.h"
#include <clocale>

int main(int, char**) {
  setlocale(LC_ALL, "C");  // text files are read and written in the C locale
  int result = WinMain(nullptr, nullptr, "", 1);
  // A run that ended through the main loop succeeded, unless a fatal report ended it; a
  // start-up that stopped (a fatal report, invalid archives, no window, another game on
  // the same data) did not.
  return result == 1 && !ERROR_RunFailed() ? 0 : 1;
}
