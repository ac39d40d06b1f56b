// Image decoders for texture creation. Every count, size and offset taken from a file
// is checked against the data before use.
#include "platform/d3d/image.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace {

u32 Rd16(const u8* p) { return (u32)p[0] | (u32)p[1] << 8; }
u32 Rd32(const u8* p) { return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24; }

// Accepts only dimensions that are nonzero, no longer than D3D_IMAGE_MAX_SIDE on either side, and
// at most D3D_IMAGE_MAX_PIXELS in area; the product is taken in 64 bits so it cannot wrap before
// the comparison.
bool SizeOk(u32 w, u32 h) {
  return w > 0 && h > 0 && w <= D3D_IMAGE_MAX_SIDE && h <= D3D_IMAGE_MAX_SIDE &&
         (u64)w * h <= D3D_IMAGE_MAX_PIXELS;
}

// Records the size and the source layout, then allocates a zeroed BGRA buffer of w*h*4 bytes.
// Every decoder except the DXT path in DecodeDds produces A8R8G8B8 here, whatever fileFormat says
// about the file itself. On a false return nothing in out has been touched.
bool Start(D3dDecodedImage* out, u32 w, u32 h, u32 fileFormat, u32 fileType) {
  if (!SizeOk(w, h)) return false;
  out->width = w;
  out->height = h;
  out->fileFormat = fileFormat;
  out->fileType = fileType;
  out->format = D3DFMT_A8R8G8B8;
  out->bits.assign((size_t)w * h * 4, 0);
  return true;
}

// Writes one pixel as B, G, R, A bytes, the in-memory order of A8R8G8B8. No bounds check: callers
// keep x < width and y < height.
void Put(D3dDecodedImage* out, u32 x, u32 y, u32 r, u32 g, u32 b, u32 a) {
  u8* p = &out->bits[((size_t)y * out->width + x) * 4];
  p[0] = (u8)b, p[1] = (u8)g, p[2] = (u8)r, p[3] = (u8)a;
}

// A channel under a bit mask scaled to 0..255 (mask 0 gives `none`).
u32 MaskChannel(u32 v, u32 mask, u32 none) {
  // The shift finds the mask's lowest set bit, so the loop below always ends once the mask is
  // nonzero. The channel is then rescaled with rounding; for example, mask 0x7C00 gives shift 10
  // and m 31, a raw 31 becomes (31*255+15)/31 = 255 and a raw 16 becomes 132.
  if (!mask) return none;
  u32 shift = 0;
  while (!(mask >> shift & 1)) ++shift;
  u32 m = mask >> shift;
  return (u32)(((u64)((v >> shift) & m) * 255 + m / 2) / m);
}

// ---- PNG ----
HRESULT DecodePng(const u8* data, u32 size, D3dDecodedImage* out) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  // The first pass only reads the header; the file's own format flags are kept as fileFormat
  // before the format is overwritten with the output layout.
  if (!png_image_begin_read_from_memory(&img, data, size)) return D3DXERR_INVALIDDATA;
  u32 f = img.format;
  u32 fileFormat = (f & PNG_FORMAT_FLAG_COLORMAP) ? D3DFMT_P8
                   : (f & PNG_FORMAT_FLAG_COLOR) ? ((f & PNG_FORMAT_FLAG_ALPHA) ? D3DFMT_A8R8G8B8 : D3DFMT_R8G8B8)
                   : ((f & PNG_FORMAT_FLAG_ALPHA) ? D3DFMT_A8L8 : D3DFMT_L8);
  if (!Start(out, img.width, img.height, fileFormat, D3DXIFF_PNG)) {
    png_image_free(&img);
    return D3DXERR_INVALIDDATA;
  }
  // libpng converts every source layout, including palette and grey, into BGRA written straight
  // into the buffer Start allocated. A row stride of 0 lets libpng derive it from the width.
  img.format = PNG_FORMAT_BGRA;
  if (!png_image_finish_read(&img, nullptr, out->bits.data(), 0, nullptr)) {
    png_image_free(&img);
    return D3DXERR_INVALIDDATA;
  }
  return D3D_OK;
}

// ---- JPEG ----
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// Replaces libjpeg's default error handler, which would end the process, with a jump back to the
// setjmp in DecodeJpeg.
void JpegErrorExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}
// Warnings and messages are discarded.
void JpegMessage(j_common_ptr) {}

// Rows are written straight into out->bits; nothing with a destructor is created
// between setjmp and the decoding calls.
HRESULT DecodeJpeg(const u8* data, u32 size, D3dDecodedImage* out) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegErrorExit;
  err.mgr.output_message = JpegMessage;
  // Declared volatile so that its value after the new[] is still valid in the setjmp branch when
  // an error longjmps back.
  JSAMPLE* volatile row = nullptr;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    delete[] row;
    return D3DXERR_INVALIDDATA;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, size);
  jpeg_read_header(&cinfo, TRUE);
  // Asking for RGB output makes libjpeg convert greyscale and other spaces, so each scanline holds
  // exactly three bytes per pixel.
  cinfo.out_color_space = JCS_RGB;
  if (!Start(out, cinfo.image_width, cinfo.image_height, D3DFMT_R8G8B8, D3DXIFF_JPG)) {
    jpeg_destroy_decompress(&cinfo);
    return D3DXERR_INVALIDDATA;
  }
  jpeg_start_decompress(&cinfo);
  // The buffer was sized from the header, so decoding stops unless libjpeg's final output matches
  // it exactly.
  if (cinfo.output_components != 3 || cinfo.output_width != out->width ||
      cinfo.output_height != out->height) {
    jpeg_destroy_decompress(&cinfo);
    return D3DXERR_INVALIDDATA;
  }
  row = new JSAMPLE[(size_t)cinfo.output_width * 3];
  while (cinfo.output_scanline < cinfo.output_height) {
    u32 y = cinfo.output_scanline;
    JSAMPROW rows[1] = {row};
    jpeg_read_scanlines(&cinfo, rows, 1);
    for (u32 x = 0; x < out->width; ++x) Put(out, x, y, row[x * 3], row[x * 3 + 1], row[x * 3 + 2], 255);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  delete[] row;
  return D3D_OK;
}

// ---- BMP / DIB ----
HRESULT DecodeDib(const u8* data, u32 size, u32 pixelOffset, bool hasFileHeader,
                  D3dDecodedImage* out) {
  if (size < 12) return D3DXERR_INVALIDDATA;
  u32 hdr = Rd32(data);
  // The first field is the header's own length; 12 selects the old core header with 16-bit fields
  // and 3-byte palette entries, anything else needs the 40-byte layout.
  if (hdr < 12 || hdr > size) return D3DXERR_INVALIDDATA;
  i32 w, h;
  u32 bpp, compression = 0, colours = 0;
  if (hdr == 12) {
    w = (i32)Rd16(data + 4), h = (i32)(i16)Rd16(data + 6), bpp = Rd16(data + 10);
  } else {
    if (hdr < 40) return D3DXERR_INVALIDDATA;
    w = (i32)Rd32(data + 4), h = (i32)Rd32(data + 8), bpp = Rd16(data + 14);
    compression = Rd32(data + 16), colours = Rd32(data + 32);
  }
  bool topDown = h < 0;
  // A negative height marks rows stored top first. INT32_MIN is rejected because negating it
  // overflows.
  if (w <= 0 || h == 0 || h == INT32_MIN) return D3DXERR_INVALIDDATA;
  u32 width = (u32)w, height = (u32)(topDown ? -h : h);
  u32 masks[4] = {0, 0, 0, 0};
  u32 palEntry = hdr == 12 ? 3 : 4;
  u32 pos = hdr;
  // With bit-field compression the masks come from inside the header when it is at least 52 bytes
  // long, otherwise from the 12 bytes that follow a 40-byte header. Without compression, 16 bpp
  // defaults to 5-5-5 and 32 bpp to 8-8-8 with no alpha mask, so alpha reads as 255.
  if (compression == 3 && (bpp == 16 || bpp == 32)) {  // bit fields
    if (hdr >= 52) {
      for (int i = 0; i < 3; ++i) masks[i] = Rd32(data + 40 + 4 * i);
      if (hdr >= 56) masks[3] = Rd32(data + 52);
    } else {
      if (size < pos + 12) return D3DXERR_INVALIDDATA;
      for (int i = 0; i < 3; ++i) masks[i] = Rd32(data + pos + 4 * i);
      pos += 12;
    }
  } else if (compression != 0) {
    return D3DXERR_INVALIDDATA;  // run-length files are not read
  } else if (bpp == 16) {
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else if (bpp == 32) {
    masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  }
  u32 palCount = 0;
  if (bpp <= 8) {
    if (bpp != 1 && bpp != 4 && bpp != 8) return D3DXERR_INVALIDDATA;
    // A colour count of 0 means the full 2^bpp table, for example 256 entries at 8 bpp.
    palCount = colours ? colours : 1u << bpp;
    if (palCount > 256) return D3DXERR_INVALIDDATA;
  } else if (bpp != 16 && bpp != 24 && bpp != 32) {
    return D3DXERR_INVALIDDATA;
  }
  const u8* pal = data + pos;
  if ((u64)pos + (u64)palCount * palEntry > size) return D3DXERR_INVALIDDATA;
  // A bare DIB has no file header giving the pixel offset, so the pixels are taken to follow the
  // palette directly. With a file header the offset is relative to the DIB header, which DecodeBmp
  // sets up.
  if (!hasFileHeader) pixelOffset = pos + palCount * palEntry;
  // Rows are padded to 4 bytes; for example, 3 pixels at 24 bpp give (72+31)/32*4 = 12 bytes.
  // Checking stride*height against the remaining size covers every row read below.
  u64 stride = (((u64)width * bpp + 31) / 32) * 4;
  if (!SizeOk(width, height) || pixelOffset > size || stride * height > size - pixelOffset)
    return D3DXERR_INVALIDDATA;
  u32 fileFormat = bpp <= 8 ? D3DFMT_P8 : bpp == 24 ? D3DFMT_R8G8B8 : bpp == 32 ? D3DFMT_X8R8G8B8
                   : masks[1] == 0x07E0 ? D3DFMT_R5G6B5 : D3DFMT_X1R5G5B5;
  Start(out, width, height, fileFormat, hasFileHeader ? D3DXIFF_BMP : D3DXIFF_DIB);
  for (u32 y = 0; y < height; ++y) {
    // Bottom-up files store the last image row first, so the source row is flipped.
    const u8* row = data + pixelOffset + stride * (topDown ? y : height - 1 - y);
    for (u32 x = 0; x < width; ++x) {
      u32 r, g, b, a = 255;
      if (bpp <= 8) {
        u32 bit = x * bpp;
        // Indices are packed from the top bit down; at 4 bpp pixel 0 shifts by 4 (high nibble) and
        // pixel 1 by 0. An index past the palette falls back to entry 0.
        u32 idx = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        if (idx >= palCount) idx = 0;
        const u8* e = pal + idx * palEntry;
        b = e[0], g = e[1], r = e[2];
      } else if (bpp == 24) {
        b = row[x * 3], g = row[x * 3 + 1], r = row[x * 3 + 2];
      } else {
        u32 v = bpp == 16 ? Rd16(row + x * 2) : Rd32(row + x * 4);
        r = MaskChannel(v, masks[0], 0), g = MaskChannel(v, masks[1], 0);
        b = MaskChannel(v, masks[2], 0), a = MaskChannel(v, masks[3], 255);
      }
      Put(out, x, y, r, g, b, a);
    }
  }
  return D3D_OK;
}

HRESULT DecodeBmp(const u8* data, u32 size, D3dDecodedImage* out) {
  if (size < 14 + 12) return D3DXERR_INVALIDDATA;
  // A stored offset below 14 becomes UINT32_MAX, which the pixelOffset > size test in DecodeDib
  // rejects.
  return DecodeDib(data + 14, size - 14, Rd32(data + 10) >= 14 ? Rd32(data + 10) - 14 : UINT32_MAX,
                   true, out);
}

// ---- TGA ----
HRESULT DecodeTga(const u8* data, u32 size, D3dDecodedImage* out) {
  if (size < 18) return D3DXERR_INVALIDDATA;
  u32 idLen = data[0], mapType = data[1], type = data[2];
  u32 mapFirst = Rd16(data + 3), mapLen = Rd16(data + 5), mapBits = data[7];
  u32 width = Rd16(data + 12), height = Rd16(data + 14), bpp = data[16], desc = data[17];
  // Types 9 to 11 are the run-length forms of types 1 to 3: colour-mapped, true-colour and grey.
  bool rle = type >= 9;
  u32 base = rle ? type - 8 : type;
  if (mapType > 1 || (base != 1 && base != 2 && base != 3)) return D3DXERR_INVALIDDATA;
  if (base == 1 && (mapType != 1 || bpp != 8)) return D3DXERR_INVALIDDATA;
  if (base == 2 && bpp != 15 && bpp != 16 && bpp != 24 && bpp != 32) return D3DXERR_INVALIDDATA;
  if (base == 3 && bpp != 8) return D3DXERR_INVALIDDATA;
  // Colour-map entries are 15/16, 24 or 32 bits, which is 2, 3 or 4 bytes. The map lies between
  // the image ID and the pixel data, and its extent is covered by the pos > size test.
  u32 mapBytes = mapType ? (mapBits + 7) / 8 : 0;
  if (mapType && mapBytes != 2 && mapBytes != 3 && mapBytes != 4) return D3DXERR_INVALIDDATA;
  u64 pos = 18 + (u64)idLen;
  const u8* map = data + pos;
  pos += (u64)mapLen * mapBytes;
  if (pos > size || !SizeOk(width, height)) return D3DXERR_INVALIDDATA;
  u32 px = (bpp + 7) / 8;
  u32 fileFormat = base == 1 ? D3DFMT_P8 : base == 3 ? D3DFMT_L8 : bpp == 32 ? D3DFMT_A8R8G8B8
                   : bpp == 24 ? D3DFMT_R8G8B8 : bpp == 16 ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5;
  Start(out, width, height, fileFormat, D3DXIFF_TGA);
  // Converts one stored pixel or map entry to R, G, B, A. Two-byte values are 5-5-5, and their top
  // bit is used as alpha only for 16-bit data; 15-bit data stays opaque.
  auto colour = [&](const u8* p, u32 bytes, bool alpha16, u32* rgba) {
    if (bytes == 1) {
      rgba[0] = rgba[1] = rgba[2] = p[0], rgba[3] = 255;
    } else if (bytes == 2) {
      u32 v = Rd16(p);
      rgba[0] = MaskChannel(v, 0x7C00, 0), rgba[1] = MaskChannel(v, 0x03E0, 0);
      rgba[2] = MaskChannel(v, 0x001F, 0), rgba[3] = alpha16 ? ((v & 0x8000) ? 255 : 0) : 255;
    } else {
      rgba[2] = p[0], rgba[1] = p[1], rgba[0] = p[2], rgba[3] = bytes == 4 ? p[3] : 255;
    }
  };
  // Bit 5 of the descriptor marks rows stored top first and bit 4 marks pixels stored right to
  // left; without bit 5 the first stored row is the bottom one.
  bool topDown = desc & 0x20, rightLeft = desc & 0x10;
  u64 total = (u64)width * height;
  u64 i = 0;
  while (i < total) {
    u32 run = 1;
    bool packet = false;
    if (rle) {
      if (pos >= size) return D3DXERR_INVALIDDATA;
      // The low 7 bits hold the run length minus one. With the top bit set, one stored pixel is
      // repeated, for example 0x83 repeats one value 4 times; without it, 0x03 introduces 4
      // separate pixels. A run reaching past the image is rejected.
      u8 h = data[pos++];
      run = (h & 0x7F) + 1u;
      packet = h & 0x80;
      if (run > total - i) return D3DXERR_INVALIDDATA;
    }
    for (u32 k = 0; k < run; ++k, ++i) {
      if (k == 0 || !packet) {
        // A repeat packet reuses the same bytes, so only its first pixel needs a bounds check.
        if (pos + px > size) return D3DXERR_INVALIDDATA;
      }
      const u8* p = data + pos;
      u32 rgba[4];
      if (base == 1) {
        u32 idx = p[0];
        // Pixel values are map indices offset by mapFirst, and any index outside the map is an
        // error rather than being clamped.
        if (idx < mapFirst || idx - mapFirst >= mapLen) return D3DXERR_INVALIDDATA;
        colour(map + (idx - mapFirst) * mapBytes, mapBytes, mapBits == 16, rgba);
      } else {
        colour(p, px, bpp == 16, rgba);
      }
      // A repeat packet advances past its single value only after its last pixel.
      if (!packet || k == run - 1) pos += px;
      u32 x = (u32)(i % width), y = (u32)(i / width);
      if (rightLeft) x = width - 1 - x;
      if (!topDown) y = height - 1 - y;
      Put(out, x, y, rgba[0], rgba[1], rgba[2], rgba[3]);
    }
  }
  return D3D_OK;
}

// ---- PPM ----
bool PpmNumber(const u8* data, u32 size, u32* pos, u32* value) {
  // Skips whitespace and '#' comments that run to the end of the line, then needs at least one
  // digit. Values above 0xFFFFFF are rejected so that the accumulation never wraps.
  while (*pos < size) {
    u8 c = data[*pos];
    if (c == '#') {
      while (*pos < size && data[*pos] != '\n') ++*pos;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++*pos;
    } else {
      break;
    }
  }
  if (*pos >= size || data[*pos] < '0' || data[*pos] > '9') return false;
  u64 v = 0;
  while (*pos < size && data[*pos] >= '0' && data[*pos] <= '9') {
    v = v * 10 + (data[*pos] - '0');
    if (v > 0xFFFFFF) return false;
    ++*pos;
  }
  *value = (u32)v;
  return true;
}

HRESULT DecodePpm(const u8* data, u32 size, D3dDecodedImage* out) {
  // D3D_DecodeImage has already checked 4 bytes and the 'P' signature, so data[1] is in range; '3'
  // is the text form and '6' the binary form.
  bool ascii = data[1] == '3';
  u32 pos = 2, w, h, maxval;
  if (!PpmNumber(data, size, &pos, &w) || !PpmNumber(data, size, &pos, &h) ||
      !PpmNumber(data, size, &pos, &maxval) || maxval == 0 || maxval > 65535)
    return D3DXERR_INVALIDDATA;
  if (!SizeOk(w, h)) return D3DXERR_INVALIDDATA;
  // A maxval above 255 means two big-endian bytes per sample.
  u32 bytes = maxval > 255 ? 2 : 1;
  if (!ascii) {
    ++pos;  // the single blank after maxval
    // The size test covers every sample that the binary loop reads without further checks.
    if (pos > size || (u64)w * h * 3 * bytes > size - pos) return D3DXERR_INVALIDDATA;
  }
  Start(out, w, h, D3DFMT_R8G8B8, D3DXIFF_PPM);
  for (u32 y = 0; y < h; ++y) {
    for (u32 x = 0; x < w; ++x) {
      u32 c[3];
      for (u32& v : c) {
        if (ascii) {
          if (!PpmNumber(data, size, &pos, &v)) return D3DXERR_INVALIDDATA;
          if (v > maxval) v = maxval;
        } else {
          v = bytes == 2 ? (u32)data[pos] << 8 | data[pos + 1] : data[pos];
          pos += bytes;
          if (v > maxval) v = maxval;
        }
        // Rescales with rounding; for example, with maxval 1023 a sample of 1023 gives 255 and 512
        // gives 128.
        v = (v * 255 + maxval / 2) / maxval;
      }
      Put(out, x, y, c[0], c[1], c[2], 255);
    }
  }
  return D3D_OK;
}

// ---- DDS ----
HRESULT DecodeDds(const u8* data, u32 size, D3dDecodedImage* out) {
  // The field at offset 4 must hold the header length of 124; pixel data begins after the 4-byte
  // magic and this header, at 128.
  if (size < 128 || Rd32(data + 4) != 124) return D3DXERR_INVALIDDATA;
  u32 height = Rd32(data + 12), width = Rd32(data + 16);
  u32 pfFlags = Rd32(data + 80), fourCC = Rd32(data + 84), bits = Rd32(data + 88);
  u32 masks[4] = {Rd32(data + 92), Rd32(data + 96), Rd32(data + 100), Rd32(data + 104)};
  if (!SizeOk(width, height)) return D3DXERR_INVALIDDATA;
  const u8* px = data + 128;
  u32 avail = size - 128;
  // Only DXT1, DXT3 and DXT5 are accepted. Their blocks are copied unchanged, and format is set to
  // the code itself, so bits is not BGRA for these; D3D_DecodeDxt expands them.
  if (pfFlags & 0x4) {  // four-character code
    if (fourCC != D3DFMT_DXT1 && fourCC != D3DFMT_DXT3 && fourCC != D3DFMT_DXT5)
      return D3DXERR_INVALIDDATA;
    u32 need = D3D_DxtSize(fourCC, width, height);
    if (need > avail) return D3DXERR_INVALIDDATA;
    out->width = width, out->height = height, out->fileFormat = fourCC;
    out->fileType = D3DXIFF_DDS, out->format = fourCC;
    out->bits.assign(px, px + need);
    return D3D_OK;
  }
  if (!(pfFlags & 0x40) || (bits != 16 && bits != 24 && bits != 32)) return D3DXERR_INVALIDDATA;
  // The alpha mask is used only when the alpha-pixels flag is set, otherwise alpha reads as 255.
  bool alpha = (pfFlags & 0x1) && masks[3];
  if (!alpha) masks[3] = 0;
  u32 bytes = bits / 8;
  if ((u64)width * height * bytes > avail) return D3DXERR_INVALIDDATA;
  u32 fileFormat = bits == 24 ? D3DFMT_R8G8B8
                   : bits == 32 ? (alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8)
                   : alpha ? (masks[3] == 0xF000 ? D3DFMT_A4R4G4B4 : D3DFMT_A1R5G5B5)
                   : masks[1] == 0x07E0 ? D3DFMT_R5G6B5 : D3DFMT_X1R5G5B5;
  Start(out, width, height, fileFormat, D3DXIFF_DDS);
  for (u32 y = 0; y < height; ++y) {
    for (u32 x = 0; x < width; ++x) {
      const u8* p = px + ((u64)y * width + x) * bytes;
      u32 v = bytes == 2 ? Rd16(p) : bytes == 3 ? (Rd16(p) | (u32)p[2] << 16) : Rd32(p);
      Put(out, x, y, MaskChannel(v, masks[0], 0), MaskChannel(v, masks[1], 0),
          MaskChannel(v, masks[2], 0), MaskChannel(v, masks[3], 255));
    }
  }
  return D3D_OK;
}

bool LooksLikeDib(const u8* data, u32 size) {
  if (size < 16) return false;
  u32 h = Rd32(data);
  return h == 12 || h == 40 || h == 52 || h == 56 || h == 108 || h == 124;
}

}  // namespace

// Dispatches on the file's leading bytes. TGA has no signature, so it is the fallback after the
// other formats and the DIB header-length test. The output is reset at the start and again on
// failure, so a caller never sees a partly filled image.
HRESULT D3D_DecodeImage(const u8* data, u32 size, D3dDecodedImage* out) {
  *out = D3dDecodedImage();
  if (!data || size < 4) return D3DXERR_INVALIDDATA;
  HRESULT hr;
  if (size >= 8 && !std::memcmp(data, "\x89PNG\r\n\x1a\n", 8)) hr = DecodePng(data, size, out);
  else if (data[0] == 0xFF && data[1] == 0xD8) hr = DecodeJpeg(data, size, out);
  else if (data[0] == 'B' && data[1] == 'M') hr = DecodeBmp(data, size, out);
  else if (!std::memcmp(data, "DDS ", 4)) hr = DecodeDds(data, size, out);
  else if (data[0] == 'P' && (data[1] == '6' || data[1] == '3')) hr = DecodePpm(data, size, out);
  else if (LooksLikeDib(data, size)) hr = DecodeDib(data, size, 0, false, out);
  else hr = DecodeTga(data, size, out);
  if (D3D_Failed(hr)) *out = D3dDecodedImage();
  return hr;
}

u32 D3D_DxtSize(u32 format, u32 width, u32 height) {
  // Dimensions round up to whole 4x4 blocks; for example, 5x3 gives 2 blocks, 16 bytes for DXT1
  // and 32 for DXT3 or DXT5.
  u64 blocks = (u64)((width + 3) / 4) * ((height + 3) / 4);
  return (u32)(blocks * (format == D3DFMT_DXT1 ? 8 : 16));
}

namespace {
void Colour565(u32 v, u32* rgb) {
  rgb[0] = MaskChannel(v, 0xF800, 0), rgb[1] = MaskChannel(v, 0x07E0, 0), rgb[2] = MaskChannel(v, 0x001F, 0);
}
}  // namespace

// blocks must hold D3D_DxtSize bytes and bgra width*height*4 bytes. For DXT3 and DXT5 the colour
// half of each 16-byte block is the second 8 bytes.
void D3D_DecodeDxt(u32 format, u32 width, u32 height, const u8* blocks, u8* bgra) {
  u32 bw = (width + 3) / 4, bh = (height + 3) / 4;
  u32 blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
  for (u32 by = 0; by < bh; ++by) {
    for (u32 bx = 0; bx < bw; ++bx) {
      const u8* blk = blocks + ((size_t)by * bw + bx) * blockBytes;
      const u8* col = format == D3DFMT_DXT1 ? blk : blk + 8;
      u32 c0 = Rd16(col), c1 = Rd16(col + 2);
      u32 pal[4][4];
      Colour565(c0, pal[0]);
      Colour565(c1, pal[1]);
      pal[0][3] = pal[1][3] = 255;
      // DXT1 with c0 <= c1 uses three colours plus transparent black; DXT3, DXT5 and DXT1 with c0
      // > c1 use four opaque colours.
      bool four = format != D3DFMT_DXT1 || c0 > c1;
      for (int k = 0; k < 3; ++k) {
        if (four) {
          pal[2][k] = (2 * pal[0][k] + pal[1][k]) / 3;
          pal[3][k] = (pal[0][k] + 2 * pal[1][k]) / 3;
        } else {
          pal[2][k] = (pal[0][k] + pal[1][k]) / 2;
          pal[3][k] = 0;
        }
      }
      pal[2][3] = 255;
      pal[3][3] = four ? 255 : 0;
      u32 alphas[8] = {};
      if (format == D3DFMT_DXT5) {
        u32 a0 = blk[0], a1 = blk[1];
        alphas[0] = a0, alphas[1] = a1;
        // If a0 > a1, six values are interpolated between them, for example k = 2 gives (6*a0 +
        // a1)/7. Otherwise only four are interpolated, and entries 6 and 7 are 0 and 255.
        for (u32 k = 2; k < 8; ++k)
          alphas[k] = a0 > a1 ? ((8 - k) * a0 + (k - 1) * a1) / 7
                      : k < 6 ? ((6 - k) * a0 + (k - 1) * a1) / 5 : (k == 6 ? 0 : 255);
      }
      u64 abits = 0;
      // DXT5 stores sixteen 3-bit alpha indices in the 48 bits after its two endpoint bytes.
      for (int k = 0; k < 6; ++k) abits |= (u64)blk[2 + k] << (8 * k);
      u32 idx = Rd32(col + 4);
      for (u32 py = 0; py < 4; ++py) {
        for (u32 px = 0; px < 4; ++px) {
          u32 x = bx * 4 + px, y = by * 4 + py;
          u32 i = py * 4 + px;
          const u32* c = pal[(idx >> (2 * i)) & 3];
          u32 a = c[3];
          // DXT3 holds 4 bits of alpha per pixel, low nibble first; multiplying by 17 maps 15 to
          // 255.
          if (format == D3DFMT_DXT3) a = ((blk[i / 2] >> (4 * (i & 1))) & 15) * 17;
          if (format == D3DFMT_DXT5) a = alphas[(abits >> (3 * i)) & 7];
          // Edge blocks of images whose sides are not multiples of 4 are decoded in full, but
          // pixels outside the image are not written.
          if (x >= width || y >= height) continue;
          u8* p = bgra + ((size_t)y * width + x) * 4;
          p[0] = (u8)c[2], p[1] = (u8)c[1], p[2] = (u8)c[0], p[3] = (u8)a;
        }
      }
    }
  }
}
