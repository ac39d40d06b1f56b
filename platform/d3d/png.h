// PNG writing of frames (screenshots of scripted runs, test pictures).
#pragma once
#include "core/types.h"

// rgba: width x height pixels of R, G, B, A bytes, top row first. False on failure.
bool D3D_WritePng(const char* path, const u8* rgba, u32 width, u32 height);
