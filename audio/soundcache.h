// The cache of Ogg Vorbis samples converted to 16-bit PCM, in the data folder's "Data"
// folder: "Version.dat", and per sample "<id>.dat" (a 44-byte header, then the samples).
#pragma once
#include "core/types.h"

constexpr u32 SND_CACHE_PATH_SIZE = 512;

// Sets the rebuild flag when "Version.dat" is missing or older, makes the folder and
// rewrites the version file.
void SND_CheckCacheVersion();
bool SND_CacheRebuild();
// The path of the sample's PCM file, converted when needed; null when it cannot be made.
// The path stays valid until the next call. What stands in the way of a cache file and is
// not a plain file is removed (a folder only when empty); when the file still cannot be
// made, no partial file stays and the sample is decoded in memory for SND_TakeDecoded.
const char16_t* SND_ConvertOgg(const char* name, const u8* data, u32 size);
// The sample the last SND_ConvertOgg decoded in memory (the caller frees it with
// MEM_Free), or null; the next SND_ConvertOgg frees a block not taken.
u8* SND_TakeDecoded(u32* outSize);
// Decodes one Ogg Vorbis file into the PCM file format; the file appears complete or not
// at all.
bool SND_Ogg2Wav_File(const char16_t* oggPath, const char16_t* pcmPath);
// A cached file is trusted only when its header is sound and its data length matches
// the file's size.
bool SND_CacheHeaderValid(const u8* header, u32 headerBytes, u64 fileSize);
// Ids made only of A-Z, a-z, 0-9 and "_" (1 to 31 characters) name cache files.
bool SND_CacheableId(const char* name);
