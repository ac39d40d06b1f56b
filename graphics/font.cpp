// Fonts and text drawing.
#include "graphics/font.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/archive.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/timing.h"
#include "graphics/language.h"
#include "graphics/quad.h"
#include "graphics/render.h"
#include "graphics/texture.h"

namespace {

// Rows are read in order until the row whose languageKey is −1. Key 0 applies in every language.
// The texture name chooses the action: "OFF" rows set a slot's offsets, "TEX" rows load a face,
// and a name ending in "EX" loads into the next slot as an extension. Because TXT_FreeFont zeroes
// the whole record, an OFF row or an EX row must come after its slot's main TEX row, or that row
// wipes it.
const FontTableRow kFontTable[] = {
    {0, 0, "TEX_FONT_GAME", "TXT_FONT_GAME", 0.45f, -0.005f, 0.145f},
    {0, 2, "TEX_FONT_ARIAL", "TXT_FONT_ARIAL", 1.0f, -0.005f, 0.068f},
    // The story line's face in the free slot 1: only the story's characters, baked large
    // enough to read at the story's small print sizes.
    {0, TXT_STORY_FONT, "TEX_FONT_STORY", "TXT_FONT_STORY", 0.45f, -0.005f, 0.2f},
    // The move counters' face in the free slot 3: digits and "N/A", baked large enough
    // to read at the counters' small print sizes.
    {0, TXT_COUNTER_FONT, "TEX_FONT_COUNTER", "TXT_FONT_COUNTER", 0.45f, -0.005f, 0.14f},
    {-1, 0, nullptr, nullptr, 0.0f, 0.0f, 0.0f},
};

// This bounds the codes the parser accepts, so a lookup table never holds more than 65536 entries.
const i32 kMaxCode = 0xFFFF;  // glyph codes are 16-bit characters

// The state shared by every print. Each TXT_Set* call writes it, and TXT_Reset clears colour,
// effect, rotation, blend, style and font after each print, while the box and depth stay as they
// were.
struct TextState {
  f32 x, y, w, h;
  f32 r, g, b;
  f32 alpha;
  f32 depth;
  i32 blend;
  i32 effect;
  f32 effectTime;
  f32 angle, pivotX, pivotY;
  const TextStyle* style;  // &s_Style while a style is set
  FontRecord* font;
  f32 lineStartX;
};

FontRecord s_Fonts[TXT_FONT_SLOTS];
TextStyle s_Style;
TextHooks s_Hooks = {};
// Starting state: mid-grey colour, full alpha, blend −1, no style or font, and a lineStartX of −1
// until something is printed.
TextState s_Text = {0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 1.0f, 0.0003f, -1, 0, 0.0f,
                    0.0f, 0.0f, 0.0f, nullptr, nullptr, -1.0f};

// ---- Glyph files -------------------------------------------------------------

// A number of the glyph file: integers saturate, floats that are not finite read as 0.
i32 ParseInt(const char* token) {
  // The value is clamped to ±0x7FFFFFFF before the cast, so a long wider than 32 bits cannot wrap
  // around.
  long v = std::strtol(token, nullptr, 10);
  if (v > 0x7FFFFFFF) return 0x7FFFFFFF;
  if (v < -0x7FFFFFFF) return -0x7FFFFFFF;
  return i32(v);
}

f32 ParseFloat(const char* token) {
  // strtof returns ±inf for values out of range, so the finiteness test keeps overflowing numbers
  // out of the glyph metrics.
  f32 v = std::strtof(token, nullptr);
  return std::isfinite(v) ? v : 0.0f;
}

// Numbers separated by blanks, tabs, line ends, commas or brackets.
struct NumberReader {
  const char* p;
  const char* end;
  char token[32];

  // Brackets and commas count as blanks, so the same rows read whether or not they are written as
  // tuples or lists.
  static bool Separator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == '(' ||
           c == ')' || c == '[' || c == ']' || c == '{' || c == '}';
  }
  // False at the end of the data.
  bool Next() {
    while (p < end && Separator(*p)) ++p;
    // An embedded NUL ends the data just as the byte count does.
    if (p >= end || *p == 0) return false;
    u32 n = 0;
    while (p < end && *p && !Separator(*p)) {
      // Characters beyond 31 are skipped but still consumed, so an overlong token stays one
      // truncated number and never splits into two.
      if (n < sizeof(token) - 1) token[n++] = *p;
      ++p;
    }
    token[n] = 0;
    return true;
  }
};

// One row of nine numbers; false when the data ends inside or before it.
bool ReadRow(NumberReader* r, char rows[9][32]) {
  for (i32 i = 0; i < 9; ++i) {
    if (!r->Next()) return false;
    // All 32 bytes are copied; the token is always terminated within them.
    std::memcpy(rows[i], r->token, sizeof(r->token));
  }
  return true;
}

// ---- Layout ------------------------------------------------------------------

const Glyph* GlyphFor(const FontRecord* f, u32 c) {
  if (c == ' ') c = 32;
  // The glyph's own lookup is tried first, then its extension's. A missing code falls back to '?',
  // which TXT_ParseGlyphs requires every loaded font to have.
  if (c < u32(f->lookupSize) && f->lookup[c] >= 0) return &f->glyphs[f->lookup[c]];
  const FontRecord* ex = f->extension;
  if (ex && ex->lookup && c < u32(ex->lookupSize) && ex->lookup[c] >= 0)
    return &ex->glyphs[ex->lookup[c]];
  return &f->glyphs[f->lookup['?']];
}

bool Digit(char16_t c) { return c >= u'0' && c <= u'9'; }

// One channel of a colour code: a digit 0..9 gives 0..1; anything else 0.
f32 ColourDigit(char16_t c) { return Digit(c) ? f32(c - u'0') / 9.0f : 0.0f; }

// The three-digit value of a code, 0 for missing digits.
i32 ThreeDigits(const char16_t* p) {
  i32 v = 0;
  for (i32 i = 0; i < 3; ++i) {
    // Digits stop at the first non-digit: "7a" gives 7, and "~T" followed directly by the
    // terminator gives 0.
    if (!Digit(p[i])) return v;
    v = v * 10 + (p[i] - u'0');
  }
  return v;
}

// Length of a text code starting at a "~", never past the terminator.
i32 CodeLength(const char16_t* p) {
  i32 want = 1;
  switch (p[1]) {
    // "~C" and "~T" take three digits, "~H" and "~M" take one character, and "~~" breaks the line.
    // A code cut short by the terminator gives a shorter length, for example "~C1" then the end
    // gives 3, which is why the print checks len == 5 before using digits.
    case u'C': case u'S': case u'T': want = 5; break;
    case u'H': case u'M': want = 3; break;
    case u'~': want = 2; break;
    default: return 1;
  }
  i32 n = 1;
  while (n < want && p[n]) ++n;
  return n;
}

void ApplySizeCode(const char16_t* p, f32 scale, f32* sx, f32* sy) {
  // A bare "~S" at the end of the text changes nothing.
  if (!p[1] || !p[2]) return;
  // Example: "~S050" in a font of scale 0.45 gives 50 × 0.01 × 0.45 = 0.225 for x, and y keeps its
  // earlier ratio to x.
  f32 nx = f32(ThreeDigits(p + 2)) * 0.01f * scale;
  f32 ratio = *sx != 0.0f ? *sy / *sx : 1.0f;
  *sx = nx;
  *sy = nx * ratio;
}

// One laid-out line. end and next differ when a break space, a newline or a "~~" sits between them
// and is not drawn.
struct Line {
  i32 end;       // drawing stops here
  i32 next;      // the next line starts here
  f32 width;
  i32 spaces;    // spaces met before the line ended (the break space included)
  bool wrapped;  // the line ended because it overflowed the box
  bool noBreak;  // it overflowed without a break point
  bool last;     // the text ends with this line
};

// Lays one line out from `start`. Sizes and the alignment are changed by the codes met.
Line LayoutLine(const FontRecord* f, const char16_t* text, i32 start, f32 boxW, f32* sx,
                f32* sy, char* align, bool measuring) {
  Line line = {0, 0, 0.0f, 0, false, false, false};
  f32 x = 0.0f;
  i32 spaces = 0;
  // The last space seen. On overflow the line ends there, with its width taken before that space.
  i32 breakEnd = -1, breakNext = 0, breakSpaces = 0;
  f32 breakWidth = 0.0f;
  i32 i = start;
  for (;;) {
    char16_t c = text[i];
    if (c == 0) {
      line = {i, i, x, spaces, false, false, true};
      return line;
    }
    if (c == u'\n') {
      line = {i, i + 1, x, spaces, false, false, false};
      return line;
    }
    if (c == u'\r') {
      ++i;
      continue;
    }
    if (c == u'~') {
      char16_t k = text[i + 1];
      i32 len = CodeLength(text + i);
      if (k == u'~') {
        line = {i, i + len, x, spaces, false, false, false};
        return line;
      }
      if (len > 1) {
        // Alignment and size changes take effect during layout so the width is right, and they
        // persist into the following lines.
        if (k == u'M' && len == 3) *align = char(text[i + 2]);
        if (k == u'S') ApplySizeCode(text + i, f->scale, sx, sy);
        // Tab codes are ignored when measuring, so measured widths leave out tab jumps.
        if (k == u'T' && !measuring) x = f32(ThreeDigits(text + i + 2));
        i += len;
        continue;
      }
      ++i;  // a lone "~": the next character is laid out as usual
      continue;
    }
    if (c == u' ') {
      ++spaces;
      breakEnd = i;
      breakNext = i + 1;
      breakWidth = x;
      breakSpaces = spaces;
      x += *sx * GlyphFor(f, 32)->advance;
      ++i;
      continue;
    }
    x += *sx * GlyphFor(f, c)->advance;
    // Overflow is checked only after a visible glyph, so trailing spaces never wrap a line.
    if (x > boxW) {
      if (breakEnd < 0) {
        // A word wider than the box with no space before it on the line ends the text as well:
        // both the measure and the print stop here and draw nothing more.
        line = {i, i, 0.0f, spaces, true, true, true};
        return line;
      }
      line = {breakEnd, breakNext, breakWidth, breakSpaces, true, false, false};
      return line;
    }
    ++i;
  }
}

FontRecord* CurrentFont() { return s_Text.font; }

void BindFontTexture(bool extension) {
  const FontRecord* f = s_Text.font;
  // Extension glyphs are drawn from the extension's texture. Without an extension, the main
  // texture is used.
  i32 tex = (extension && f->extension) ? f->extension->texture : f->texture;
  RND_SetTexture(tex, 0);
}

// Widens 8-bit text into the shared read buffer, each byte sign-extended.
const char16_t* Widen(const char* text) {
  if (!text) return nullptr;
  char16_t* buf = TXT_ReadBuffer();
  u32 n = 0;
  // Sign extension maps bytes above 127 to 0xFF80–0xFFFF. Text longer than the buffer is cut at
  // TXT_BUFFER_CHARS − 1.
  for (; text[n] && n < TXT_BUFFER_CHARS - 1; ++n) buf[n] = char16_t(i16(i8(text[n])));
  buf[n] = 0;
  return buf;
}

// Upper-case alignments also centre the block of lines vertically in the box.
bool UpperAlign(char a) { return a == 'C' || a == 'L' || a == 'R' || a == 'J'; }

// A style item's sizes replace the print's.
void StyleSizes(f32* sizeX, f32* sizeY) {
  // Measuring uses the same style sizes as the print, so the two give the same layout.
  if (s_Text.style) {
    *sizeX = s_Text.style->sizeX;
    *sizeY = s_Text.style->sizeY;
  }
}

// A style item gives the colour, effect, blend and sizes of a print.
void ApplyStyle(f32* sizeX, f32* sizeY) {
  if (s_Text.style) {
    s_Text.r = s_Text.style->r;
    s_Text.g = s_Text.style->g;
    s_Text.b = s_Text.style->b;
    // A time of −1 starts the style's effect from the current real clock.
    TXT_SetEffect(s_Text.style->mode, -1.0f);
    s_Text.blend = s_Text.style->blend;
  }
  StyleSizes(sizeX, sizeY);
}

}  // namespace

// ---- Loading -------------------------------------------------------------------

void TXT_FreeFont(FontRecord* font) {
  // The record is zeroed after the frees, which clears its texture, offsets and extension link as
  // well.
  MEM_Free(font->glyphs, "Font Definitions");
  MEM_Free(font->lookup, "Font Lookup");
  std::memset(font, 0, sizeof(*font));
}

bool TXT_ParseGlyphs(const char* text, u32 size, f32 texW, f32 texH, f32 advanceAdd,
                     bool extension, FontRecord* font) {
  font->glyphs = nullptr;
  font->lookup = nullptr;
  font->glyphCount = font->lookupSize = 0;
  // Texture sizes divide every metric below, so a zero, negative or NaN size is refused.
  if (!text || !(texW > 0.0f) || !(texH > 0.0f)) {
    LOG_Print("Font : no glyph data or texture");
    return false;
  }
  char row[9][32];
  NumberReader r = {text, text + size, {}};
  // Counting pass: rows up to the one whose ninth number is -1.
  i32 count = 0, highest = -1;
  bool ended = false, hasSpace = false, hasQuestion = false;
  while (ReadRow(&r, row)) {
    if (ParseInt(row[8]) == -1) {
      ended = true;
      break;
    }
    i32 code = ParseInt(row[0]);
    // One bad code refuses the whole file, and the font is left with null tables.
    if (code < 0 || code > kMaxCode) {
      LOG_Print("Font : glyph code %d out of range", code);
      return false;
    }
    if (code > highest) highest = code;
    hasSpace |= code == 32;
    hasQuestion |= code == '?';
    ++count;
  }
  // Space and '?' are required because GlyphFor falls back to '?' and layout uses the space's
  // advance.
  if (!ended || count == 0 || !hasSpace || !hasQuestion) {
    LOG_Print("Font : glyph file refused (%s)",
              !ended ? "no end row" : count == 0 ? "no glyphs" : "no space or '?'");
    return false;
  }
  Glyph* glyphs = static_cast<Glyph*>(MEM_AllocZero(u32(count) * sizeof(Glyph), "Font Definitions"));
  i32* lookup = static_cast<i32*>(MEM_Alloc(u32(highest + 1) * sizeof(i32), "Font Lookup"));
  // On a partial allocation failure both blocks are freed, because MEM_Free is called on the null
  // one as well.
  if (!glyphs || !lookup) {
    MEM_Free(glyphs, "Font Definitions");
    MEM_Free(lookup, "Font Lookup");
    return false;
  }
  // The second pass rereads the same rows. The first pass has shown that count complete rows come
  // before the end row.
  r = {text, text + size, {}};
  f32 sum = 0.0f;
  for (i32 i = 0; i < count; ++i) {
    ReadRow(&r, row);
    Glyph& g = glyphs[i];
    g.code = ParseInt(row[0]);
    // Pixel metrics become fractions of the texture. For example, a width of 16 on a 256-wide
    // texture gives 0.0625.
    g.width = ParseFloat(row[1]) / texW;
    g.height = ParseFloat(row[2]) / texH;
    g.xOffset = f32(ParseInt(row[3])) / texW;
    g.yOffset = f32(ParseInt(row[4])) / texH;
    g.advance = f32(ParseInt(row[5])) / texW + advanceAdd;
    g.spare = ParseInt(row[6]);
    g.u = ParseFloat(row[7]) / texW;
    g.v = ParseFloat(row[8]) / texH;
    g.extension = extension ? 1 : 0;
    sum += g.advance;
  }
  glyphs[0].advance = sum / f32(count) * 0.5f;
  // Codes with no row stay −1. If a code appears twice, its later row wins.
  for (i32 c = 0; c <= highest; ++c) lookup[c] = -1;
  for (i32 i = 0; i < count; ++i) lookup[glyphs[i].code] = i;
  font->glyphs = glyphs;
  font->lookup = lookup;
  font->glyphCount = count;
  font->lookupSize = highest + 1;
  return true;
}

void TXT_LoadFonts() {
  // A table holding only its end row loads nothing.
  if (kFontTable[0].languageKey == -1) return;
  const i32 language = TXT_LanguageNumber();
  for (const FontTableRow* row = kFontTable; row->languageKey != -1; ++row) {
    if (row->languageKey != 0 && row->languageKey != language) continue;
    if (row->slot < 0 || row->slot >= TXT_FONT_SLOTS) continue;
    FontRecord* slot = &s_Fonts[row->slot];
    if (std::strncmp(row->texture, "OFF", 3) == 0) {
      // Offsets are in units of the glyph size: the print moves each glyph by sizeX × xOffset and
      // sizeY × yOffset.
      std::sscanf(row->texture + 3, "%f %f", &slot->xOffset, &slot->yOffset);
      continue;
    }
    if (std::strncmp(row->texture, "TEX", 3) != 0) continue;
    FontRecord* target = slot;
    const size_t len = std::strlen(row->texture);
    const bool isExtension = len >= 2 && std::strcmp(row->texture + len - 2, "EX") == 0;
    if (isExtension) {
      // Only slots 0 and 2 have a free next slot for an extension. Any other slot ends the loading
      // of the rest of the table.
      if (row->slot != 0 && row->slot != 2) return;
      target = &s_Fonts[row->slot + 1];
      slot->extension = target;
    }
    TXT_FreeFont(target);
    target->texture = TEX_Find(row->texture);
    target->scale = row->scale;
    target->lineHeight = row->lineHeight;
    u8* data = LMO_LoadCID(row->glyphFile, false);
    // A missing glyph file or texture leaves the slot empty, so TXT_SetFont passes over it.
    if (data && target->texture != 0) {
      const TextureSlot* t = TEX_Get(target->texture);
      f32 w = t ? t->width : 0.0f, h = t ? t->height : 0.0f;
      TXT_ParseGlyphs(reinterpret_cast<const char*>(data), g_Content.size, w, h,
                      row->advanceAdd, isExtension, target);
    }
    // This runs for every loaded row, even when the data or texture was missing.
    LMO_ResetCurrent();
  }
}

// The language loads first, because TXT_LoadFonts chooses rows by the language number.
void TXT_Init() {
  TXT_LoadLanguage();
  TXT_LoadFonts();
  TXT_SetFont(0);
}

// ---- State ---------------------------------------------------------------------

void TXT_SetFont(i32 slot) {
  if (slot < 0 || slot >= TXT_FONT_SLOTS) slot = 0;
  // A slot with no lookup table failed to load. The first loaded slot is used instead, and if no
  // slot loaded, the current font is left as it was.
  if (s_Fonts[slot].lookup) {
    s_Text.font = &s_Fonts[slot];
    return;
  }
  for (i32 i = 0; i < TXT_FONT_SLOTS; ++i) {
    if (s_Fonts[i].lookup) {
      s_Text.font = &s_Fonts[i];
      return;
    }
  }
}

void TXT_SetBox(f32 x0, f32 y0, f32 x1, f32 y1) {
  // −100 in x0 selects the whole unit box. In x1 it selects a unit-sized box at x0 − 0.5. For
  // example, (0.5, 0.2, −100, 0) gives x = 0, y = 0.2, w = h = 1.
  if (x0 < -99.0f) {
    s_Text.x = 0.0f, s_Text.y = 0.0f, s_Text.w = 1.0f, s_Text.h = 1.0f;
  } else if (x1 < -99.0f) {
    s_Text.x = x0 - 0.5f, s_Text.y = y0, s_Text.w = 1.0f, s_Text.h = 1.0f;
  } else {
    s_Text.x = x0, s_Text.y = y0, s_Text.w = x1 - x0, s_Text.h = y1 - y0;
  }
}

void TXT_SetColour(f32 r, f32 g, f32 b) {
  s_Text.r = r;
  s_Text.g = g;
  s_Text.b = b;
}

void TXT_SetBlend(i32 mode) { s_Text.blend = mode; }
void TXT_SetDepth(f32 z) { s_Text.depth = z; }

void TXT_SetRotation(f32 angle, f32 px, f32 py) {
  s_Text.angle = angle;
  s_Text.pivotX = px;
  s_Text.pivotY = py;
}

void TXT_SetEffect(i32 effect, f32 time) {
  s_Text.effect = effect;
  s_Text.effectTime = time < 0.0f ? g_Time.realClock : time;
}

void TXT_SetHooks(const TextHooks& hooks) { s_Hooks = hooks; }

void TXT_SetBoxItem(const char* styleName) {
  // The hook copies the named style into s_Style. With no name, no hook or no match, the style is
  // cleared.
  bool found = styleName && s_Hooks.findStyle && s_Hooks.findStyle(styleName, &s_Style);
  s_Text.style = found ? &s_Style : nullptr;
}

void TXT_Reset() {
  s_Text.effect = 0;
  s_Text.r = s_Text.g = s_Text.b = 0.5f;
  s_Text.angle = 0.0f;
  s_Text.blend = -1;
  s_Text.style = nullptr;
  TXT_SetFont(0);
}

f32 TXT_LineStartX() { return s_Text.lineStartX; }
FontRecord* TXT_Font(i32 slot) { return slot >= 0 && slot < TXT_FONT_SLOTS ? &s_Fonts[slot] : nullptr; }
const FontTableRow* TXT_FontTable() { return kFontTable; }

// ---- Measuring -------------------------------------------------------------------

namespace {

// Measures text that has been through TXT_Get, with sizes already scaled by the font.
// Positions: the pen x before every glyph and space, each line from 0 again, and after
// the last line the x after its last character, then -1.
void MeasureLines(const FontRecord* f, const char16_t* text, f32 sizeX, f32 sizeY,
                  f32* width, f32* height, f32* positions, i32 capacity) {
  // Measuring starts with lower-case left alignment, so no vertical centring or tab codes apply.
  char align = 'l';
  i32 n = 0;  // positions written
  i32 start = 0;
  f32 x = 0.0f;
  for (;;) {
    // Sizes are saved because LayoutLine applies this line's size codes. The positions pass starts
    // again from the sizes in force at the line's start.
    const f32 startSx = sizeX, startSy = sizeY;
    Line line = LayoutLine(f, text, start, s_Text.w, &sizeX, &sizeY, &align, true);
    if (positions) {
      f32 sx = startSx, sy = startSy;
      x = 0.0f;
      for (i32 i = start; i < line.end;) {
        char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
          ++i;
          continue;
        }
        if (c == u'~') {
          if (text[i + 1] == u'S') ApplySizeCode(text + i, f->scale, &sx, &sy);
          i += CodeLength(text + i);
          continue;
        }
        // Example: "ab" with capacity 4 gives {0, wa, wa + wb, −1}. The last slot is always kept
        // for the −1.
        if (n < capacity - 1) positions[n++] = x;  // one place kept for the end mark
        x += sx * GlyphFor(f, c)->advance;
        ++i;
      }
    }
    if (width && line.width > *width) *width = line.width;
    // Each line adds its height at the size in force after its own size codes.
    if (height) *height += sizeY * f->lineHeight;
    if (line.noBreak || line.last) break;
    start = line.next;
  }
  if (positions) {
    if (n < capacity - 1) positions[n++] = x;
    positions[n] = -1.0f;
  }
}

}  // namespace

void TXT_Measure(const char16_t* text, f32 sizeX, f32 sizeY, f32* width, f32* height,
                 f32* positions, i32 capacity) {
  if (width) *width = 0.0f;
  if (height) *height = 0.0f;
  // With capacity below 2 even {0, −1} cannot fit, so no positions are written.
  if (capacity < 2) positions = nullptr;  // no room for even the empty list
  if (positions) {
    positions[0] = 0.0f;  // an empty text still gives the line start 0
    positions[1] = -1.0f;
  }
  if (!text || !text[0]) return;
  const FontRecord* f = CurrentFont();
  if (!f || !f->lookup) return;
  StyleSizes(&sizeX, &sizeY);
  // The text goes through TXT_Get before measuring, so the result matches what TXT_Print draws.
  text = TXT_Get(text);
  MeasureLines(f, text, sizeX * f->scale, sizeY * f->scale, width, height, positions, capacity);
}

void TXT_Measure8(const char* text, f32 sizeX, f32 sizeY, f32* width, f32* height,
                  f32* positions, i32 capacity) {
  TXT_Measure(Widen(text), sizeX, sizeY, width, height, positions, capacity);
}

// ---- Drawing ---------------------------------------------------------------------

bool TXT_ApplyEffect(i32 i) {
  static const f32 W[16] = {0.1f, 0.6f, 0.5f, 0.3f, 0.9f, 0.4f, 0.8f, 0.2f,
                            0.5f, 0.7f, 1.0f, 0.7f, 0.0f, 0.2f, 0.8f, 0.3f};
  const f32 t = s_Text.effectTime;
  const f32 fi = f32(i);
  switch (s_Text.effect) {
    case TXT_EFFECT_BOUNCE: {
      // Adding 16 keeps a negative index inside the table. Each glyph takes its own weight, so
      // neighbouring glyphs bounce out of step.
      f32 r = W[((i % 16) + 16) % 16];
      f32 a = std::sin(7.0f * t + r + fi) * (0.04f * r + 0.04f);
      QUAD_Scale(1.0f + 0.2f * std::cos(8.0f * t + fi), -1.0f, -1.0f);
      QUAD_Rotate(a * r * 10.0f);
      QUAD_Move(0.0f, -std::fabs(a));
      break;
    }
    case TXT_EFFECT_WOBBLE:
      QUAD_Scale(1.0f + 0.4f * std::cos(8.0f * t + fi), -1.0f, -1.0f);
      QUAD_Rotate(0.2f * std::cos(5.0f * t + fi));
      break;
    case TXT_EFFECT_PULSE: {
      f32 p = std::fmod(1.5f * t - 0.1f * fi, 2.0f);
      // p is capped at 1, so the glyph pulses in the first half of each two-unit cycle and rests
      // in the second.
      if (p > 1.0f) p = 1.0f;
      f32 s = 0.5f * std::sin(2.0f * 3.14159265f * p);
      QUAD_Rotate(-0.5f * s);
      f32 sp = s > 0.0f ? s : 0.0f;
      QUAD_Scale(1.0f + sp, -1.0f, -1.0f);
      // As the pulse grows, the colour brightens toward white by the same amount as the scale.
      QUAD_SetColour(s_Text.r + (1.0f - s_Text.r) * sp, s_Text.g + (1.0f - s_Text.g) * sp,
                     s_Text.b + (1.0f - s_Text.b) * sp, s_Text.alpha);
      break;
    }
    default:
      break;
  }
  return false;
}

void TXT_Print(const char16_t* text, f32 alpha, f32 sizeX, f32 sizeY, char align) {
  if (!text || !text[0]) {
    // An empty print still records where its line would have started, for left and centre
    // alignments only.
    if (align == 'L' || align == 'l') s_Text.lineStartX = s_Text.x;
    if (align == 'C' || align == 'c') s_Text.lineStartX = s_Text.x + s_Text.w * 0.5f;
    TXT_Reset();
    return;
  }
  const FontRecord* f = CurrentFont();
  if (!f || !f->lookup) {
    TXT_Reset();
    return;
  }
  // A style overrides the caller's colour, effect, blend and sizes before the text is laid out.
  ApplyStyle(&sizeX, &sizeY);
  text = TXT_Get(text);
  sizeX *= f->scale;
  sizeY *= f->scale;

  RND_SetBlend(s_Text.blend);
  QUAD_SetDepth(s_Text.depth);
  bool boundExtension = false;
  BindFontTexture(false);
  f32 cr = s_Text.r, cg = s_Text.g, cb = s_Text.b;
  f32 penX = s_Text.x, penY = s_Text.y;
  i32 glyphIndex = 0;
  bool hidden = false;
  if (UpperAlign(align)) {
    f32 h = 0.0f;
    MeasureLines(f, text, sizeX, sizeY, nullptr, &h, nullptr, 0);
    // The first line's pen sits so that the block of lines is centred on the box's middle.
    // Example: y = 0.2, h = 0.4, and three lines of 0.05 each give 0.4 − (0.15 − 0.05) / 2 = 0.35.
    penY = s_Text.y + s_Text.h * 0.5f - (h - sizeY * f->lineHeight) * 0.5f;
  }
  s_Text.alpha = alpha;

  i32 start = 0;
  for (;;) {
    const f32 startSx = sizeX, startSy = sizeY;
    Line line = LayoutLine(f, text, start, s_Text.w, &sizeX, &sizeY, &align, false);
    if (line.noBreak) break;
    f32 lineX;
    f32 extra = 0.0f;
    switch (align) {
      case 'C': case 'c': lineX = s_Text.x + s_Text.w * 0.5f - line.width * 0.5f; break;
      case 'L': case 'l': lineX = s_Text.x; break;
      case 'R': case 'r': lineX = s_Text.x + s_Text.w - line.width; break;
      case 'J': case 'j':
        lineX = s_Text.x;
        // Only lines ended by a wrap are stretched. spaces includes the undrawn break space, so
        // the gaps number spaces − 1. Example: box 1.0, width 0.8 and 5 spaces give 0.05 over 4
        // gaps.
        if (line.wrapped && line.spaces > 1) extra = (s_Text.w - line.width) / f32(line.spaces - 1);
        break;
      // An unknown alignment starts the line at the pen's current x instead of at the box.
      default: lineX = penX; break;
    }
    s_Text.lineStartX = lineX;
    // LayoutLine has already applied this line's size codes. Sizes go back to their values at the
    // line's start, and the draw loop applies the same codes again at the same points.
    sizeX = startSx;
    sizeY = startSy;
    penX = lineX;
    for (i32 i = start; i < line.end;) {
      char16_t c = text[i];
      if (c == u'\n' || c == u'\r') {
        ++i;
        continue;
      }
      if (c == u'~') {
        char16_t k = text[i + 1];
        i32 len = CodeLength(text + i);
        if (len == 1) {
          ++i;
          continue;
        }
        if (k == u'C' && len == 5) {
          cr = ColourDigit(text[i + 2]);
          cg = ColourDigit(text[i + 3]);
          cb = ColourDigit(text[i + 4]);
        } else if (k == u'H' && len == 3) {
          // Hidden glyphs still move the pen, so the text after them stays where it would have
          // been.
          hidden = text[i + 2] == u'1';
        } else if (k == u'M' && len == 3) {
          align = char(text[i + 2]);
        } else if (k == u'S') {
          ApplySizeCode(text + i, f->scale, &sizeX, &sizeY);
        } else if (k == u'T' && len == 5) {
          penX = s_Text.x + f32(ThreeDigits(text + i + 2));
        }
        i += len;
        continue;
      }
      if (c == u' ') {
        penX += sizeX * GlyphFor(f, 32)->advance + extra;
        ++i;
        continue;
      }
      const Glyph* g = GlyphFor(f, c);
      if (!hidden) {
        f32 left = penX - sizeX * g->xOffset;
        f32 top = penY - sizeY * g->yOffset;
        QUAD_SetRect(left, top, left + sizeX * g->width, top + sizeY * g->height);
        QUAD_SetUV(g->u, g->v, g->u + g->width, g->v + g->height + 0.001953125f);
        QUAD_SetColour(cr, cg, cb, s_Text.alpha);
        if (f->xOffset != 0.0f || f->yOffset != 0.0f)
          QUAD_Move(sizeX * f->xOffset, sizeY * f->yOffset);
        if (s_Text.angle != 0.0f) QUAD_RotateAbout(s_Text.angle, s_Text.pivotX, s_Text.pivotY);
        // The texture is bound again only when the glyph's source switches between main and
        // extension.
        if ((g->extension != 0) != boundExtension) {
          boundExtension = g->extension != 0;
          BindFontTexture(boundExtension);
        }
        if (s_Text.effect != 0) TXT_ApplyEffect(glyphIndex);
        QUAD_Draw();
      }
      penX += sizeX * g->advance;
      // Hidden glyphs also advance the effect index; spaces do not.
      ++glyphIndex;
      ++i;
    }
    penY += sizeY * f->lineHeight;
    if (line.last) break;
    start = line.next;
  }
  // Every print ends by resetting the shared state, so callers must set colour, effect, style and
  // rotation again before each print.
  TXT_Reset();
}

void TXT_Print8(const char* text, f32 alpha, f32 sizeX, f32 sizeY, char align) {
  TXT_Print(Widen(text), alpha, sizeX, sizeY, align);
}

void TXT_DrawBoxFrame(f32 alpha, i32 panelStyle) {
  // The box is passed as corners, not as width and height.
  if (s_Hooks.drawFrame)
    s_Hooks.drawFrame(panelStyle, s_Text.x, s_Text.y, s_Text.x + s_Text.w, s_Text.y + s_Text.h, alpha);
}
