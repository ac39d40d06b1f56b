#include "audio/soundcache.h"

#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "audio/sound.h"
#include "core/error.h"
#include "core/files.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/text16.h"
#include "core/version.h"
#include "platform/files.h"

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

// A sample decoded in memory because its cache file could not be made; the sample bank
// takes it with SND_TakeDecoded.
u8* s_decoded = nullptr;
u32 s_decodedSize = 0;

void FreeDecoded() {
  if (s_decoded) MEM_Free(s_decoded, "SND_ConvertOgg");
  s_decoded = nullptr;
  s_decodedSize = 0;
}

// Where decoded samples go: a file, or a block in memory.
struct PcmSink {
  std::FILE* file = nullptr;
  std::vector<u8>* memory = nullptr;
  bool Put(const void* p, size_t n) {
    if (memory) {
      const u8* b = static_cast<const u8*>(p);
      memory->insert(memory->end(), b, b + n);
      return true;
    }
    return std::fwrite(p, 1, n, file) == n;
  }
  bool SetLength(u32 length) {
    u8 bytes[4];
    PutU32(bytes, length);
    if (memory) {
      std::memcpy(memory->data() + 40, bytes, 4);
      return true;
    }
    return std::fseek(file, 40, SEEK_SET) == 0 && std::fwrite(bytes, 1, 4, file) == 4;
  }
};

// Decodes an opened stream into the cache format; false when the output fails.
bool Decode(OggVorbis_File* vf, PcmSink* out) {
  const vorbis_info* info = ov_info(vf, -1);
  const u32 channels = info ? (u32)info->channels : 0;
  const u32 rate = info ? (u32)info->rate : 0;
  const ogg_int64_t frames = ov_pcm_total(vf, -1);
  u8 header[SND_WAV_HEADER_SIZE] = {0};
  header[22] = (u8)channels;
  header[24] = (u8)(rate & 0xFF);
  header[25] = (u8)((rate >> 8) & 0xFF);
  header[34] = 16;
  const u32 length = frames > 0 ? (u32)((u64)frames * channels * 2) : 0;
  PutU32(header + 40, length);
  bool ok = out->Put(header, sizeof(header));

  u64 total = 0;
  int errors = 0;
  int bitstream = 0;
  while (ok) {
    const long n = ov_read(vf, s_decode, (int)sizeof(s_decode), 0, 2, 1, &bitstream);
    if (n == 0) break;
    if (n < 0) {
      if (++errors > kMaxDecodeErrors) break;
      continue;
    }
    errors = 0;
    ok = out->Put(s_decode, (size_t)n);
    total += (u64)n;
  }
  // A stream with gaps decodes to fewer bytes than it announced: the header tells the truth.
  if (ok && total != length) ok = out->SetLength((u32)total);
  return ok;
}

// The file a conversion writes before it is renamed to the cache file; false when its
// path would not fit.
bool PartPath(const char16_t* pcmPath, char16_t* out) {
  if (STR16_Length(pcmPath) + STR16_Length(kPartSuffix) >= SND_CACHE_PATH_SIZE) return false;
  STR16_Copy(out, SND_CACHE_PATH_SIZE, pcmPath);
  STR16_Append(out, SND_CACHE_PATH_SIZE, kPartSuffix);
  return true;
}

enum ConvertResult { CONVERT_OK, CONVERT_NO_INPUT, CONVERT_NOT_OGG, CONVERT_NO_OUTPUT, CONVERT_WRITE_FAILED };

// SND_Ogg2Wav_File without its reports. The output is written beside the cache file under
// another name and renamed when complete, so an interrupted run never leaves a short file
// that a later run trusts; a failed conversion leaves no part file.
ConvertResult ConvertFile(const char16_t* oggPath, const char16_t* pcmPath) {
  std::FILE* in = FILE_Open("rb", oggPath, nullptr);
  if (!in) return CONVERT_NO_INPUT;
  OggVorbis_File vf;
  if (ov_open(in, &vf, nullptr, 0) < 0) {
    std::fclose(in);
    return CONVERT_NOT_OGG;
  }
  char16_t partPath[SND_CACHE_PATH_SIZE];
  if (!PartPath(pcmPath, partPath)) {
    ov_clear(&vf);
    return CONVERT_WRITE_FAILED;
  }
  PcmSink out;
  out.file = FILE_Open("wb", partPath, nullptr);
  if (!out.file) {
    ov_clear(&vf);
    return CONVERT_NO_OUTPUT;
  }
  bool ok = Decode(&vf, &out);
  ov_clear(&vf);  // closes the input
  ok = std::fflush(out.file) == 0 && ok;
  FILE_Close(out.file);
  char from[SND_CACHE_PATH_SIZE * 3], to[SND_CACHE_PATH_SIZE * 3];
  STR16_ToUtf8(from, sizeof(from), partPath);
  STR16_ToUtf8(to, sizeof(to), pcmPath);
  if (!ok || std::rename(from, to) != 0) {
    std::remove(from);
    return CONVERT_WRITE_FAILED;
  }
  return CONVERT_OK;
}

// The archive entry as a stream for the decoder.
struct MemorySource {
  const u8* data;
  size_t size, pos;
};

size_t MemoryRead(void* to, size_t size, size_t count, void* source) {
  MemorySource* m = static_cast<MemorySource*>(source);
  const size_t want = size * count;
  const size_t n = want < m->size - m->pos ? want : m->size - m->pos;
  std::memcpy(to, m->data + m->pos, n);
  m->pos += n;
  return size ? n / size : 0;
}

int MemorySeek(void* source, ogg_int64_t offset, int whence) {
  MemorySource* m = static_cast<MemorySource*>(source);
  const ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? (ogg_int64_t)m->pos : (ogg_int64_t)m->size;
  const ogg_int64_t at = base + offset;
  if (at < 0 || at > (ogg_int64_t)m->size) return -1;
  m->pos = (size_t)at;
  return 0;
}

long MemoryTell(void* source) { return (long)static_cast<MemorySource*>(source)->pos; }

// Decodes the archive entry into s_decoded; false when it is no stream the decoder reads.
bool DecodeInMemory(const u8* data, u32 size) {
  MemorySource source{data, size, 0};
  const ov_callbacks callbacks = {MemoryRead, MemorySeek, nullptr, MemoryTell};
  OggVorbis_File vf;
  if (ov_open_callbacks(&source, &vf, nullptr, 0, callbacks) < 0) return false;
  std::vector<u8> pcm;
  PcmSink out;
  out.memory = &pcm;
  const bool ok = Decode(&vf, &out) && pcm.size() < 0xFFFFFFFFu;
  ov_clear(&vf);
  if (!ok) return false;
  s_decoded = static_cast<u8*>(MEM_Alloc((u32)pcm.size(), "SND_ConvertOgg"));
  if (!s_decoded) return false;
  std::memcpy(s_decoded, pcm.data(), pcm.size());
  s_decodedSize = (u32)pcm.size();
  return true;
}

// Makes room for a cache file: what stands at its path and is not a plain file is removed
// (a folder only when empty). False when something stays in the way.
bool ClearWay(const char16_t* path) {
  char utf8[SND_CACHE_PATH_SIZE * 3];
  STR16_ToUtf8(utf8, sizeof(utf8), path);
  switch (PLAT_RemoveIfNotPlain(utf8)) {
    case PLAT_CLEAR_NOTHING: return true;
    case PLAT_CLEAR_REMOVED: LOG_Print("SND : Removed \"%s\" : not a plain file", utf8); return true;
    case PLAT_CLEAR_STUCK: break;
  }
  LOG_Print("SND : \"%s\" is in the way and cannot be removed", utf8);
  return false;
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
  if (!FILE_WriteAll(APP_DataDir(), u"Data/Version.dat", APP_VERSION, (u32)std::strlen(APP_VERSION))) {
    // Say which step failed: the folder, or the file in it.
    const bool folder = PLAT_IsDir(PLAT_ToUtf8(PATH_Join(APP_DataDir(), u"Data"), true).c_str());
    LOG_Print(folder ? "Could not write 'Data/Version.dat'." : "Could not create the 'Data' directory.");
  }
}

const char16_t* SND_ConvertOgg(const char* name, const u8* data, u32 size) {
  FreeDecoded();  // one the caller did not take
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

  char16_t partPath[SND_CACHE_PATH_SIZE];
  PartPath(s_pcmPath, partPath);  // CachePath left room for it
  char oggUtf8[SND_CACHE_PATH_SIZE * 3];
  STR16_ToUtf8(oggUtf8, sizeof(oggUtf8), s_oggPath);
  // All three are cleared, even when the first stays in the way.
  const bool clear = ClearWay(s_pcmPath) & ClearWay(partPath) & ClearWay(s_oggPath);
  if (clear) {
    std::FILE* f = FILE_Open("wb", s_oggPath, nullptr);
    if (!f) {
      LOG_Print("Could not create ogg file : %s", name);
    } else {
      const bool written = std::fwrite(data, 1, size, f) == size && std::fflush(f) == 0;
      FILE_Close(f);
      if (written && ConvertFile(s_oggPath, s_pcmPath) == CONVERT_OK) {
        FILE_Delete(s_oggPath, nullptr);
        char path[SND_CACHE_PATH_SIZE * 3];
        LOG_Print("%s created", STR16_ToUtf8(path, sizeof(path), s_pcmPath));
        return s_pcmPath;
      }
      FILE_Delete(s_oggPath, nullptr);  // the part file went with the failed conversion
      LOG_Print("SND : Could not write the cache file of %s", name);
    }
  }
  // The cache is only a saving: without it the sample is decoded for this run alone.
  if (DecodeInMemory(data, size)) {
    LOG_Print("SND : %s decoded in memory for this run", name);
    return nullptr;
  }
  ERROR_Fatal("Could not convert '%s'", oggUtf8);
  SND_SwitchOff();
  return nullptr;
}

u8* SND_TakeDecoded(u32* outSize) {
  u8* block = s_decoded;
  if (outSize) *outSize = block ? s_decodedSize : 0;
  s_decoded = nullptr;
  s_decodedSize = 0;
  return block;
}

bool SND_Ogg2Wav_File(const char16_t* oggPath, const char16_t* pcmPath) {
  if (SND_IsSoundOff()) return false;
  char path[SND_CACHE_PATH_SIZE * 3];
  switch (ConvertFile(oggPath, pcmPath)) {
    case CONVERT_OK: return true;
    case CONVERT_NO_INPUT:
      ERROR_Fatal("SND_Ogg2Wav_File : Failed to open read file. (%s)", STR16_ToUtf8(path, sizeof(path), oggPath));
      break;
    case CONVERT_NOT_OGG:
      ERROR_Fatal("SND_Ogg2Wav_File : Failed to open 'ogg file'. (%s)", STR16_ToUtf8(path, sizeof(path), oggPath));
      break;
    case CONVERT_NO_OUTPUT:
      ERROR_Fatal("SND_Ogg2Wav_File : Failed to open write file. (%s%s)", STR16_ToUtf8(path, sizeof(path), pcmPath),
                  ".part");
      break;
    case CONVERT_WRITE_FAILED: break;
  }
  return false;
}
