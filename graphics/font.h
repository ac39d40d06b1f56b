// Bitmap fonts and text drawing: glyph files, text boxes, alignment, word wrap, text
// codes ("~C" colour, "~H" hide, "~M" alignment, "~S" size, "~T" tab, "~~" line break)
// and the three animated effects. One screen quad per glyph.
//
// The baked fonts are square textures, so on a 4:3 back buffer a size x of 0.75 times
// the size y draws undistorted glyphs.
#pragma once
#include <cstddef>

#include "core/types.h"

struct PageTextItem;

struct Glyph {
  i32 code;
  f32 width, height;      // texture units
  f32 xOffset, yOffset;   // the quad starts this far left of and above the pen
  f32 advance;            // texture units, the font table's advance add included
  i32 spare;
  f32 u, v;               // top-left texel
  u8 extension;           // 1: the glyph belongs to an extension font
};

struct FontRecord {
  Glyph* glyphs;
  i32 glyphCount;
  i32 lookupSize;  // highest code + 1
  i32* lookup;     // glyph index per code, -1 for none; a font is loaded when set
  i32 texture;     // texture slot, 0 when none
  f32 scale;
  f32 lineHeight;
  f32 xOffset, yOffset;
  FontRecord* extension;
};

struct FontTableRow {
  i32 languageKey;  // 0 every language, -1 ends the table
  i32 slot;
  const char* texture;
  const char* glyphFile;
  f32 scale;
  f32 advanceAdd;
  f32 lineHeight;
};

enum { TXT_FONT_SLOTS = 4 };
// The story line's face (a slot no extension font uses here).
enum { TXT_STORY_FONT = 1 };
// The HUD's move counters' face (likewise).
enum { TXT_COUNTER_FONT = 3 };

enum TextEffect { TXT_EFFECT_NONE = 0, TXT_EFFECT_BOUNCE = 1, TXT_EFFECT_WOBBLE = 2, TXT_EFFECT_PULSE = 3 };

void TXT_Init();
void TXT_LoadFonts();
// Fills a font record from glyph-file text; false (with a log line) for a malformed
// file, which leaves the record unloaded. texW and texH are the texture's size in texels.
bool TXT_ParseGlyphs(const char* text, u32 size, f32 texW, f32 texH, f32 advanceAdd,
                     bool extension, FontRecord* font);
// Frees what TXT_ParseGlyphs allocated and clears the record.
void TXT_FreeFont(FontRecord* font);

void TXT_SetFont(i32 slot);
void TXT_SetBox(f32 x0, f32 y0, f32 x1, f32 y1);
void TXT_SetColour(f32 r, f32 g, f32 b);
void TXT_SetBlend(i32 mode);
void TXT_SetDepth(f32 z);
void TXT_SetRotation(f32 angle, f32 px, f32 py);
void TXT_SetEffect(i32 effect, f32 time);
void TXT_SetBoxItem(const char* styleName);
void TXT_Reset();

// A named text style of the pages: it replaces a print's colour, effect, blend and sizes.
struct TextStyle {
  f32 r, g, b;
  i32 mode;
  f32 sizeX, sizeY;
  i32 blend;
};
// The UI above holds the styles and the panels a text box is framed with; it installs
// these. With none, a style name changes nothing and a box has no frame.
struct TextHooks {
  bool (*findStyle)(const char* name, TextStyle* out);
  void (*drawFrame)(i32 panelStyle, f32 x0, f32 y0, f32 x1, f32 y1, f32 alpha);
};
void TXT_SetHooks(const TextHooks& hooks);

// Widest line, summed line heights and, with positions (room for capacity floats, at
// least 2), the pen x before every glyph and space (each line from 0 again), then the x
// after the last character and -1. The text goes through TXT_Get, so it may grow: what does
// not fit in capacity is left out and the list is still ended.
void TXT_Measure(const char16_t* text, f32 sizeX, f32 sizeY, f32* width, f32* height,
                 f32* positions, i32 capacity);
void TXT_Measure8(const char* text, f32 sizeX, f32 sizeY, f32* width, f32* height,
                  f32* positions, i32 capacity);
// Without positions.
inline void TXT_Measure(const char16_t* text, f32 sizeX, f32 sizeY, f32* width, f32* height,
                        std::nullptr_t) {
  TXT_Measure(text, sizeX, sizeY, width, height, nullptr, 0);
}
inline void TXT_Measure8(const char* text, f32 sizeX, f32 sizeY, f32* width, f32* height,
                         std::nullptr_t) {
  TXT_Measure8(text, sizeX, sizeY, width, height, nullptr, 0);
}
void TXT_Print(const char16_t* text, f32 alpha, f32 sizeX, f32 sizeY, char align);
void TXT_Print8(const char* text, f32 alpha, f32 sizeX, f32 sizeY, char align);
void TXT_DrawBoxFrame(f32 alpha, i32 panelStyle);
bool TXT_ApplyEffect(i32 glyphIndex);

// The x at which the last drawn line started (the edit box places its caret by it).
f32 TXT_LineStartX();
// Font slot 0..3 (for tests and tools); null outside.
FontRecord* TXT_Font(i32 slot);
// The built-in font table, ended by a row with key -1.
const FontTableRow* TXT_FontTable();
