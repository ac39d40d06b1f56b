// Compares a rendered frame with a stored picture: each channel may differ by up to
// `tolerance`, and at most `budget` pixels may differ by more. On failure the actual
// frame and a difference image (differing pixels red on a dimmed copy) are written to
// <temporary folder>/zembricks-screenshots/<name>.actual.png and .diff.png.
// Stored pictures live in tests/data/<name>.png. With ZB_UPDATE_SCREENSHOTS=1 in the
// environment a missing or different picture is (re)written instead of failing.
#pragma once
#include <string>

#include "core/types.h"

class D3dDevice;

struct ScreenshotResult {
  bool matches;
  u32 differing;        // pixels beyond the tolerance
  std::string message;  // why it failed, and where the images went
};

// rgba: width x height pixels, R, G, B, A bytes, top row first (alpha is not compared).
ScreenshotResult SCREENSHOT_Compare(const char* name, const u8* rgba, u32 width, u32 height,
                                    i32 tolerance, u32 budget);
// The device's back buffer compared the same way.
ScreenshotResult SCREENSHOT_CompareDevice(const char* name, D3dDevice* device, i32 tolerance, u32 budget);
