// Links between the OpenGL device and the rest of the platform layer.
#pragma once
#include "core/types.h"

struct SDL_Window;

// The game's main window, or null when none is open (the device then opens a hidden
// window of its own, as tests do).
SDL_Window* D3D_MainWindow();
// The PNG file the scripted run wants this frame's picture in, or null.
const char* D3D_PendingScreenshotPath();
