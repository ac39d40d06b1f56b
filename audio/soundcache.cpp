#include "audio/soundcache.h"

#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstring>

#include "audio/sound.h"
#include "core/error.h"
#include "core/files.h"
#include "core/log.h"
#include "core/text16.h"
#include "core/version.h"

namespace {

u8 s_rebuild = 0;
char16_t s_pcmPath[SND_CACHE_PATH_SIZE];
char16_t s_oggPath[SND_CACHE_PATH_SIZE];
char s_decode[4096];

// A stream that keeps failing ends here instead of looping for ever.
constexpr int kMaxDecodeErrors = 64;

constexpr char16_t kPartSuffix[] = u".part";

// False (and no path) when the path, with room for the part file's suffix, would not
// fit: a path cut short could name another sample's cache file.
bool CachePath(char16_t* out, const char* name, const char16_t* extension) {
  char16_t wide[40];
  STR16_FromUtf8(wide, 32, name);
  const u32 length = STR16_Length(APP_DataDir()) + 6 + STR16_Length(wide) + STR16_Length(extension) +
                     STR16_Length(kPartSuffix);
  out[0] = 0;
  if (length >= SND_CACHE_PATH_SIZE) return false;
  STR16_Copy(out, SND_CACHE_PATH_SIZE, APP_DataDir());
  STR16_Append(out, SND_CACHE_PATH_SIZE, u"/Data/");
  STR16_Append(out, SND_CACHE_PATH_SIZE, wide);
  STR16_Append(out, SND_CACHE_PATH_SIZE, extension);
  return true;
}

void PutU32(u8* p, u32 v) { std::memcpy(p, &v, 4); }

bool CachedFileValid(const char16_t* path) {
  FILE* f = FILE_Open("rb", path, nullptr);
  if (!f) return false;
  u8 header[SND_WAV_HEADER_SIZE];
  const u32 got = (u32)std::fread(header, 1, sizeof(header), f);
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(f) : -1;
  FILE_Close(f);
  return ok && size >= 0 && SND_CacheHeaderValid(header, got, (u64)size);
}

bool SameWordNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = (char)(x + 32);
    if (y >= 'A' && y <= 'Z') y = (char)(y + 32);
    if (x != y) return false;
  }
  return *a == *b;
}

}  // namespace

bool SND_CacheRebuild() { return s_rebuild != 0; }

bool SND_CacheableId(const char* name) {
  if (!name || !*name) return false;
  u32 n = 0;
  for (; name[n]; ++n) {
    const char c = name[n];
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok || n >= 31) return false;
  }
  return true;
}

bool SND_CacheHeaderValid(const u8* header, u32 headerBytes, u64 fileSize) {
  if (!header || headerBytes < SND_WAV_HEADER_SIZE || fileSize < SND_WAV_HEADER_SIZE) return false;
  SampleHeader h{};
  if (!SND_ReadHeader(header, headerBytes, &h) || h.bits != 16) return false;
  u32 length;
  std::memcpy(&length, header + 40, 4);
  return (u64)length + SND_WAV_HEADER_SIZE == fileSize;
}

void SND_CheckCacheVersion() {
  s_rebuild = 0;
  FILE* f = FILE_Open("rb", APP_DataDir(), u"Data/Version.dat");
  if (!f) {
    s_rebuild = 1;
  } else {
    char word[64] = {0};
    if (std::fscanf(f, "%63s", word) != 1 || !SameWordNoCase(word, APP_VERSION)) s_rebuild = 1;
    FILE_Close(f);
  }
  FILE_MakeDir(APP_DataDir(), u"Data");
  if (!FILE_WriteAll(APP_DataDir(), u"Data/Version.dat", APP_VERSION, (u32)std::strlen(APP_VERSION)))
    LOG_Print("Could not create the 'Data' directory.");
}

const char16_t* SND_ConvertOgg(const char* name, const u8* data, u32 size) {
  if (SND_IsSoundOff()) return nullptr;
  if (!SND_CacheableId(name)) {
    LOG_Print("SND : Not cached : %s", name ? name : "");
    return nullptr;
  }
  if (!CachePath(s_pcmPath, name, u".dat") || !CachePath(s_oggPath, name, u".bin")) {
    LOG_Print("SND : Not cached : %s (the cache path is too long)", name);
    return nullptr;
  }
  if (!s_rebuild && FILE_Exists(s_pcmPath, nullptr) && CachedFileValid(s_pcmPath)) return s_pcmPath;

  FILE* f = FILE_Open("wb", s_oggPath, nullptr);
  if (!f) {
    LOG_Print("Could not create ogg file : %s", name);
    SND_SwitchOff();
    return nullptr;
  }
  const bool written = std::fwrite(data, 1, size, f) == size && std::fflush(f) == 0;
  FILE_Close(f);
  if (!written || !SND_Ogg2Wav_File(s_oggPath, s_pcmPath)) {
    char path[SND_CACHE_PATH_SIZE * 3];
    ERROR_Fatal("Could not convert '%s'", STR16_ToUtf8(path, sizeof(path), s_oggPath));
    SND_SwitchOff();
    return nullptr;
  }
  FILE_Delete(s_oggPath, nullptr);
  char path[SND_CACHE_PATH_SIZE * 3];
  LOG_Print("%s created", STR16_ToUtf8(path, sizeof(path), s_pcmPath));
  return s_pcmPath;
}

bool SND_Ogg2Wav_File(const char16_t* oggPath, const char16_t* pcmPath) {
  if (SND_IsSoundOff()) return false;
  FILE* in = FILE_Open("rb", oggPath, nullptr);
  if (!in) {
    ERROR_Fatal("SND_Ogg2Wav_File : Failed to open read file.");
    return false;
  }
  OggVorbis_File vf;
  if (ov_open(in, &vf, nullptr, 0) < 0) {
    std::fclose(in);
    ERROR_Fatal("SND_Ogg2Wav_File : Failed to open 'ogg file'.");
    return false;
  }
  // Written beside the cache file under another name and renamed when complete, so an
  // interrupted run never leaves a short file that a later run trusts.
  char16_t partPath[SND_CACHE_PATH_SIZE];
  if (STR16_Length(pcmPath) + STR16_Length(kPartSuffix) >= SND_CACHE_PATH_SIZE) {
    ov_clear(&vf);
    return false;
  }
  STR16_Copy(partPath, SND_CACHE_PATH_SIZE, pcmPath);
  STR16_Append(partPath, SND_CACHE_PATH_SIZE, kPartSuffix);
  FILE* out = FILE_Open("wb", partPath, nullptr);
  if (!out) {
    ov_clear(&vf);
    ERROR_Fatal("SND_Ogg2Wav_File : Failed to open write file.");
    return false;
  }
  const vorbis_info* info = ov_info(&vf, -1);
  const u32 channels = info ? (u32)info->channels : 0;
  const u32 rate = info ? (u32)info->rate : 0;
  const ogg_int64_t frames = ov_pcm_total(&vf, -1);
  u8 header[SND_WAV_HEADER_SIZE] = {0};
  header[22] = (u8)channels;
  header[24] = (u8)(rate & 0xFF);
  header[25] = (u8)((rate >> 8) & 0xFF);
  header[34] = 16;
  const u32 length = frames > 0 ? (u32)((u64)frames * channels * 2) : 0;
  PutU32(header + 40, length);
  bool ok = std::fwrite(header, 1, sizeof(header), out) == sizeof(header);

  u64 total = 0;
  int errors = 0;
  int bitstream = 0;
  while (ok) {
    const long n = ov_read(&vf, s_decode, (int)sizeof(s_decode), 0, 2, 1, &bitstream);
    if (n == 0) break;
    if (n < 0) {
      if (++errors > kMaxDecodeErrors) break;
      continue;
    }
    errors = 0;
    ok = std::fwrite(s_decode, 1, (size_t)n, out) == (size_t)n;
    total += (u64)n;
  }
  ov_clear(&vf);  // closes the input
  // A stream with gaps decodes to fewer bytes than it announced: the header tells the truth.
  if (ok && total != length) {
    u8 actual[4];
    PutU32(actual, (u32)total);
    ok = std::fseek(out, 40, SEEK_SET) == 0 && std::fwrite(actual, 1, 4, out) == 4;
  }
  ok = std::fflush(out) == 0 && ok;
  FILE_Close(out);
  char from[SND_CACHE_PATH_SIZE * 3], to[SND_CACHE_PATH_SIZE * 3];
  STR16_ToUtf8(from, sizeof(from), partPath);
  STR16_ToUtf8(to, sizeof(to), pcmPath);
  if (!ok || std::rename(from, to) != 0) {
    std::remove(from);
    return false;
  }
  return true;
}
