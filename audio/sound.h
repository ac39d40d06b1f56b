// The sample bank: 100 sample slots, 50 voices with rate, volume, pan and fades, the
// three volume groups, the mute switch, the window focus and ten loop channels.
#pragma once
#include "core/types.h"

class Sound;
struct DsBuffer;

typedef i32 SampleId;          // 3..99; 0 none
typedef u32 SoundVoiceHandle;  // (voice index << 24) + serial; 0 = the latest SND_Play's voice
typedef u32 SoundGroup;        // 0 effects, 1 interface, 2 music

constexpr i32 SND_MAX_SAMPLES = 100;
constexpr i32 SND_FIRST_SAMPLE = 3;
constexpr i32 SND_MAX_VOICES = 50;
constexpr i32 SND_MAX_LOOPS = 10;
constexpr u32 SND_WAV_HEADER_SIZE = 44;

struct SampleSlot {
  char name[32];
  Sound* sound;  // null = free
  u32 rate;
  u32 size;      // playable PCM bytes
};

struct SoundVoice {
  u32 handle;  // 0 = free
  u32 group;
  SampleSlot* sample;
  DsBuffer* buffer;
  f32 ownVolume;
  f32 appliedAttenuation;  // -1 none yet
  u32* boundHandle;
  f32 fadeTarget;
  f32 fadeTime;
  f32 fadeLevel;
  f32 endFadeTime;
  void* owner;
};

struct LoopChannel {
  SoundVoiceHandle voice;
  f32 fadeInTime;
  f32 fadeOutTime;
  f32 level;
  f32 maxLevel;
  u8 on;
  u8 autoOff;
  u32 mode;
};

// The PCM format read from a sample's 44-byte header, checked against its block.
struct SampleHeader {
  u32 channels;
  u32 rate;
  u32 bits;
  u32 dataBytes;  // playable bytes from offset 44
};
// False when the block is shorter than the header or says 0 channels or a 0 rate; a
// data length past the end of the block is cut to what is there.
bool SND_ReadHeader(const u8* data, u32 size, SampleHeader* out);

bool SND_Init();
SampleId SND_Load(const char* name, const u8* data, u32 size);
SampleId SND_FindSample(const char* name);
i32 SND_GetCopies(const char* name);
SoundVoiceHandle SND_Play(SampleId sample, bool loop, f32 rate, f32 volume, f32 pan);
void SND_Stop(SoundVoiceHandle handle);
void SND_StopAll(bool effectsOnly);
SoundVoice* SND_GetVoice(SoundVoiceHandle handle);
void SND_BindHandle(u32* variable);
void SND_SetVolume(f32 volume, SoundVoiceHandle handle);
void SND_SetGroup(SoundGroup group, SoundVoiceHandle handle);
void SND_SetPan(f32 pan, SoundVoiceHandle handle);
void SND_SetFadeLevel(f32 level, SoundVoiceHandle handle);
void SND_FadeTo(f32 target, f32 time, SoundVoiceHandle handle);
void SND_SetEndFade(f32 time, SoundVoiceHandle handle);
void SND_ApplyVolume(SoundVoice* voice);
void SND_SetEffectsVolume(f32 volume);
void SND_SetMusicVolume(f32 volume);
void SND_SetMute(bool mute);
void SND_MarkDirty();
i32 SND_AddLoop(SampleId sample, f32 fadeIn, f32 fadeOut, f32 maxLevel, bool autoOff);
void SND_SetLoopOn(i32 channel, bool on);
void SND_UpdateLoops();
void SND_Update();
void SND_StopEffects();
void SND_Reset();
void SND_Destroy();

// Sound is off for the rest of the run (no device, a failed conversion, a lost device).
bool SND_IsSoundOff();
void SND_SwitchOff();
// Module values that the MP3 player and the tests read.
bool SND_IsMuted();
f32 SND_MusicVolume();
f32 SND_EffectsVolume();
f32 SND_FocusFactor();
const SampleSlot* SND_GetSample(SampleId sample);
const LoopChannel* SND_GetLoop(i32 channel);
