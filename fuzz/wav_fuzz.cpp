// The sample header reader and the cache-file check on arbitrary bytes, and the sample
// reader copying from the data they describe.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "audio/dsutil.h"
#include "audio/sound.h"
#include "audio/soundcache.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // An exact-size copy, so reads past the end are caught.
  std::vector<u8> block(data, data + size);
  const u32 n = (u32)size;
  SampleHeader h{};
  if (SND_ReadHeader(block.data(), n, &h)) {
    if (h.channels == 0 || h.rate == 0 || (u64)h.dataBytes + SND_WAV_HEADER_SIZE > n) __builtin_trap();
    DsWaveFormat format{DS_FORMAT_PCM, (u16)h.channels, h.rate, 0, 0, (u16)h.bits, 0};
    WaveFile wave;
    wave.OpenMemory(block.data() + SND_WAV_HEADER_SIZE, h.dataBytes, format);
    std::vector<u8> out(h.dataBytes + 16);
    u32 got = 0, total = 0;
    while (wave.Read(out.data() + total, 4096 < (u32)out.size() - total ? 4096 : (u32)out.size() - total, &got) ==
               DS_OK &&
           got > 0)
      total += got;
    if (total != h.dataBytes || std::memcmp(out.data(), block.data() + SND_WAV_HEADER_SIZE, total) != 0)
      __builtin_trap();
  }
  SND_CacheHeaderValid(block.data(), n, n);
  if (n >= 4) SND_CacheHeaderValid(block.data(), n, ((u64)block[0] << 8) | block[1]);
  return 0;
}
