/*
 * Runs the sample bank and the voice mixer. SND_Load turns WAV data, or Ogg data converted through
 * the cache, into Sounds held in sample slots. SND_Play takes a free voice slot and a free buffer
 * copy. SND_Update, once a frame, steps fades, reapplies volumes when something changed and frees
 * voices whose buffers stopped, then runs the loop channels and the music. A voice handle packs
 * its slot index with a serial, so an old handle stops matching once its slot is reused. If the
 * device is lost, all sound stays off for the rest of the run.
 */
#include "audio/sound.h"

#include <cmath>
#include <cstring>

#include "audio/dsutil.h"
#include "audio/mp3.h"
#include "audio/music.h"
#include "audio/soundcache.h"
#include "core/app.h"
#include "core/config.h"
#include "core/error.h"
#include "core/files.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/timing.h"

namespace {

// Indexed by SampleId, and slots below SND_FIRST_SAMPLE are never filled, so id 0 can mean none.
SampleSlot s_samples[SND_MAX_SAMPLES];
SoundVoice s_voices[SND_MAX_VOICES];
LoopChannel s_loops[SND_MAX_LOOPS];
i32 s_loopCount = 0;
SoundManager* s_manager = nullptr;
SoundVoice* s_current = nullptr;
u8 s_soundOff = 0;
u8 s_mute = 0;
u8 s_volumesDirty = 0;
f32 s_effectsVolume = 0.8f;
f32 s_musicVolume = 0.6f;
f32 s_focusFactor = 1.0f;
// The serial starts at 1 and wraps before 0xFFFFFF, so it stays in the low 24 bits of a handle.
u32 s_serial = 1;
// The PCM files read from the sound cache, one per slot, freed at SND_Destroy.
u8* s_cacheBlocks[SND_MAX_SAMPLES];

// Music and spoken lines get one buffer; everything else five.
const char* const kSingleCopy[] = {"SND_TITLE",   "SND_GAME1",   "SND_GAME2",   "SND_GAME3",
                                   "SND_COMPLETE", "SND_VOICE1A", "SND_VOICE1B", "SND_VOICE1C",
                                   "SND_VOICE2A", "SND_VOICE2B", "SND_VOICE2C"};

u32 ReadU32(const u8* p) {
  u32 v;
  std::memcpy(&v, p, 4);
  return v;  // little-endian host
}

u16 ReadU16(const u8* p) {
  u16 v;
  std::memcpy(&v, p, 2);
  return v;
}

bool IsOgg(const u8* data, u32 size) {
  // The first three bytes are compared to "ogg" ignoring the case of the letters.
  return size >= 3 && (data[0] | 0x20) == 'o' && (data[1] | 0x20) == 'g' && (data[2] | 0x20) == 'g';
}

void ClearVoice(SoundVoice* v) { std::memset(v, 0, sizeof(*v)); }

// The caller's bound variable is cleared only if it still holds this voice's handle. Once the
// handle is 0, the slot is free.
void EndVoice(SoundVoice* v, bool stopBuffer) {
  if (v->boundHandle && *v->boundHandle == v->handle) *v->boundHandle = 0;
  if (stopBuffer && v->buffer) DSB_Stop(v->buffer);
  if (s_current == v) s_current = nullptr;
  v->handle = 0;
  v->boundHandle = nullptr;
}

}  // namespace

// Reads the fields at fixed offsets rather than walking the chunks, and the rate is read as 16
// bits.
bool SND_ReadHeader(const u8* data, u32 size, SampleHeader* out) {
  if (!data || size < SND_WAV_HEADER_SIZE) return false;
  out->channels = data[22];
  out->rate = ReadU16(data + 24);
  out->bits = data[34];
  if (out->channels == 0 || out->rate == 0) return false;
  // The last 8 bytes of the data are not used.
  u32 length = ReadU32(data + 40);
  const u32 available = size - SND_WAV_HEADER_SIZE;
  // Example: a length of 10000 with only 6000 bytes after the header is cut to 6000, which gives
  // 5992 data bytes.
  if (length > available) length = available;
  out->dataBytes = length >= 8 ? length - 8 : 0;
  return true;
}

bool SND_IsSoundOff() { return s_soundOff != 0; }
void SND_SwitchOff() { s_soundOff = 1; }
bool SND_IsMuted() { return s_mute != 0; }
f32 SND_MusicVolume() { return s_musicVolume; }
f32 SND_EffectsVolume() { return s_effectsVolume; }
f32 SND_FocusFactor() { return s_focusFactor; }

const SampleSlot* SND_GetSample(SampleId id) {
  if (id < SND_FIRST_SAMPLE || id >= SND_MAX_SAMPLES || !s_samples[id].sound) return nullptr;
  return &s_samples[id];
}

const LoopChannel* SND_GetLoop(i32 channel) {
  return channel >= 0 && channel < s_loopCount ? &s_loops[channel] : nullptr;
}

// Returns false, with sound switched off, when the device cannot be set up.
bool SND_Init() {
  s_soundOff = 0;
  // "Config.txt"'s MUTE holds until a profile's own setting is applied.
  s_mute = g_Config.mute;
  for (SoundVoice& v : s_voices) ClearVoice(&v);
  s_current = nullptr;
  LOG_Print("SND : Creating Sound Manager");
  s_manager = new SoundManager;
  LOG_Print("SND : Initalising Sound Manager");
  DsResult hr = s_manager->Initialise(g_App.window, DSSCL_PRIORITY, 2, 44100, 16);
  if (hr < 0) {
    ERROR_Report("SND", "Failed to Initialise SoundManager : %s", ERROR_DXText(hr));
    s_soundOff = 1;
    return false;
  }
  LOG_Print("SND : Initialising Music");
  MUSIC_Reset();
  SND_CheckCacheVersion();
  MUSIC_Reset();
  return true;
}

SampleId SND_FindSample(const char* name) {
  if (s_soundOff || !name) return 0;
  for (i32 i = SND_FIRST_SAMPLE; i < SND_MAX_SAMPLES; ++i)
    if (s_samples[i].sound && std::strcmp(s_samples[i].name, name) == 0) return i;
  return 0;
}

i32 SND_GetCopies(const char* name) {
  if (s_soundOff || !name) return 5;
  for (const char* n : kSingleCopy)
    if (std::strcmp(n, name) == 0) return 1;
  return 5;
}

SampleId SND_Load(const char* name, const u8* data, u32 size) {
  if (s_soundOff || !name || !data) return 0;
  // Ogg data is converted, and the PCM from the cache file (or from the in-memory decoder) is
  // loaded through a recursive call as WAV.
  if (IsOgg(data, size)) {
    const char16_t* path = SND_ConvertOgg(name, data, size);
    u32 pcmSize = 0;
    // Kept for the run: the sample's reader refills lost buffers from it. Without a cache
    // file the sample was decoded in memory.
    u8* pcm = path ? FILE_ReadAll(path, nullptr, &pcmSize) : SND_TakeDecoded(&pcmSize);
    // Sound may have been switched off during the conversion, and then the block is freed.
    if (pcm && s_soundOff) MEM_Free(pcm, "SND_Load");
    if (!pcm || s_soundOff) return 0;
    // A converted file is never converted again.
    const SampleId id = IsOgg(pcm, pcmSize) ? 0 : SND_Load(name, pcm, pcmSize);
    // The block is freed when the load failed or the slot already keeps a block. Otherwise it is
    // kept for the run, because the sample's reader points into it.
    if (id == 0 || s_cacheBlocks[id]) MEM_Free(pcm, "SND_Load");
    else s_cacheBlocks[id] = pcm;
    return id;
  }
  // A name that is already loaded returns its existing slot.
  if (SampleId found = SND_FindSample(name)) return found;
  i32 slot = SND_FIRST_SAMPLE;
  while (slot < SND_MAX_SAMPLES && s_samples[slot].sound) ++slot;
  if (slot == SND_MAX_SAMPLES) return 0;

  SampleHeader h{};
  if (!SND_ReadHeader(data, size, &h)) {
    ERROR_Fatal("Failed to CreateFromMemory : %s", ERROR_DXText(DSERR_BADFORMAT));
    return 0;
  }
  DsWaveFormat format{};
  format.formatTag = DS_FORMAT_PCM;
  format.channels = (u16)h.channels;
  format.samplesPerSec = h.rate;
  format.bitsPerSample = (u16)h.bits;
  format.blockAlign = (u16)(h.bits / 8 * h.channels);
  format.avgBytesPerSec = format.blockAlign * h.rate;

  LOG_Print("SND : Loading %s", name);
  Sound* sound = nullptr;
  // The PCM after the header is passed, with one copy for music and spoken lines and five for any
  // other sample.
  DsResult hr = s_manager->CreateFromMemory(&sound, data + SND_WAV_HEADER_SIZE, h.dataBytes, &format, 0x80E8,
                                            DsGuid{}, (u32)SND_GetCopies(name));
  if (hr < 0 || !sound) {
    ERROR_Fatal("Failed to CreateFromMemory : %s", ERROR_DXText(hr));
    return 0;
  }
  SampleSlot& s = s_samples[slot];
  s.sound = sound;
  s.rate = h.rate;
  s.size = h.dataBytes;
  // A name longer than the field is cut short and always ends with a terminator.
  std::strncpy(s.name, name, sizeof(s.name) - 1);
  s.name[sizeof(s.name) - 1] = 0;
  return slot;
}

SoundVoice* SND_GetVoice(SoundVoiceHandle handle) {
  if (s_soundOff) return nullptr;
  if (handle == 0) return s_current && s_current->handle ? s_current : nullptr;
  // Example: handle (3 << 24) + 17 names slot 3, but the lookup fails once slot 3 holds serial 18.
  const u32 index = handle >> 24;
  if (index >= (u32)SND_MAX_VOICES || s_voices[index].handle != handle) return nullptr;
  return &s_voices[index];
}

// The rate is relative to 22050, and the frequency written is the sample rate × rate / 22050. So
// the default −1 (22050) plays at the sample's own rate, and a 44100 Hz sample at rate 11025 plays
// at 22050 Hz.
SoundVoiceHandle SND_Play(SampleId sample, bool loop, f32 rate, f32 volume, f32 pan) {
  if (s_soundOff) return 0;
  s_current = nullptr;
  if (rate == -1.0f) rate = 22050.0f;
  if (sample < SND_FIRST_SAMPLE || sample >= SND_MAX_SAMPLES || !s_samples[sample].sound) return 0;
  i32 index = 0;
  while (index < SND_MAX_VOICES && s_voices[index].handle) ++index;
  if (index == SND_MAX_VOICES) return 0;

  SoundVoice* v = &s_voices[index];
  ClearVoice(v);
  v->handle = ((u32)index << 24) + s_serial;
  if (++s_serial >= 0xFFFFFF) s_serial = 1;
  v->fadeLevel = 1.0f;
  v->ownVolume = 1.0f;
  // −1 never equals a computed attenuation, so the first SND_ApplyVolume always writes the volume.
  v->appliedAttenuation = -1.0f;
  v->sample = &s_samples[sample];

  DsResult hr = v->sample->sound->PrepareFreeBuffer(&v->buffer);
  if (hr < 0 || !v->buffer) {
    LOG_Print("SND : Failed to pre-play sample %s (%s)", v->sample->name, ERROR_DXText(hr));
    ClearVoice(v);  // the voice holds no buffer: free it at once
    return 0;
  }
  // A voice still on this buffer (its copy restarts here) ends, so that it never acts on
  // the new one.
  for (SoundVoice& other : s_voices)
    if (&other != v && other.handle && other.buffer == v->buffer) EndVoice(&other, false);
  s_current = v;

  const f32 r = 1.0f / 22050.0f;
  DSB_SetFrequency(v->buffer, (u32)((f32)v->sample->rate * rate * r));
  v->ownVolume = volume;
  SND_ApplyVolume(v);
  // Handle 0 reaches this voice through s_current, which was set just above.
  SND_SetPan(pan, 0);
  hr = v->sample->sound->PlayBuffer(0, loop ? DSBPLAY_LOOPING : 0, v->buffer);
  if (hr < 0) {
    LOG_Print("SND : Failed to post-play sample %s (%s)", v->sample->name, ERROR_DXText(hr));
    s_current = nullptr;  // nothing to bind; the update frees the voice
    return 0;
  }
  return v->handle;
}

void SND_Stop(SoundVoiceHandle handle) {
  if (SoundVoice* v = SND_GetVoice(handle)) EndVoice(v, true);
}

void SND_StopAll(bool effectsOnly) {
  if (s_soundOff) return;
  for (SoundVoice& v : s_voices)
    if (v.handle && (!effectsOnly || v.group == 0)) SND_Stop(v.handle);
}

void SND_BindHandle(u32* variable) {
  // Binds only the voice started last in this frame. When that voice ends, EndVoice clears the
  // variable.
  if (s_soundOff || !variable || !s_current || !s_current->handle) return;
  s_current->boundHandle = variable;
  *variable = s_current->handle;
  // From here the caller names the voice by its own handle.
  s_current = nullptr;
}

void SND_SetVolume(f32 volume, SoundVoiceHandle handle) {
  if (SoundVoice* v = SND_GetVoice(handle)) {
    v->ownVolume = volume;
    SND_ApplyVolume(v);
  }
}

void SND_SetGroup(SoundGroup group, SoundVoiceHandle handle) {
  SoundVoice* v = SND_GetVoice(handle);
  if (v && v->group != group) {
    v->group = group;
    SND_ApplyVolume(v);
  }
}

void SND_SetPan(f32 pan, SoundVoiceHandle handle) {
  SoundVoice* v = SND_GetVoice(handle);
  if (!v) return;
  if (pan < -1.0f) pan = -1.0f;
  if (pan > 1.0f) pan = 1.0f;
  // The range −1 to 1 maps to −10000 to 10000; for example, 0.5 gives 5000.
  DSB_SetPan(v->buffer, (i32)(((pan + 1.0f) * 0.5f * 20000.0f) - 10000.0f));
}

void SND_SetFadeLevel(f32 level, SoundVoiceHandle handle) {
  if (SoundVoice* v = SND_GetVoice(handle)) v->fadeLevel = level;
}

void SND_FadeTo(f32 target, f32 time, SoundVoiceHandle handle) {
  SoundVoice* v = SND_GetVoice(handle);
  if (!v) return;
  v->fadeTarget = target;
  v->fadeTime = time < 0.001f ? 0.001f : time;
}

void SND_SetEndFade(f32 time, SoundVoiceHandle handle) {
  if (SoundVoice* v = SND_GetVoice(handle)) v->endFadeTime = time;
}

// Multiplies the fade level by the voice's own volume, the group volume and the focus factor, then
// clamps the product to 0 to 1. Groups 0 and 1 use the effects volume, group 2 the music volume (0
// while the MP3 player plays), and other groups no group volume. The sine maps the level to an
// attenuation between 0 and 0.5: a level of 1 gives 0, and 0.5 gives about 0.146, written as
// −1464. An attenuation of 0.49 or more, or muting, becomes 1, written as −10000.
void SND_ApplyVolume(SoundVoice* voice) {
  if (s_soundOff || !voice || !voice->handle) return;
  f32 v = voice->fadeLevel * voice->ownVolume;
  if (voice->group == 0 || voice->group == 1) v *= s_effectsVolume;
  else if (voice->group == 2) v = MP3_IsPlaying() ? 0.0f : v * s_musicVolume;
  v *= s_focusFactor;
  if (v < 0.0f) v = 0.0f;
  if (v > 1.0f) v = 1.0f;
  f32 a = (1.0f - std::sin(v * 1.5707964f)) * 0.5f;
  if (a >= 0.49f || s_mute) a = 1.0f;
  // The device is called only when the attenuation changed.
  if (a != voice->appliedAttenuation) {
    voice->appliedAttenuation = a;
    DSB_SetVolume(voice->buffer, (i32)(a * -10000.0f));
  }
}

void SND_SetEffectsVolume(f32 volume) {
  s_effectsVolume = volume;
  s_volumesDirty = 1;
}

void SND_SetMusicVolume(f32 volume) {
  s_musicVolume = volume;
  s_volumesDirty = 1;
}

void SND_SetMute(bool mute) {
  if ((s_mute != 0) != mute) {
    s_mute = mute ? 1 : 0;
    s_volumesDirty = 1;
  }
}

void SND_MarkDirty() { s_volumesDirty = 1; }

// Returns the new channel index. If the play fails, the channel still counts, with voice 0, and
// the update then skips its volume.
i32 SND_AddLoop(SampleId sample, f32 fadeIn, f32 fadeOut, f32 maxLevel, bool autoOff) {
  if (s_soundOff || s_loopCount >= SND_MAX_LOOPS) return -1;
  const SoundVoiceHandle h = SND_Play(sample, true, 22050.0f, 0.0f, 0.0f);
  LoopChannel& c = s_loops[s_loopCount];
  c = LoopChannel{};
  c.voice = h;
  c.fadeInTime = fadeIn;
  c.fadeOutTime = fadeOut;
  c.maxLevel = maxLevel;
  c.autoOff = autoOff ? 1 : 0;
  return s_loopCount++;
}

void SND_SetLoopOn(i32 channel, bool on) {
  if (s_soundOff || channel < 0 || channel >= s_loopCount) return;
  s_loops[channel].on = on ? 1 : 0;
}

void SND_UpdateLoops() {
  const f32 dt = g_Time.frameSeconds;
  for (i32 i = 0; i < s_loopCount; ++i) {
    LoopChannel& c = s_loops[i];
    // Each frame the level rises by dt / fadeInTime, which is 1/120 for a 2-second fade at 60
    // frames per second, and it is clamped to maxLevel.
    if (c.on) c.level = c.fadeInTime < 0.01f ? c.maxLevel : c.level + dt / c.fadeInTime;
    else c.level = c.fadeOutTime < 0.01f ? 0.0f : c.level - dt / c.fadeOutTime;
    if (c.level < 0.0f) c.level = 0.0f;
    if (c.level > c.maxLevel) c.level = c.maxLevel;
    if (c.voice) SND_SetVolume(c.level, c.voice);
    // With autoOff, the caller must switch the channel on every frame to keep it sounding.
    if (c.autoOff) c.on = 0;
  }
}

namespace {

// fadeTime is the time for a full change between 0 and 1, not for the distance left. At 60 frames
// per second with a fadeTime of 0.5, each step is 1/30, so a fade from 1 to 0 takes 30 frames. A
// fade that reaches 0 stops the voice.
void StepFade(SoundVoice* v) {
  const f32 step = g_Time.frameSeconds / v->fadeTime;
  if (v->fadeLevel < v->fadeTarget) {
    v->fadeLevel += step;
    if (v->fadeLevel >= v->fadeTarget) {
      v->fadeLevel = v->fadeTarget;
      v->fadeTime = 0.0f;
    }
  } else {
    v->fadeLevel -= step;
    if (v->fadeLevel <= v->fadeTarget) {
      v->fadeLevel = v->fadeTarget;
      v->fadeTime = 0.0f;
    }
  }
  if (v->fadeLevel <= 0.0f) SND_Stop(v->handle);
  else SND_ApplyVolume(v);
}

// The output went away during the run: sound is off from here, cleanly.
void DeviceLost() {
  LOG_Print("SND : Sound device lost, sound off");
  MP3_Stop();
  for (SoundVoice& v : s_voices)
    if (v.handle) SND_Stop(v.handle);
  s_loopCount = 0;
  s_soundOff = 1;
}

}  // namespace

void SND_Update() {
  if (s_soundOff) return;
  if (s_manager && s_manager->device && !DS_IsConnected(s_manager->device)) {
    DeviceLost();
    return;
  }
  MP3_Update();
  // The focus factor is either 0 or 1, so every voice is silent while the window lacks focus.
  const f32 focus = g_App.hasFocus ? 1.0f : 0.0f;
  if (focus != s_focusFactor) {
    s_focusFactor = focus;
    s_volumesDirty = 1;
  }
  for (SoundVoice& v : s_voices) {
    if (!v.handle) continue;
    // A fading voice gets its volume from StepFade, which may also stop the voice.
    if (v.fadeTime > 0.0f) StepFade(&v);
    else if (s_volumesDirty) SND_ApplyVolume(&v);
    if (v.handle) {
      u32 status = 0;
      DSB_GetStatus(v.buffer, &status);
      // Frees voices whose buffers ended, including those whose play call failed.
      if (!(status & DSBSTATUS_PLAYING)) SND_Stop(v.handle);
    }
  }
  SND_UpdateLoops();
  MUSIC_Update();
  s_volumesDirty = 0;
  // Handle 0 names the latest play only within the frame that started it.
  s_current = nullptr;
}

// Stops only group 0 voices, forgets the loop channels and resets the focus factor to 1.
void SND_StopEffects() {
  s_current = nullptr;
  if (!s_soundOff)
    for (SoundVoice& v : s_voices)
      if (v.handle && v.group == 0) SND_Stop(v.handle);
  s_focusFactor = 1.0f;
  s_loopCount = 0;
}

void SND_Reset() { SND_StopEffects(); }

// The voices are stopped first, then the samples, then the manager, so that no buffer outlives the
// device.
void SND_Destroy() {
  // The MP3 stream plays on the same device: stop it before the device goes.
  MP3_Stop();
  LOG_Print("SND : Destroy : StopAll");
  for (SoundVoice& v : s_voices) {
    // Buffers are stopped only while the device still exists.
    if (v.handle && v.buffer && s_manager && s_manager->device) DSB_Stop(v.buffer);
    if (v.boundHandle && *v.boundHandle == v.handle) *v.boundHandle = 0;
    ClearVoice(&v);
  }
  s_current = nullptr;
  s_loopCount = 0;
  LOG_Print("SND : Destroy : Buffers");
  for (i32 i = 0; i < SND_MAX_SAMPLES; ++i) {
    // Deleting the Sound releases its buffers and its reader before the cache block the reader
    // points into is freed.
    delete s_samples[i].sound;
    s_samples[i] = SampleSlot{};
    if (s_cacheBlocks[i]) MEM_Free(s_cacheBlocks[i], "SND_Destroy");
    s_cacheBlocks[i] = nullptr;
  }
  LOG_Print("SND : Destroy : Manager");
  delete s_manager;
  s_manager = nullptr;
}
