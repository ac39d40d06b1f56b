// fontbake: renders a TrueType font into a texture atlas (coverage in alpha, PNG) and
// writes the glyph file the text module reads.
//
//   fontbake [--max-pixels=<n>] <font.ttf> <texture size> <line height> <out.png> <out.txt>
//            [<text> <width>]
//
// The subtractive blend reads the colour and ignores alpha, so the glyph shapes are in
// the colour too. A full face is white on every texel within one texel of coverage and
// black elsewhere: a filtered sample that has any alpha then reads pure white, so
// alpha-blended text looks as it would with white everywhere.
//
// With a text file, only the characters it uses are baked (with the space and '?'), for
// a face that prints one known text large in subtractive ink (the colour is then the
// coverage itself, for soft edges); width stretches the glyphs sideways, for a text that
// is drawn narrower or wider than the face.
//
// The line height is the font table's (a fraction of the texture height). The largest
// pixel size at which every character fits the texture, with a glyph cell no taller
// than a line, is chosen; --max-pixels caps it, for a face whose pages were laid out
// for that size (a glyph's size on screen follows its size in the texture). Cells are
// packed tallest first with clear texels between them (see GapBelow). Rows are: code,
// width, height, x offset, y offset, advance, spare, u, v (texture pixels); the space
// comes first and a row ending in -1 closes the list. Offsets put the middle of the
// capitals on the pen's y, so a pen placed on a box's centre centres a line of text in it.
#include "platform/d3d/png.h"
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

struct BakedGlyph {
  int code;
  int w, h;            // bitmap size, padding included
  int left, top;       // bitmap placement relative to pen and baseline
  int advance;         // pixels
  int x, y;            // atlas position
  std::vector<unsigned char> alpha;
};

const int kPad = 1;  // transparent border kept round every glyph

std::vector<int> CharacterSet() {
  std::vector<int> codes;
  codes.push_back(32);  // the space comes first
  for (int c = 33; c <= 126; ++c) codes.push_back(c);
  for (int c = 160; c <= 255; ++c) codes.push_back(c);
  // Letters the case tables and the name filter know beyond Latin-1.
  const int extra[] = {0x132, 0x133, 0x178, 0x401, 0x451};
  for (int c : extra) codes.push_back(c);
  for (int c = 0x410; c <= 0x44F; ++c) codes.push_back(c);
  return codes;
}

// The space, '?' and every printable ASCII character of the file, in code order.
bool CharacterSetOf(const char* path, std::vector<int>* codes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::set<int> used = {'?'};
  for (std::istreambuf_iterator<char> it(in), end; it != end; ++it)
    if (*it > 32 && *it < 127) used.insert(*it);
  codes->assign(1, 32);
  codes->insert(codes->end(), used.begin(), used.end());
  return true;
}

bool RenderAll(FT_Face face, int pixels, const std::vector<int>& codes,
               std::vector<BakedGlyph>* out) {
  if (FT_Set_Pixel_Sizes(face, 0, pixels) != 0) return false;
  out->clear();
  for (int code : codes) {
    FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0) continue;  // the font lacks it: the text module shows '?'
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) continue;
    FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    BakedGlyph g;
    g.code = code;
    g.w = int(bm.width) + 2 * kPad;
    g.h = int(bm.rows) + 2 * kPad;
    g.left = slot->bitmap_left - kPad;
    g.top = slot->bitmap_top + kPad;
    g.advance = int(std::lround(slot->advance.x / 64.0));
    g.x = g.y = 0;
    g.alpha.assign(size_t(g.w) * g.h, 0);
    for (unsigned r = 0; r < bm.rows; ++r)
      for (unsigned c = 0; c < bm.width; ++c)
        g.alpha[size_t(r + kPad) * g.w + c + kPad] = bm.buffer[r * bm.pitch + c];
    out->push_back(std::move(g));
  }
  return true;
}

// Clear texels kept between glyph cells and along the atlas's edges (a sample past an
// edge wraps to the other side), so that a glyph's quad never samples another glyph: the
// text module reads 1/512 of the texture height past a cell's bottom, and the linear
// filter reaches half a texel beyond that and beyond the other edges.
int GapBelow(int size) { return size / 512 + 1; }
const int kGap = 1;

// Shelf packing, tallest first; false when the set does not fit.
bool Pack(std::vector<BakedGlyph>* glyphs, int size) {
  std::vector<BakedGlyph*> order;
  for (BakedGlyph& g : *glyphs) order.push_back(&g);
  std::stable_sort(order.begin(), order.end(), [](const BakedGlyph* a, const BakedGlyph* b) { return a->h > b->h; });
  const int below = GapBelow(size);
  int x = kGap, y = kGap, shelf = 0;
  for (BakedGlyph* p : order) {
    BakedGlyph& g = *p;
    if (kGap + g.w + kGap > size) return false;
    if (x + g.w + kGap > size) {
      x = kGap;
      y += shelf + below;
      shelf = 0;
    }
    if (y + g.h + below > size) return false;
    g.x = x;
    g.y = y;
    x += g.w + kGap;
    shelf = std::max(shelf, g.h);
  }
  return true;
}

int CellHeight(const std::vector<BakedGlyph>& glyphs) {
  int top = 0, bottom = 0;
  for (const BakedGlyph& g : glyphs) {
    top = std::max(top, g.top);
    bottom = std::max(bottom, g.h - g.top);
  }
  return top + bottom;
}

// With coverageInColour the colour is the coverage (black around the glyphs); else it is
// white wherever the 3 x 3 texels about a texel hold any coverage, black elsewhere.
bool WritePng(const char* path, int size, const std::vector<BakedGlyph>& glyphs, bool coverageInColour) {
  std::vector<unsigned char> rgba(size_t(size) * size * 4, 0);
  for (const BakedGlyph& g : glyphs)
    for (int r = 0; r < g.h; ++r)
      for (int c = 0; c < g.w; ++c)
        rgba[(size_t(g.y + r) * size + g.x + c) * 4 + 3] = g.alpha[size_t(r) * g.w + c];
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      unsigned char* p = &rgba[(size_t(y) * size + x) * 4];
      unsigned char v = p[3];
      if (!coverageInColour) {
        v = 0;
        for (int dy = -1; dy <= 1 && !v; ++dy)
          for (int dx = -1; dx <= 1 && !v; ++dx) {
            const int yy = y + dy, xx = x + dx;
            if (yy >= 0 && yy < size && xx >= 0 && xx < size && rgba[(size_t(yy) * size + xx) * 4 + 3])
              v = 255;
          }
      }
      p[0] = p[1] = p[2] = v;
    }
  return D3D_WritePng(path, rgba.data(), size, size);
}

bool WriteGlyphFile(const char* path, const std::vector<BakedGlyph>& glyphs, int capHeight) {
  FILE* f = std::fopen(path, "w");
  if (!f) return false;
  for (const BakedGlyph& g : glyphs) {
    // The quad starts x offset left of and y offset above the pen; the pen's y is the
    // middle of the capitals.
    int xoff = -g.left;
    int yoff = g.top - capHeight / 2;
    std::fprintf(f, "%d, %d, %d, %d, %d, %d, 0, %d, %d\n", g.code, g.w, g.h, xoff, yoff,
                 g.advance, g.x, g.y);
  }
  std::fprintf(f, "0, 0, 0, 0, 0, 0, 0, 0, -1\n");
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  int maxPixels = 512;
  const char kMaxOption[] = "--max-pixels=";
  if (argc > 1 && std::strncmp(argv[1], kMaxOption, sizeof kMaxOption - 1) == 0) {
    maxPixels = std::atoi(argv[1] + sizeof kMaxOption - 1);
    ++argv;
    --argc;
  }
  if (argc != 6 && argc != 8) {
    std::fprintf(stderr, "usage: fontbake [--max-pixels=<n>] <font.ttf> <texture size> <line height> <out.png> <out.txt> [<text> <width>]\n");
    return 2;
  }
  const int size = std::atoi(argv[2]);
  const double lineHeight = std::atof(argv[3]);
  const double width = argc == 8 ? std::atof(argv[7]) : 1.0;
  if (size < 64 || size > 4096 || !(lineHeight > 0.0 && lineHeight < 1.0) || !(width >= 0.25 && width <= 4.0) ||
      maxPixels < 6 || maxPixels > 512) {
    std::fprintf(stderr, "fontbake: bad texture size, line height, width or pixel cap\n");
    return 2;
  }
  std::vector<int> codes = CharacterSet();
  if (argc == 8 && !CharacterSetOf(argv[6], &codes)) {
    std::fprintf(stderr, "fontbake: cannot read %s\n", argv[6]);
    return 1;
  }
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib) != 0 || FT_New_Face(lib, argv[1], 0, &face) != 0) {
    std::fprintf(stderr, "fontbake: cannot open %s\n", argv[1]);
    return 1;
  }
  FT_Matrix stretch = {(FT_Fixed)std::lround(width * 65536.0), 0, 0, 0x10000};
  FT_Set_Transform(face, &stretch, nullptr);
  const int maxCell = int(lineHeight * size);
  std::vector<BakedGlyph> glyphs, best;
  int bestPixels = 0;
  int lo = 6, hi = maxPixels;  // fitting shrinks as the pixel size grows: search the largest
  while (lo <= hi) {
    int px = (lo + hi) / 2;
    bool fits = RenderAll(face, px, codes, &glyphs) && CellHeight(glyphs) <= maxCell &&
                Pack(&glyphs, size);
    if (fits) {
      best = glyphs;
      bestPixels = px;
      lo = px + 1;
    } else {
      hi = px - 1;
    }
  }
  if (bestPixels == 0 || best.empty() || best[0].code != 32) {
    std::fprintf(stderr, "fontbake: the characters do not fit a %d texture\n", size);
    return 1;
  }
  // The capitals' height, from 'H' whether or not the set holds it.
  int capHeight = 0;
  std::vector<BakedGlyph> h;
  if (RenderAll(face, bestPixels, {'H'}, &h) && !h.empty()) capHeight = h[0].top - kPad;
  if (!WritePng(argv[4], size, best, argc == 8) || !WriteGlyphFile(argv[5], best, capHeight)) {
    std::fprintf(stderr, "fontbake: cannot write the output\n");
    return 1;
  }
  std::printf("fontbake: %s at %d px, %zu glyphs\n", argv[1], bestPixels, best.size());
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return 0;
}
