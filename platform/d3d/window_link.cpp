// The OpenGL device's view of the platform window and the scripted-run screenshots.
#include "platform/d3d/gl_internal.h"
#include "platform/script.h"
#include "platform/window.h"

SDL_Window* D3D_MainWindow() { return static_cast<SDL_Window*>(PLAT_WindowHandle()); }

const char* D3D_PendingScreenshotPath() { return PLAT_ScriptScreenshotPath(); }
