// contactsheet: one PNG showing every texture of the archives' manifests, each scaled
// into a tile over a checkerboard (so alpha shows) with its content id under it.
//
//   contactsheet <out.png> <font.ttf> <manifest>...
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/d3d/image.h"
#include "platform/d3d/png.h"

namespace {

constexpr int kTile = 160, kThumb = 144, kLabel = 18, kColumns = 10;

struct Entry {
  std::string cid, path;
};

bool ReadFile(const std::string& path, std::vector<u8>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

struct Sheet {
  int w, h;
  std::vector<u8> rgba;
  void Set(int x, int y, u8 r, u8 g, u8 b) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    u8* p = &rgba[(size_t(y) * w + x) * 4];
    p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
  }
  const u8* At(int x, int y) const { return &rgba[(size_t(y) * w + x) * 4]; }
};

// Nearest-texel scaling of a BGRA picture into the tile at (ox, oy), blended over a checkerboard.
void DrawThumb(Sheet* s, const D3dDecodedImage& img, int ox, int oy) {
  // Scale is capped at 1, so small pictures keep their own size. A 288 x 72 picture gives min(1,
  // 0.5, 2) = 0.5 and a 144 x 36 thumb.
  const float scale = std::min(1.0f, std::min((float)kThumb / img.width, (float)kThumb / img.height));
  const int tw = std::max(1, (int)(img.width * scale)), th = std::max(1, (int)(img.height * scale));
  // The thumb is centred across the tile and within the kThumb band, then moved 4 pixels down.
  const int x0 = ox + (kTile - tw) / 2, y0 = oy + (kThumb - th) / 2 + 4;
  for (int y = 0; y < th; ++y)
    for (int x = 0; x < tw; ++x) {
      // Each sheet pixel maps back to a source texel by dividing by scale. The result is clamped
      // so that rounding never reads past the last row or column.
      const u32 sx = std::min(img.width - 1, (u32)(x / scale)), sy = std::min(img.height - 1, (u32)(y / scale));
      const u8* p = &img.bits[(size_t(sy) * img.width + sx) * 4];
      // The checkerboard uses 8-pixel squares in two greys, so transparent texels show the
      // pattern.
      const int check = ((x / 8 + y / 8) & 1) ? 200 : 140;
      const float a = p[3] / 255.0f;
      // The source is BGRA, so p[2] is red. Each channel is blended with the checker grey by
      // straight alpha.
      s->Set(x0 + x, y0 + y, (u8)(p[2] * a + check * (1 - a)), (u8)(p[1] * a + check * (1 - a)),
             (u8)(p[0] * a + check * (1 - a)));
    }
}

void DrawLabel(Sheet* s, FT_Face face, const std::string& text, int ox, int oy) {
  int width = 0;
  // A first pass measures the label in whole pixels, dropping the 26.6 fraction, so that it can be
  // centred.
  for (char c : text)
    if (FT_Load_Char(face, (FT_ULong)(unsigned char)c, FT_LOAD_DEFAULT) == 0) width += face->glyph->advance.x >> 6;
  // A label wider than the tile starts 2 pixels in rather than at a negative offset.
  int pen = ox + std::max(2, (kTile - width) / 2);
  for (char c : text) {
    if (FT_Load_Char(face, (FT_ULong)(unsigned char)c, FT_LOAD_RENDER) != 0) continue;
    const FT_Bitmap& bm = face->glyph->bitmap;
    for (unsigned y = 0; y < bm.rows; ++y)
      for (unsigned x = 0; x < bm.width; ++x) {
        const int v = bm.buffer[y * bm.pitch + x];
        if (!v) continue;
        // The baseline sits 13 pixels below oy.
        const int px = pen + face->glyph->bitmap_left + (int)x, py = oy + 13 - face->glyph->bitmap_top + (int)y;
        if (px < 0 || py < 0 || px >= s->w || py >= s->h) continue;
        const u8* old = s->At(px, py);
        // Only the old red channel is read and pushed toward white by the coverage. The pixel is
        // then written grey, so the text is light over any background.
        const u8 k = (u8)(old[0] + (255 - old[0]) * v / 255);
        s->Set(px, py, k, k, k);
      }
    pen += face->glyph->advance.x >> 6;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: contactsheet <out.png> <font.ttf> <manifest>...\n");
    return 2;
  }
  std::vector<Entry> entries;
  for (int i = 3; i < argc; ++i) {
    std::ifstream in(argv[i]);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream ls(line);
      Entry e;
      // A line is kept only when it has at least two tokens and the first begins with TEX_. Any
      // further tokens are ignored.
      if (ls >> e.cid >> e.path && e.cid.rfind("TEX_", 0) == 0) entries.push_back(e);
    }
  }
  FT_Library ft;
  FT_Face face;
  if (FT_Init_FreeType(&ft) || FT_New_Face(ft, argv[2], 0, &face) || FT_Set_Pixel_Sizes(face, 0, 11)) {
    std::fprintf(stderr, "contactsheet: cannot open the font %s\n", argv[2]);
    return 1;
  }
  // The sheet always has at least one row, even with no entries, so its height is never zero.
  const int rows = std::max<int>(1, ((int)entries.size() + kColumns - 1) / kColumns);
  Sheet s{kColumns * kTile, rows * (kTile + kLabel), {}};
  s.rgba.assign(size_t(s.w) * s.h * 4, 0);
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x) s.Set(x, y, 40, 36, 52);
  int bad = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    // Tiles are placed row-major: entry 23 goes to column 3, row 2.
    const int ox = (int)(i % kColumns) * kTile, oy = (int)(i / kColumns) * (kTile + kLabel);
    std::vector<u8> bytes;
    D3dDecodedImage img;
    // Only A8R8G8B8 results are drawn. Any other format counts as a failure, yet its label is
    // still drawn.
    if (ReadFile(entries[i].path, &bytes) && D3D_DecodeImage(bytes.data(), (u32)bytes.size(), &img) >= 0 &&
        img.format == D3DFMT_A8R8G8B8) {
      DrawThumb(&s, img, ox, oy);
    } else {
      std::fprintf(stderr, "contactsheet: %s (%s) does not decode\n", entries[i].cid.c_str(), entries[i].path.c_str());
      ++bad;
    }
    DrawLabel(&s, face, entries[i].cid, ox, oy + kThumb + 6);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(ft);
  // A failed write returns 1. Otherwise the tool returns 1 when any texture failed to decode.
  if (!D3D_WritePng(argv[1], s.rgba.data(), (u32)s.w, (u32)s.h)) return 1;
  return bad ? 1 : 0;
}
