// Writes the compiled seeds of the fuzz targets at build time from the game's own
// code, so they always match the formats the targets read:
//   make_seeds mesh <out> [boned]        a square mesh image (with two bones)
//   make_seeds pcm <in.ogg> <out>        a sample as the sound cache stores it
//   make_seeds plain-archive <in> <out>  an archive with its header unscrambled, as the
//                                        archive target takes it
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/soundcache.h"
#include "core/archive_format.h"
#include "platform/files.h"
#include "tests/support/scene_images.h"

namespace {

bool Write(const char* path, const std::vector<u8>& bytes) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

bool Read(const char* path, std::vector<u8>* bytes) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  u8 buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes->insert(bytes->end(), buf, buf + n);
  std::fclose(f);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "mesh" && (argc == 3 || argc == 4)) {
    MeshImageBuilder mesh(argc == 4 && std::strcmp(argv[3], "boned") == 0);
    return Write(argv[2], mesh.bytes) ? 0 : 1;
  }
  if (what == "pcm" && argc == 4) {
    std::remove(argv[3]);
    return SND_Ogg2Wav_File(PLAT_ToUtf16(argv[2]).c_str(), PLAT_ToUtf16(argv[3]).c_str()) ? 0 : 1;
  }
  if (what == "plain-archive" && argc == 4) {
    std::vector<u8> bytes;
    if (!Read(argv[2], &bytes) || bytes.size() < LMO_HEADER_SIZE) return 1;
    for (u32 i = 0; i < LMO_HEADER_SIZE; ++i) bytes[i] ^= LMO_HEADER_KEY[i % 8];
    return Write(argv[3], bytes) ? 0 : 1;
  }
  std::fprintf(stderr, "usage: make_seeds mesh <out> [boned] | pcm <in.ogg> <out> | plain-archive <in> <out>\n");
  return 2;
}
