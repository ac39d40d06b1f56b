// The built archives against the game's content list: every id in its archive, every
// picture decodes through the game's own loader at a size the device takes, every sound
// decodes to the length it announces and stays under the peak ceiling, the pages name
// only textures that exist, and tiling textures meet at their edges.
#include <dirent.h>
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/archive_write.h"
#include "platform/d3d/image.h"

namespace {

// Holds an archive's listing next to its raw bytes, so an entry's data is cut straight out of the
// file image.
struct Archive {
  std::vector<LmoListed> list;
  std::vector<u8> bytes;
  // Linear search; the first entry with a matching id wins.
  const LmoListed* Find(const std::string& cid) const {
    for (const LmoListed& e : list)
      if (e.cid == cid) return &e;
    return nullptr;
  }
  std::vector<u8> Data(const LmoListed& e) const {
    // The u64 sum cannot wrap, so a listing that runs past the file gives empty data instead of a
    // read out of range.
    if ((u64)e.offset + e.size > bytes.size()) return {};
    return std::vector<u8>(bytes.begin() + e.offset, bytes.begin() + e.offset + e.size);
  }
};

// EXPECT rather than ASSERT lets a failed listing report and go on with an empty list. A missing
// file then leaves the bytes empty too.
Archive Load(const char* name) {
  Archive a;
  const std::string path = std::string(ZB_BINARY_DIR) + "/" + name;
  std::string error;
  EXPECT_TRUE(LMOW_List(path.c_str(), &a.list, &error)) << path << ": " << error;
  std::ifstream in(path, std::ios::binary);
  a.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return a;
}

const Archive& Main() {
  // Loaded once per process and shared by every test below.
  static const Archive a = Load("Zembricks.lmo");
  return a;
}
const Archive& Extra() {
  static const Archive a = Load("ZembricksExtra.lmo");
  return a;
}

// Expands a printf pattern over an inclusive range: "TEX_FLOOR%02d" with 1 and 5 gives TEX_FLOOR01
// to TEX_FLOOR05.
std::vector<std::string> Numbered(const char* pattern, int first, int last) {
  std::vector<std::string> out;
  for (int i = first; i <= last; ++i) {
    char id[32];
    std::snprintf(id, sizeof id, pattern, i);
    out.push_back(id);
  }
  return out;
}

std::vector<std::string> MainIds() {
  std::vector<std::string> ids = {
      "TEX_FX_WHITE", "TEX_FX_GLARE", "TEX_FX_LENS", "TEX_FX_THRUST", "TEX_ARROWON", "TEX_ARROWOFF",
      "TEX_BAR", "TEX_BUTTON", "TEX_CHECKBOX", "TEX_SCARAB01", "TEX_CUBEFRAME", "TEX_CUBESHADOW",
      "TEX_RUNEICONS", "TEX_RUNESTONES", "TEX_UI_PANEL", "TEX_SCARABCURSOR", "TEX_METAL01",
      "TEX_GEM_RED", "TEX_GEM_GREEN", "TEX_GEM_BLUE", "TEX_GEM_YELLOW", "TEX_GEM_PURPLE",
      "TEX_MOVELIMIT", "TEX_POINTER", "TEX_MAPICONS", "TEX_INSMOUSE", "TEX_WINDOWBACK",
      "TEX_WINDOWEDGE", "TEX_LOADINGBACK", "TEX_LOADINGBAR", "TEX_LOGO01", "TEX_OSTLERED",
      "TEX_OSTLEGREEN", "TEX_OSTLEBLUE", "TEX_OSTLESHADOW", "TEX_OSTLELOGO", "TEX_PFX_SPRINKLE",
      "MTL_FX_GLARE", "MTL_FX_LENS", "MTL_PFX_SPRINKLE", "PFX_GONE_RED", "PFX_COMP_RED",
      "PFX_BADDIESEXPLO01"};
  for (const char* c : {"RED", "GREEN", "BLUE", "YELLOW", "PURPLE"}) {
    ids.push_back(std::string("TEX_PFX_") + c);
    ids.push_back(std::string("MTL_PFX_") + c);
  }
  for (const char* s : {"TITLE", "GAME1", "GAME2", "GAME3", "COMPLETE", "VOICE1A", "VOICE1B", "VOICE1C",
                        "VOICE2A", "VOICE2B", "VOICE2C", "UIHOVER", "UISELECT", "SLIDING", "MOVEPLASMA",
                        "BUMP", "LOCKED", "NUMBERCOUNT", "NUMBERLOCK", "RUNEADD", "RUNEREMOVE", "RUNECOLOR",
                        "RUNEEXPLO", "COMPLETEFX", "UNDO", "SELECT", "RESTART", "MAPPING", "HOWTOPLAY"})
    ids.push_back(std::string("SND_") + s);
  return ids;
}

std::vector<std::string> ExtraIds() {
  std::vector<std::string> ids = {"TEX_TITLE", "TEX_MAP", "TEX_INS", "TEX_STORYBG", "TEX_STORY01",
                                  "TEX_STORY02", "TEX_GRID01"};
  for (const char* p : {"TEX_FLOOR%02d", "TEX_SURROUND%02d", "TEX_ATMOSPHERE%02d"})
    for (const std::string& id : Numbered(p, 1, 5)) ids.push_back(id);
  for (const std::string& id : Numbered("TEX_D_DECAL%02d", 1, 7)) ids.push_back(id);
  return ids;
}

TEST(Content, EveryIdIsInItsArchive) {
  for (const std::string& id : MainIds()) EXPECT_NE(Main().Find(id), nullptr) << id << " missing from Zembricks.lmo";
  for (const std::string& id : ExtraIds())
    EXPECT_NE(Extra().Find(id), nullptr) << id << " missing from ZembricksExtra.lmo";
}

// Zero is excluded; for 64, 64 & 63 is 0, while for 48, 48 & 47 is 32.
bool PowerOfTwo(u32 v) { return v && !(v & (v - 1)); }

TEST(Content, TexturesDecodeAtPowerOfTwoSizesAndTheMainOnesFitTheTable) {
  // Rows 1-13 and 34-40 of the texture table are named before the preload; the other
  // main-archive textures take rows from 41 up to 255.
  const std::set<std::string> fixed = {
      "TEX_FX_WHITE", "TEX_FX_GLARE", "TEX_FX_LENS", "TEX_FX_THRUST", "TEX_ARROWON", "TEX_ARROWOFF",
      "TEX_BAR", "TEX_BUTTON", "TEX_CHECKBOX", "TEX_FONT_GAME", "TEX_FONT_GAMEEX", "TEX_FONT_ARIAL",
      "TEX_FONT_ARIALEX", "TEX_SCARAB01", "TEX_CUBEFRAME", "TEX_CUBESHADOW", "TEX_RUNEICONS",
      "TEX_RUNESTONES", "TEX_UI_PANEL", "TEX_SCARABCURSOR"};
  // Counts main-archive textures outside the fixed set, each of which takes a free row.
  int freeRowsUsed = 0;
  for (const Archive* a : {&Main(), &Extra()})
    for (const LmoListed& e : a->list) {
      // rfind with position 0 is a starts-with test.
      if (e.cid.rfind("TEX_", 0) != 0) continue;
      const std::vector<u8> data = a->Data(e);
      D3dDecodedImage img;
      // ASSERT ends the whole test at the first texture that does not decode.
      ASSERT_GE(D3D_DecodeImage(data.data(), (u32)data.size(), &img), 0) << e.cid;
      EXPECT_TRUE(PowerOfTwo(img.width) && PowerOfTwo(img.height)) << e.cid << " " << img.width << "x" << img.height;
      if (a == &Main() && !fixed.count(e.cid)) ++freeRowsUsed;
    }
  // Rows 41 to 255 inclusive are 215 rows.
  EXPECT_LE(freeRowsUsed, 215);
}

struct MemoryFile {
  const std::vector<u8>* data;
  size_t pos;
};

// Reads like fread over the vector, clamping to what is left and returning whole items; a size of
// 0 returns 0.
size_t MemRead(void* out, size_t size, size_t n, void* src) {
  MemoryFile* f = static_cast<MemoryFile*>(src);
  const size_t bytes = std::min(size * n, f->data->size() - f->pos);
  std::memcpy(out, f->data->data() + f->pos, bytes);
  f->pos += bytes;
  return size ? bytes / size : 0;
}
int MemSeek(void* src, ogg_int64_t offset, int whence) {
  MemoryFile* f = static_cast<MemoryFile*>(src);
  // Any whence other than SEEK_SET or SEEK_CUR counts from the end.
  const ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? (ogg_int64_t)f->pos : (ogg_int64_t)f->data->size();
  // Seeking before the start or past the end fails and leaves the position as it was.
  if (base + offset < 0 || base + offset > (ogg_int64_t)f->data->size()) return -1;
  f->pos = (size_t)(base + offset);
  return 0;
}
long MemTell(void* src) { return (long)static_cast<MemoryFile*>(src)->pos; }

struct Decoded {
  bool ok = false;
  long rate = 0;
  int channels = 0;
  ogg_int64_t announced = 0, frames = 0;
  float peak = 0;
};

Decoded DecodeOgg(const std::vector<u8>& data) {
  Decoded d;
  MemoryFile f{&data, 0};
  OggVorbis_File vf;
  // No close callback is given: the bytes belong to the caller's vector.
  const ov_callbacks cb = {MemRead, MemSeek, nullptr, MemTell};
  // On open failure, ok stays false and ov_clear is not reached.
  if (ov_open_callbacks(&f, &vf, nullptr, 0, cb) != 0) return d;
  d.rate = ov_info(&vf, -1)->rate;
  d.channels = ov_info(&vf, -1)->channels;
  d.announced = ov_pcm_total(&vf, -1);
  int section = 0;
  for (;;) {
    float** pcm;
    const long n = ov_read_float(&vf, &pcm, 4096, &section);
    if (n <= 0) {
      // A count of 0 is a clean end; a negative count is a decode error, and ok stays false.
      d.ok = n == 0;
      break;
    }
    for (int c = 0; c < d.channels; ++c)
      for (long i = 0; i < n; ++i) d.peak = std::max(d.peak, std::fabs(pcm[c][i]));
    d.frames += n;
  }
  ov_clear(&vf);
  return d;
}

TEST(Content, SoundsDecodeToTheirAnnouncedLengthUnderTheCeiling) {
  // 10^(-1/20) is about 0.891 of full scale.
  const float ceiling = std::pow(10.0f, -1.0f / 20.0f);  // -1 dBFS
  const std::set<std::string> loops = {"SND_TITLE", "SND_GAME1", "SND_GAME2", "SND_GAME3"};
  int sounds = 0;
  for (const LmoListed& e : Main().list) {
    if (e.cid.rfind("SND_", 0) != 0) continue;
    ++sounds;
    const std::vector<u8> data = Main().Data(e);
    ASSERT_GE(data.size(), 4u) << e.cid;
    if (std::memcmp(data.data(), "RIFF", 4) == 0) {
      // The sample bank reads a WAV's data from byte 44 on.
      ASSERT_GE(data.size(), 44u) << e.cid;
      // With the usual 16-byte fmt chunk, the data chunk id sits at byte 36 and its samples begin
      // at 44.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(&data[36]), 4), "data") << e.cid;
      continue;
    }
    const Decoded d = DecodeOgg(data);
    ASSERT_TRUE(d.ok) << e.cid;
    EXPECT_EQ(d.frames, d.announced) << e.cid;
    EXPECT_LE(d.peak, ceiling) << e.cid;
    const double seconds = (double)d.frames / d.rate;
    // Bytes the samples take as 16-bit PCM: one second of 44100 Hz stereo is 176400 bytes.
    const u64 pcmBytes = (u64)d.frames * d.channels * 2;
    if (loops.count(e.cid)) {
      EXPECT_GE(seconds, 60.0) << e.cid;
      EXPECT_LE(seconds, 120.0) << e.cid;
    }
    if (e.cid == "SND_COMPLETE" || loops.count(e.cid)) {
      EXPECT_GT(pcmBytes, 50000u) << e.cid;
    }
  }
  // MainIds names 29 SND_ ids, so fewer found means some are missing from the archive.
  EXPECT_GE(sounds, 29);
}

TEST(Content, PagesNameOnlyTexturesThatExist) {
  const std::string folder = std::string(ZB_SOURCE_DIR) + "/content/pages/";
  DIR* dir = opendir(folder.c_str());
  ASSERT_NE(dir, nullptr);
  // Captures the id inside quotes, so only quoted TEX_ names count.
  const std::regex texture("\"(TEX_[A-Za-z0-9_]+)\"");
  int named = 0;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    // The suffix check is case-sensitive.
    if (name.size() < 5 || name.substr(name.size() - 4) != ".Pag") continue;
    std::ifstream in(folder + name, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::sregex_iterator m(text.begin(), text.end(), texture), end; m != end; ++m) {
      const std::string id = (*m)[1];
      ++named;
      EXPECT_TRUE(Main().Find(id) || Extra().Find(id)) << name << " names " << id;
    }
  }
  closedir(dir);
  // Guards against an empty or unreadable folder passing with nothing checked.
  EXPECT_GT(named, 0);
}

// The mean step across the wrap (last column to first, last row to first) against the
// largest mean step between neighbouring columns (rows) inside: a seam is a line that
// stands out from every line the picture draws itself, mortar and bevels included.
TEST(Content, TilingTexturesMeetAtTheirEdges) {
  std::vector<std::pair<const Archive*, std::string>> tiling = {{&Main(), "TEX_METAL01"}, {&Main(), "TEX_WINDOWBACK"}};
  for (const char* p : {"TEX_SURROUND%02d", "TEX_ATMOSPHERE%02d"})
    for (const std::string& id : Numbered(p, 1, 5)) tiling.push_back({&Extra(), id});
  for (const auto& [archive, id] : tiling) {
    const LmoListed* e = archive->Find(id);
    ASSERT_NE(e, nullptr) << id;
    const std::vector<u8> data = archive->Data(*e);
    D3dDecodedImage img;
    ASSERT_GE(D3D_DecodeImage(data.data(), (u32)data.size(), &img), 0) << id;
    const u32 w = img.width, h = img.height;
    // Pixels are 4 bytes each; only channels 0 to 2 are read, so alpha never counts.
    auto at = [&](u32 x, u32 y, int c) { return (double)img.bits[((size_t)y * w + x) * 4 + c]; };
    auto step = [&](u32 x0, u32 y0, u32 x1, u32 y1) {
      double s = 0;
      for (int c = 0; c < 3; ++c) s += std::fabs(at(x0, y0, c) - at(x1, y1, c));
      return s / 3;
    };
    auto column = [&](u32 x0, u32 x1) {
      double s = 0;
      for (u32 y = 0; y < h; ++y) s += step(x0, y, x1, y);
      return s / h;
    };
    auto row = [&](u32 y0, u32 y1) {
      double s = 0;
      for (u32 x = 0; x < w; ++x) s += step(x, y0, x, y1);
      return s / w;
    };
    double insideU = 0, insideV = 0;
    // Each maximum is taken over the w-1 (h-1) neighbouring pairs; a one-pixel-wide image leaves
    // it at 0.
    for (u32 x = 0; x + 1 < w; ++x) insideU = std::max(insideU, column(x, x + 1));
    for (u32 y = 0; y + 1 < h; ++y) insideV = std::max(insideV, row(y, y + 1));
    // The wrap may exceed the sharpest inner line by at most 1.0. With an inner maximum of 12.3, a
    // wrap of 13.3 passes and 13.4 fails.
    EXPECT_LE(column(w - 1, 0), insideU + 1.0) << id << " has a seam between its left and right edges";
    EXPECT_LE(row(h - 1, 0), insideV + 1.0) << id << " has a seam between its top and bottom edges";
  }
}

// The board draws a gem's frames at grey 0.5 (half brightness), so each atlas must stay
// bright and deeply coloured for the stone to read as its colour there: yellow as
// yellow, not brown.
TEST(Content, GemsReadAsTheirColourAtHalfBrightness) {
  const struct {
    const char* id;
    double hueFrom, hueTo;  // degrees, hueFrom > hueTo wraps through red
  } gems[] = {{"TEX_GEM_RED", 345, 15},   {"TEX_GEM_YELLOW", 50, 66}, {"TEX_GEM_GREEN", 100, 150},
              {"TEX_GEM_BLUE", 205, 245}, {"TEX_GEM_PURPLE", 260, 300}};
  for (const auto& g : gems) {
    const LmoListed* e = Main().Find(g.id);
    ASSERT_NE(e, nullptr) << g.id;
    const std::vector<u8> data = Main().Data(*e);
    D3dDecodedImage img;
    ASSERT_GE(D3D_DecodeImage(data.data(), (u32)data.size(), &img), 0) << g.id;
    double sum[3] = {0, 0, 0};  // bits are B, G, R, A
    const size_t n = (size_t)img.width * img.height;
    for (size_t i = 0; i < n; ++i)
      for (int c = 0; c < 3; ++c) sum[c] += img.bits[i * 4 + 2 - c] * 0.5 / n;
    const double r = sum[0], gr = sum[1], b = sum[2];
    const double hi = std::max({r, gr, b}), lo = std::min({r, gr, b});
    ASSERT_GT(hi, lo) << g.id;
    // Standard hue from the largest channel: pure yellow at half brightness (127.5, 127.5, 0)
    // matches red first and gives 60.
    double hue = hi == r ? 60 * (gr - b) / (hi - lo) : hi == gr ? 120 + 60 * (b - r) / (hi - lo) : 240 + 60 * (r - gr) / (hi - lo);
    if (hue < 0) hue += 360;
    // A range that wraps accepts either side of 0: for red, 345 to 15 passes a hue of 5 and fails
    // 20.
    const bool inRange = g.hueFrom < g.hueTo ? hue >= g.hueFrom && hue <= g.hueTo : hue >= g.hueFrom || hue <= g.hueTo;
    EXPECT_TRUE(inRange) << g.id << " drawn reads at hue " << hue;
    // Saturation, the spread over the largest channel, must be at least 0.6.
    EXPECT_GE((hi - lo) / hi, 0.6) << g.id << " drawn is washed out";
    // At half brightness, a mean of 100 means the atlas's own strongest channel averages at least
    // 200.
    EXPECT_GE(hi, 100.0) << g.id << " drawn is too dark";
  }
}

}  // namespace
