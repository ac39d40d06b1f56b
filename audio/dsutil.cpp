/*
 * Wraps the sound device for the sample bank. SoundManager creates the device, sets the primary
 * buffer's format and builds Sounds from PCM held in memory. Each Sound keeps one created buffer
 * and its duplicates, plus a WaveFile reader over the caller's PCM, and fills buffer 0 once when
 * it is built. For each play, PrepareFreeBuffer picks a copy that is not playing (or restarts
 * one), restores it if the device lost it and refills it from the reader. The reader never owns
 * the PCM, so those bytes must outlive the Sound.
 */
#include "audio/dsutil.h"

#include <cstring>
#include <new>
#include <thread>

#include "core/error.h"
#include "core/memory.h"

// Nothing is copied from pcm: only the pointer and size are kept, and reading starts at its first
// byte. The caller's bytes must therefore stay alive for as long as the reader is used.
void WaveFile::OpenMemory(const u8* pcm, u32 size, const DsWaveFormat& fmt) {
  format = fmt;  // a copy: the caller's record may be a temporary
  fromMemory = 1;
  data = pcm;
  cursor = pcm;
  dataSize = size;
}

// FillBufferWithSound calls this before each read pass, so every fill and every repeat begins at
// the start of the sample.
DsResult WaveFile::ResetFile() {
  cursor = data;
  return DS_OK;
}

// Copies at most the bytes left between the cursor and the end. For example, a request for 4096
// bytes with 1000 left copies 1000 and leaves the cursor at the end, so later reads give 0 bytes
// and still return DS_OK. The end of the data shows only in *read being less than size.
DsResult WaveFile::Read(u8* destination, u32 size, u32* read) {
  // A reader that OpenMemory never saw has a null cursor.
  if (!cursor) return DSE_NOTINITIALIZED;
  const u32 left = (u32)(data + dataSize - cursor);
  const u32 n = size < left ? size : left;
  std::memcpy(destination, cursor, n);
  cursor += n;
  if (read) *read = n;
  return DS_OK;
}

// The PCM is not owned, so there is nothing to release here.
DsResult WaveFile::Close() { return DS_OK; }

// Takes ownership of the buffers named in array and of reader. The array block itself stays the
// caller's, which is why its pointers are copied into a block of the Sound's own.
Sound::Sound(DsBuffer** array, u32 size, u32 bufferCount, WaveFile* reader) {
  bufferSize = size;
  wave = reader;
  buffers = (DsBuffer**)MEM_AllocZero(bufferCount * (u32)sizeof(DsBuffer*), "Sound");
  if (!buffers) {
    // Out of memory (already reported): a sound without buffers that plays nothing.
    for (u32 i = 0; i < bufferCount; ++i)
      if (array[i]) DSB_Release(array[i]);
    count = 0;
    return;
  }
  // CreateFromMemory frees array right after construction, so the pointers must be copied here.
  std::memcpy(buffers, array, bufferCount * sizeof(DsBuffer*));
  count = bufferCount;
  // The duplicates share buffer 0's memory.
  FillBufferWithSound(buffers[0], false);
  // Rewinds every copy so that the first play of any of them starts at the beginning.
  for (u32 i = 0; i < count; ++i)
    if (buffers[i]) DSB_SetCurrentPosition(buffers[i], 0);
}

// When the pointer block could not be allocated, count is 0 and buffers is null, so only the
// reader is closed and deleted.
Sound::~Sound() {
  for (u32 i = 0; i < count; ++i)
    if (buffers && buffers[i]) DSB_Release(buffers[i]);
  if (buffers) MEM_Free(buffers, "~Sound");
  buffers = nullptr;
  if (wave) {
    wave->Close();
    delete wave;
    wave = nullptr;
  }
}

namespace {
// Which copy to restart comes from a sequence of its own: whether every copy still plays
// depends on the sound device's clock, and drawing from the game's sequence here would
// shift everything drawn after it (a scripted run would not repeat its pictures).
u32 NextCopyDraw() {
  // The seed must be nonzero, because xorshift maps 0 to 0 and a zero state would always pick copy
  // 0.
  static u32 state = 0x9E3779B9u;
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}
}  // namespace

// Returns the first copy, in index order, that does not report playing. If GetStatus fails, status
// stays 0 and that copy counts as free. When all copies play, the draw picks one: with 5 copies, a
// draw of 12 restarts copy 2.
DsBuffer* Sound::GetFreeBuffer() {
  if (!buffers) return nullptr;
  for (u32 i = 0; i < count; ++i) {
    if (!buffers[i]) continue;
    u32 status = 0;
    DSB_GetStatus(buffers[i], &status);
    if (!(status & DSBSTATUS_PLAYING)) return buffers[i];
  }
  // Every copy plays: restart one of them.
  return buffers[NextCopyDraw() % count];
}

// Returns DS_FALSE when the buffer is not lost. It returns DS_OK and sets *restored after a
// successful restore, and the caller must then refill the buffer, as PrepareFreeBuffer does.
DsResult Sound::RestoreBuffer(DsBuffer* buffer, bool* restored) {
  if (!buffer) return DSE_NOTINITIALIZED;
  // Cleared first so that every early return reports no restore.
  if (restored) *restored = false;
  u32 status = 0;
  DsResult hr = DSB_GetStatus(buffer, &status);
  if (hr < 0) {
    ERROR_Fatal("DSU20 : GetStatus : %s", ERROR_DXText(hr));
    return hr;
  }
  if (!(status & DSBSTATUS_BUFFERLOST)) return DS_FALSE;
  // A lost buffer may not be restorable until the program has the focus again; give up
  // after a second rather than hang.
  for (int tries = 0; (hr = DSB_Restore(buffer)) == DSERR_BUFFERLOST && tries < 100; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // A failure left after the retries is returned, with *restored still false.
  if (hr < 0) return hr;
  if (restored) *restored = true;
  return DS_OK;
}

// Locks bufferSize bytes from offset 0 and reads the sample from its start. Data shorter than the
// block is either repeated until the block is full or padded with silence.
DsResult Sound::FillBufferWithSound(DsBuffer* buffer, bool repeat) {
  if (!buffer) return DSE_NOTINITIALIZED;
  // Locking a buffer the device has lost fails, so the buffer is restored first; whether a restore
  // took place does not matter here.
  DsResult hr = RestoreBuffer(buffer, nullptr);
  if (hr < 0) {
    ERROR_Fatal("DSU15 : RestoreBuffer : %s", ERROR_DXText(hr));
    return hr;
  }
  void* block = nullptr;
  u32 blockSize = 0;
  // Offset 0 and the whole size are asked for, so only the first locked region is used, and all
  // writes go by the blockSize the device reports.
  hr = DSB_Lock(buffer, 0, bufferSize, &block, &blockSize, nullptr, nullptr, 0);
  if (hr < 0) {
    ERROR_Fatal("DSU16 : Lock : %s", ERROR_DXText(hr));
    return hr;
  }
  u8* out = (u8*)block;
  u32 read = 0;
  wave->ResetFile();
  hr = wave->Read(out, blockSize, &read);
  if (hr < 0) {
    ERROR_Fatal("DSU17 : Read : %s", ERROR_DXText(hr));
    DSB_Unlock(buffer, block, blockSize, nullptr, 0);
    return hr;
  }
  if (read < blockSize) {
    // The read > 0 test keeps an empty sample from looping forever, since each pass would add 0
    // bytes. Example: with 3000 bytes of data and a block of 8000, the passes read 3000, then
    // 3000, then 2000.
    if (repeat && read > 0) {
      while (read < blockSize) {
        if ((hr = wave->ResetFile()) < 0) {
          ERROR_Fatal("DSU18 : ResetFile : %s", ERROR_DXText(hr));
          break;
        }
        u32 more = 0;
        if ((hr = wave->Read(out + read, blockSize - read, &more)) < 0) {
          ERROR_Fatal("DSU19 : Read : %s", ERROR_DXText(hr));
          break;
        }
        read += more;
      }
    } else {
      // 8-bit PCM is unsigned with silence at 0x80, while 16-bit PCM is signed with silence at 0.
      std::memset(out + read, wave->format.bitsPerSample == 8 ? 0x80 : 0, blockSize - read);
    }
  }
  // Every path that locked the buffer gets here, including a repeat loop that stopped on an error.
  // hr keeps that error so it can be returned.
  DSB_Unlock(buffer, block, blockSize, nullptr, 0);
  return hr < 0 ? hr : DS_OK;
}

// Puts a copy at position 0, ready to play. If the copy had been lost, it is refilled and every
// copy is rewound.
DsResult Sound::PrepareFreeBuffer(DsBuffer** out) {
  if (!buffers) return DSE_NOTINITIALIZED;
  *out = GetFreeBuffer();
  if (!*out) {
    ERROR_Fatal("DSU21 : GetFreeBuffer : E_FAIL");
    return DSE_FAIL;
  }
  bool restored = false;
  DsResult hr = RestoreBuffer(*out, &restored);
  if (hr < 0) {
    ERROR_Fatal("DSU22 : RestoreBuffer : %s", ERROR_DXText(hr));
    return hr;
  }
  if (restored) {
    hr = FillBufferWithSound(*out, false);
    if (hr < 0) {
      ERROR_Fatal("DSU23 : FillBufferWithSound : %s", ERROR_DXText(hr));
      return hr;
    }
    Reset();
  }
  DSB_SetCurrentPosition(*out, 0);
  // This is DS_FALSE when no restore was needed, so callers test only for a negative result.
  return hr;
}

DsResult Sound::PlayBuffer(u32 priority, u32 flags, DsBuffer* buffer) {
  return DSB_Play(buffer, 0, priority, flags);
}

// The results are ORed, so a nonzero return means at least one call did not return 0; the value is
// not any single code.
DsResult Sound::Reset() {
  DsResult hr = 0;
  for (u32 i = 0; i < count; ++i)
    if (buffers[i]) hr |= DSB_SetCurrentPosition(buffers[i], 0);
  return hr;
}

// SND_Destroy deletes every Sound before the manager, so the buffers are released ahead of the
// device.
SoundManager::~SoundManager() {
  if (device) DS_Release(device);
  device = nullptr;
}

// Calling this again releases the earlier device and starts over. If a later step fails, the new
// device stays held until the destructor.
DsResult SoundManager::Initialise(void* window, u32 level, u32 channels, u32 rate, u32 bits) {
  if (device) DS_Release(device);
  device = nullptr;
  DsResult hr = DS_Create(&device);
  if (hr < 0) {
    ERROR_Report("SND", "DSU01 : DirectSoundCreate8 : %s", ERROR_DXText(hr));
    return hr;
  }
  hr = DS_SetCooperativeLevel(device, window, level);
  if (hr < 0) {
    ERROR_Report("SND", "DSU02 : SetCooperativeLevel : %s", ERROR_DXText(hr));
    return hr;
  }
  hr = SetPrimaryBufferFormat(channels, rate, bits);
  // Only DS_OK counts as success here.
  if (hr != DS_OK) {
    ERROR_Report("SND", "DSU40 : Failed to set Primary Buffer Format");
    return hr;
  }
  return DS_OK;
}

// The primary buffer is created only to set its format, and it is released on both the failure
// path and the success path.
DsResult SoundManager::SetPrimaryBufferFormat(u32 channels, u32 rate, u32 bits) {
  if (!device) return DSE_NOTINITIALIZED;
  DsBufferDesc desc{DS_BUFFERDESC_SIZE, DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr, {}};
  DsBuffer* primary = nullptr;
  DsResult hr = DS_CreateSoundBuffer(device, &desc, &primary);
  if (hr < 0) {
    ERROR_Report("SND", "DSU03 : CreateSoundBuffer : %s", ERROR_DXText(hr));
    return hr;
  }
  DsWaveFormat f{};
  f.formatTag = DS_FORMAT_PCM;
  f.channels = (u16)channels;
  f.samplesPerSec = rate;
  f.bitsPerSample = (u16)bits;
  // Example: 16 bits and 2 channels give a blockAlign of 4 and 4 × 44100 = 176400 bytes per
  // second.
  f.blockAlign = (u16)(bits / 8 * channels);
  f.avgBytesPerSec = f.blockAlign * rate;
  hr = DSB_SetFormat(primary, &f);
  if (hr < 0) {
    ERROR_Report("SND", "DSU04 : SetFormat : %s", ERROR_DXText(hr));
    DSB_Release(primary);
    return hr;
  }
  DSB_Release(primary);
  return DS_OK;
}

// Creates buffer 0 with the given flags and format, adds count − 1 duplicates of it, and hands
// them and the reader to a new Sound. On every failure path, whatever was made so far is released.
DsResult SoundManager::CreateFromMemory(Sound** out, const u8* data, u32 size, const DsWaveFormat* format,
                                        u32 flags, DsGuid algorithm, u32 count) {
  if (!device) return DSE_NOTINITIALIZED;
  if (!out || !data || !format || count == 0) return DSE_INVALIDARG;
  // A count whose array does not fit the allocator's size is out of memory too.
  const u64 arrayBytes = (u64)count * sizeof(DsBuffer*);
  DsBuffer** array =
      arrayBytes <= 0xFFFFFFFFu ? (DsBuffer**)MEM_AllocZero((u32)arrayBytes, "CreateFromMemory") : nullptr;
  if (!array) return DSE_OUTOFMEMORY;
  WaveFile* wave = new (std::nothrow) WaveFile;
  if (!wave) {
    MEM_Free(array, "CreateFromMemory");
    return DSE_OUTOFMEMORY;
  }
  wave->OpenMemory(data, size, *format);
  // The buffer is exactly as large as the PCM, so one fill holds the whole sample.
  DsBufferDesc desc{DS_BUFFERDESC_SIZE, flags, size, 0, format, algorithm};
  DsResult hr = DS_CreateSoundBuffer(device, &desc, &array[0]);
  if (hr < 0) {
    ERROR_Fatal("DSU09 : CreateSoundBuffer : %s", ERROR_DXText(hr));
    delete wave;
    MEM_Free(array, "CreateFromMemory");
    return hr;
  }
  for (u32 i = 1; i < count; ++i) {
    hr = DS_DuplicateSoundBuffer(device, array[0], &array[i]);
    if (hr < 0) {
      ERROR_Fatal("DSU10 : DuplicateSoundBuffer : %s", ERROR_DXText(hr));
      // Only buffers 0 to i − 1 exist at this point.
      for (u32 j = 0; j < i; ++j) DSB_Release(array[j]);
      delete wave;
      MEM_Free(array, "CreateFromMemory");
      return hr;
    }
  }
  Sound* sound = new (std::nothrow) Sound(array, size, count, wave);
  if (!sound) {
    for (u32 i = 0; i < count; ++i) DSB_Release(array[i]);
    delete wave;
  }
  // The array is freed in every case, because the Sound has copied the pointers or they have just
  // been released.
  MEM_Free(array, "CreateFromMemory");
  if (!sound || !sound->buffers) {
    delete sound;  // its buffers went back already; it takes the reader with it
    return DSE_OUTOFMEMORY;
  }
  *out = sound;
  return DS_OK;
}
