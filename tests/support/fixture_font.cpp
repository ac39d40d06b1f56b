/*
 * Replaces a font slot's contents with glyphs parsed from a text table against a 100 x 100
 * texture, so that drawing tests can check known texture coordinates.
 */
#include "support/fixture_font.h"

#include <cstring>

#include "graphics/font.h"

const char TEST_kFixtureGlyphs[] =
    "32, 0, 0, 0, 0, 10, 0, 90, 90\n"
    "63, 10, 10, 0, 5, 10, 0, 0, 0\n"
    "97, 10, 10, 0, 5, 10, 0, 10, 0\n"
    "45, 10, 10, 0, 5, 10, 0, 30, 0\n"
    "0, 0, 0, 0, 0, 0, 0, 0, -1\n";

FontRecord* TEST_UseFixtureFont(i32 slot, const char* glyphs) {
    FontRecord* font = TXT_Font(slot);
    if (!font) return nullptr;
    // The slot's previous contents are freed before the new glyphs are parsed into it.
    TXT_FreeFont(font);
    if (!TXT_ParseGlyphs(glyphs, u32(std::strlen(glyphs)), 100, 100, 0.0f, false, font)) return nullptr;
    font->scale = 1.0f;
    font->lineHeight = 0.1f;
    TXT_SetFont(0);
    return font;
}
