// The OpenGL device's view of the platform window and the scripted-run screenshots.
#include "platform/d3d/gl_internal.h"

SDL_Window* D3D_MainWindow() { return nullptr; }

const char* D3D_PendingScreenshotPath() { return nullptr; }
