// The sound-device utility classes under the sample bank: SoundManager owns the device,
// Sound holds the buffers of one sample, WaveFile reads the sample's PCM from memory.
// Start-up failures are reported with context "SND" and return their code; the others
// are fatal reports.
#pragma once
#include "core/types.h"
#include "platform/dsound/dsound.h"

class WaveFile {
 public:
  DsWaveFormat format{};
  u32 fromMemory = 0;
  const u8* data = nullptr;  // not owned
  const u8* cursor = nullptr;
  u32 dataSize = 0;

  void OpenMemory(const u8* pcm, u32 size, const DsWaveFormat& fmt);
  DsResult ResetFile();
  DsResult Read(u8* destination, u32 size, u32* read);
  DsResult Close();
};

class Sound {
 public:
  DsBuffer** buffers = nullptr;
  u32 bufferSize = 0;
  WaveFile* wave = nullptr;
  u32 count = 0;

  Sound(DsBuffer** array, u32 size, u32 bufferCount, WaveFile* reader);
  virtual ~Sound();

  DsBuffer* GetFreeBuffer();
  DsResult RestoreBuffer(DsBuffer* buffer, bool* restored);
  DsResult FillBufferWithSound(DsBuffer* buffer, bool repeat);
  DsResult PrepareFreeBuffer(DsBuffer** out);
  DsResult PlayBuffer(u32 priority, u32 flags, DsBuffer* buffer);
  DsResult Reset();
};

class SoundManager {
 public:
  DsDevice* device = nullptr;

  SoundManager() = default;
  ~SoundManager();
  DsResult Initialise(void* window, u32 level, u32 channels, u32 rate, u32 bits);
  DsResult SetPrimaryBufferFormat(u32 channels, u32 rate, u32 bits);
  DsResult CreateFromMemory(Sound** out, const u8* data, u32 size, const DsWaveFormat* format, u32 flags,
                            DsGuid algorithm, u32 count);
};
