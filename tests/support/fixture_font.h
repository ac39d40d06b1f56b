// A tiny font for tests that read drawn glyphs back: a 100 x 100 texel texture whose
// glyphs are 10 texels wide and advance 10; ' ' draws nothing.
#pragma once
#include "core/types.h"

struct FontRecord;

// '?' at u 0, 'a' at u 0.1 and '-' at u 0.3.
extern const char TEST_kFixtureGlyphs[];

// Font `slot` made from `glyphs` (scale 1, line height 0.1), with font 0 chosen for
// drawing; null when the glyphs do not read. The caller frees it with TXT_FreeFont.
FontRecord* TEST_UseFixtureFont(i32 slot = 0, const char* glyphs = TEST_kFixtureGlyphs);
