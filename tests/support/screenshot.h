// Comparing a rendered frame with a stored picture.
#pragma once
#include <gtest/gtest.h>

#include "core/types.h"

// Compares rgba (width x height, top row first) with the PNG tests/data/<name>.png of the
// source tree: a pixel differs when any channel differs by more than tolerance, and at
// most budget pixels may differ. On failure the frame and a difference picture are
// written as <name>.actual.png and <name>.diff.png under <build>/screenshots/. With
// ZB_UPDATE_SCREENSHOTS set in the environment the stored picture is (re)written instead.
testing::AssertionResult TEST_MatchScreenshot(const char* name, const u8* rgba, u32 width,
                                              u32 height, u32 tolerance = 8, u32 budget = 0);
