// Message boxes, the clipboard and web addresses, on SDL and xdg-open.
#include "platform/desktop.h"

#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

// True when no box can be shown: a headless video driver, or no display at all.
bool NoDisplay() {
  const char* driver = getenv("SDL_VIDEODRIVER");
  if (driver && (!strcmp(driver, "offscreen") || !strcmp(driver, "dummy") || !strcmp(driver, "evdev"))) {
    return true;
  }
  const char* x = getenv("DISPLAY");
  const char* w = getenv("WAYLAND_DISPLAY");
  return !(x && x[0]) && !(w && w[0]);
}

}  // namespace

PLAT_BoxResult PLAT_MessageBox(const char* title, const char* text, PLAT_BoxButtons buttons, PLAT_BoxIcon icon) {
  if (NoDisplay()) return PLAT_RESULT_NO_DISPLAY;
  Uint32 flags = icon == PLAT_ICON_ERROR         ? SDL_MESSAGEBOX_ERROR
                 : icon == PLAT_ICON_INFORMATION ? SDL_MESSAGEBOX_INFORMATION
                                               : SDL_MESSAGEBOX_WARNING;
  SDL_MessageBoxButtonData data[2];
  int count = 0;
  data[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, PLAT_RESULT_OK, "OK"};
  if (buttons == PLAT_BOX_OKCANCEL) {
    data[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, PLAT_RESULT_CANCEL, "Cancel"};
  }
  SDL_MessageBoxData box = {flags, nullptr, title, text, count, data, nullptr};
  int chosen = -1;
  if (SDL_ShowMessageBox(&box, &chosen) != 0) return PLAT_RESULT_NO_DISPLAY;
  if (chosen == PLAT_RESULT_OK) return PLAT_RESULT_OK;
  return buttons == PLAT_BOX_OK ? PLAT_RESULT_OK : PLAT_RESULT_CANCEL;
}

bool PLAT_ClipboardReady() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

bool PLAT_SetClipboardText(const char* text) {
  if (!PLAT_ClipboardReady()) return false;
  return SDL_SetClipboardText(text ? text : "") == 0;
}

std::string PLAT_PercentEncode(const char* s) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); p && *p; ++p) {
    unsigned char c = *p;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

bool PLAT_OpenURL(const char* url) {
  // Only web addresses: nothing else reaches the opener.
  if (!url || (strncmp(url, "https://", 8) != 0 && strncmp(url, "http://", 7) != 0)) return false;
  for (const char* p = url; *p; ++p) {
    if (static_cast<unsigned char>(*p) <= ' ') return false;
  }
  // A shell starts the opener in the background and ends at once, so the opener is
  // never our child and leaves no zombie however long it runs. The address reaches it
  // as an argument ("$1"), never as shell text.
  char shell[] = "/bin/sh", dashC[] = "-c", script[] = "xdg-open \"$1\" >/dev/null 2>&1 &", name[] = "sh";
  char* argv[] = {shell, dashC, script, name, const_cast<char*>(url), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, shell, nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
