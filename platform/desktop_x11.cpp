// The X11 desktop's size as it is now. SDL keeps the size it saw when its video started,
// so a resolution change (a laptop leaving its monitor) would go unseen.
#include "platform/platform_internal.h"

#include <SDL.h>
#include <SDL_syswm.h>

bool PLAT_X11DesktopSize(void* sdlWindow, i32* width, i32* height) {
#if defined(SDL_VIDEO_DRIVER_X11)
  // With more than one display the root window spans them all: SDL's own answer is
  // the better one there.
  if (!sdlWindow || SDL_GetNumVideoDisplays() != 1) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) || info.subsystem != SDL_SYSWM_X11)
    return false;
  Display* display = info.info.x11.display;
  Window root;
  int x, y;
  unsigned w, h, border, depth;
  if (!display || !XGetGeometry(display, DefaultRootWindow(display), &root, &x, &y, &w, &h, &border, &depth))
    return false;
  if (w == 0 || h == 0) return false;
  *width = (i32)w;
  *height = (i32)h;
  return true;
#else
  (void)sdlWindow;
  (void)width;
  (void)height;
  return false;
#endif
}
