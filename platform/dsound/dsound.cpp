// Sample buffers on OpenAL Soft. A buffer is one source (two once it is panned); its
// duplicates share the same OpenAL buffers. Mono data is upmixed to stereo and every
// source plays with direct channels, so a centred sample sounds at 0 dB on both channels.
// Panning splits the sample into a left-only and a right-only stereo buffer played by two
// sources in step, which gives each channel its own gain: the far channel is attenuated by
// |pan| hundredths of a decibel, as the device this layer stands in for does.
#include "platform/dsound/dsound.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// One sample's data, shared by a buffer and all of its duplicates. refs counts the DsBuffers that
// point here. users lists those same buffers, so DSB_Unlock can re-attach fresh OpenAL buffers to
// each of their sources. The last DropShared deletes all three OpenAL buffers and this object.
struct DsShared {
  u32 refs = 0;
  DsWaveFormat format{};
  std::vector<u8> memory;  // the buffer's bytes in the sample's own format
  ALuint full = 0;         // stereo (mono upmixed)
  ALuint left = 0;         // left channel only, right silent; made when first panned
  ALuint right = 0;
  // Kept in step with refs by DS_CreateSoundBuffer, DS_DuplicateSoundBuffer and DropShared.
  std::vector<DsBuffer*> users;
};

// 0 opens the default output device. Any other rate opens a loopback device that renders float
// stereo at that rate. DS_NO_DEVICE makes DS_Create fail.
u32 g_loopbackRate = 0;
// Set by each successful DS_Create and cleared when that device is released; DS_CurrentDevice
// returns it.
DsDevice* g_current = nullptr;

// ALC_SOFT_loopback entry points, looked up once by LoadLoopbackEntryPoints and then kept.
LPALCLOOPBACKOPENDEVICESOFT p_loopbackOpen = nullptr;
LPALCRENDERSAMPLESSOFT p_renderSamples = nullptr;

}  // namespace

// One ALC device and its context. buffers lists every DsBuffer made on it, primary ones included,
// so DS_Release can detach them and DS_SimulateDisconnect can stop them.
struct DsDevice {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  bool loopback = false;
  // Whether ALC_CONNECTED can be queried; without it the device counts as connected until
  // forcedLost is set.
  bool canReportDisconnect = false;
  // Set only by DS_SimulateDisconnect and never cleared.
  bool forcedLost = false;
  std::vector<DsBuffer*> buffers;
};

// A primary buffer uses only device, caps and primaryFormat; it has no shared data and no sources.
// A secondary buffer has shared and source[0], plus source[1] once it is split.
struct DsBuffer {
  DsDevice* device = nullptr;
  bool primary = false;
  u32 caps = 0;
  DsWaveFormat primaryFormat{};
  DsShared* shared = nullptr;
  ALuint source[2] = {0, 0};
  // Becomes true at the first non-zero pan and is never reset. A buffer panned back to centre
  // keeps two sources, both at gain 1 relative to its volume.
  bool split = false;
  bool looping = false;
  // volume is in hundredths of a decibel, 0 being full level. A frequency of 0 means the sample's
  // own rate.
  i32 volume = 0;
  i32 pan = 0;
  u32 frequency = 0;
  // A position set while the buffer is stopped is kept here. GetCurrentPosition reports it, and
  // the next DSB_Play moves the sources to it.
  bool hasPending = false;
  u32 pendingFrame = 0;
  // Set by DS_SimulateBufferLoss and cleared by DSB_Restore. While set, Play returns
  // DSERR_BUFFERLOST and GetStatus reports only the loss.
  bool lost = false;
};

namespace {

// AL calls act on the current context, so each entry point first switches to its buffer's device.
void MakeCurrent(DsDevice* d) {
  if (d && d->context && alcGetCurrentContext() != d->context) alcMakeContextCurrent(d->context);
}

// Queries ALC_CONNECTED only when it is supported. The value starts at 1, so a query that writes
// nothing reads as connected.
bool Connected(DsDevice* d) {
  if (!d || !d->device || d->forcedLost) return false;
  if (!d->canReportDisconnect) return true;
  ALCint connected = 1;
  alcGetIntegerv(d->device, ALC_CONNECTED, 1, &connected);
  return connected != 0;
}

// True only for a secondary buffer that still has a device and a sample. Primaries and buffers
// orphaned by DS_Release fail.
bool Usable(DsBuffer* b) { return b && b->device && !b->primary && b->shared; }

// Counts whole frames only. 10 bytes of 16-bit stereo (blockAlign 4) give 2 frames and the 2 spare
// bytes are ignored.
u32 FrameCount(const DsShared* s) {
  return s->format.blockAlign ? (u32)(s->memory.size() / s->format.blockAlign) : 0;
}

ALenum StereoFormat(const DsShared* s) {
  return s->format.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

// Builds stereo frames from the sample's bytes. keep: bit 0 left, bit 1 right; a
// channel that is not kept is silence.
std::vector<u8> StereoFrames(const DsShared* s, u32 keep) {
  // At least one frame is built, so an upload never gets empty data. When FrameCount is 0, that
  // one frame stays silent.
  const u32 frames = std::max<u32>(FrameCount(s), 1);
  const u32 width = s->format.bitsPerSample == 8 ? 1 : 2;
  // 8-bit PCM is unsigned, so its silence is the midpoint 0x80; 16-bit PCM is signed, so its
  // silence is 0.
  const u8 silence = width == 1 ? 0x80 : 0;
  std::vector<u8> out((size_t)frames * 2 * width, silence);
  const u32 inFrames = FrameCount(s);
  const u32 channels = s->format.channels;
  for (u32 f = 0; f < inFrames; ++f) {
    const u8* src = s->memory.data() + (size_t)f * s->format.blockAlign;
    u8* dst = out.data() + (size_t)f * 2 * width;
    const u8* l = src;
    // Mono reuses its one sample for the right channel, which is the upmix. Stereo takes the
    // second sample: with 16-bit stereo, left is bytes 0-1 and right is bytes 2-3 of each frame.
    const u8* r = channels >= 2 ? src + width : src;
    if (keep & 1) std::memcpy(dst, l, width);
    if (keep & 2) std::memcpy(dst + width, r, width);
  }
  return out;
}

// Returns a new buffer holding stereo data at the sample's own rate, or 0 on failure. The first
// alGetError clears earlier errors, so each later check sees only these calls.
ALuint Upload(const DsShared* s, u32 keep) {
  std::vector<u8> data = StereoFrames(s, keep);
  alGetError();
  ALuint id = 0;
  alGenBuffers(1, &id);
  if (alGetError() != AL_NO_ERROR) return 0;
  alBufferData(id, StereoFormat(s), data.data(), (ALsizei)data.size(), (ALsizei)s->format.samplesPerSec);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &id);
    return 0;
  }
  return id;
}

// Zeroes the id, so a slot passed again is not deleted a second time.
void DeleteBuffer(ALuint& id) {
  if (id) alDeleteBuffers(1, &id);
  id = 0;
}

// Volume becomes a linear gain 10^(v/2000): -600 gives about 0.501, and DSBVOLUME_MIN or lower
// mutes. An unsplit buffer ignores pan.
void ApplyGains(DsBuffer* b) {
  const f32 g = b->volume <= DSBVOLUME_MIN ? 0.0f : std::pow(10.0f, (f32)b->volume / 2000.0f);
  if (!b->split) {
    alSourcef(b->source[0], AL_GAIN, g);
    return;
  }
  // 100 dB or more mutes the channel; 300 hundredths gives 10^-0.15, about 0.708.
  auto atten = [](i32 hundredths) {
    return hundredths >= 10000 ? 0.0f : std::pow(10.0f, -(f32)hundredths / 2000.0f);
  };
  // A positive (right) pan lowers only the left source, and a negative pan lowers only the right.
  // Pan 600 at volume 0 gives left 0.501 and right 1.
  const f32 gl = b->pan > 0 ? atten(b->pan) : 1.0f;
  const f32 gr = b->pan < 0 ? atten(-b->pan) : 1.0f;
  alSourcef(b->source[0], AL_GAIN, g * gl);
  alSourcef(b->source[1], AL_GAIN, g * gr);
}

// Pitch is the requested rate over the sample's rate: 44100 on a 22050 sample gives 2.0. A rate of
// 0 gives 1.0.
void ApplyPitch(DsBuffer* b) {
  const u32 own = b->shared->format.samplesPerSec;
  const f32 pitch = b->frequency == 0 || own == 0 ? 1.0f : (f32)b->frequency / (f32)own;
  for (ALuint s : b->source)
    if (s) alSourcef(s, AL_PITCH, pitch);
}

// The source is head-relative at the origin with no rolloff, so distance never changes its level.
// Direct channels send the buffer's two channels straight to the outputs. Returns 0 on failure.
ALuint MakeSource() {
  alGetError();
  ALuint s = 0;
  alGenSources(1, &s);
  if (alGetError() != AL_NO_ERROR) return 0;
  alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(s, AL_POSITION, 0.0f, 0.0f, 0.0f);
  alSourcef(s, AL_ROLLOFF_FACTOR, 0.0f);
  alSourcei(s, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
  return s;
}

// Only source[0] is read. A split buffer's two sources are always started, paused and positioned
// together.
ALint SourceState(DsBuffer* b) {
  ALint state = AL_INITIAL;
  alGetSourcei(b->source[0], AL_SOURCE_STATE, &state);
  return state;
}

ALint SourceFrame(DsBuffer* b) {
  ALint frame = 0;
  alGetSourcei(b->source[0], AL_SAMPLE_OFFSET, &frame);
  return frame;
}

// Setting AL_BUFFER needs a stopped or new source. Callers either stop the sources first or pass
// sources just made.
void AttachBuffers(DsBuffer* b) {
  DsShared* s = b->shared;
  if (b->split) {
    alSourcei(b->source[0], AL_BUFFER, (ALint)s->left);
    alSourcei(b->source[1], AL_BUFFER, (ALint)s->right);
  } else {
    alSourcei(b->source[0], AL_BUFFER, (ALint)s->full);
  }
}

// Switches a buffer to two sources, keeping its place when it plays.
bool MakeSplit(DsBuffer* b) {
  // The left and right buffers are uploaded once per sample and reused by every duplicate. On
  // failure the function returns false before touching the playing source.
  DsShared* s = b->shared;
  if (!s->left) s->left = Upload(s, 1);
  if (!s->right) s->right = Upload(s, 2);
  if (!s->left || !s->right) return false;
  if (!b->source[1]) b->source[1] = MakeSource();
  if (!b->source[1]) return false;
  // State and place are read before the stop, so both are restored on the two sources afterwards.
  const ALint state = SourceState(b);
  const ALint frame = SourceFrame(b);
  alSourceStop(b->source[0]);
  b->split = true;
  AttachBuffers(b);
  alSourcei(b->source[1], AL_LOOPING, b->looping ? AL_TRUE : AL_FALSE);
  ApplyPitch(b);
  ApplyGains(b);
  if (state == AL_PLAYING || state == AL_PAUSED) {
    // Both sources get the same frame and start in one alSourcePlayv call, so they run in step.
    for (ALuint src : b->source) alSourcei(src, AL_SAMPLE_OFFSET, frame);
    if (state == AL_PLAYING) alSourcePlayv(2, b->source);
    else alSourcePausev(2, b->source);
  }
  return true;
}

void FreeSources(DsBuffer* b) {
  for (ALuint& s : b->source) {
    if (s) {
      alSourceStop(s);
      alDeleteSources(1, &s);
    }
    s = 0;
  }
}

// Callers free b's sources first, so no source of b still holds the buffers deleted here.
void DropShared(DsBuffer* b) {
  DsShared* s = b->shared;
  if (!s) return;
  b->shared = nullptr;
  s->users.erase(std::remove(s->users.begin(), s->users.end(), b), s->users.end());
  if (--s->refs == 0) {
    DeleteBuffer(s->full);
    DeleteBuffer(s->left);
    DeleteBuffer(s->right);
    delete s;
  }
}

// Succeeds at once after the first lookup; fails when the default device list lacks
// ALC_SOFT_loopback.
bool LoadLoopbackEntryPoints() {
  if (p_loopbackOpen && p_renderSamples) return true;
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return false;
  p_loopbackOpen = (LPALCLOOPBACKOPENDEVICESOFT)alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT");
  p_renderSamples = (LPALCRENDERSAMPLESSOFT)alcGetProcAddress(nullptr, "alcRenderSamplesSOFT");
  return p_loopbackOpen && p_renderSamples;
}

}  // namespace

// Every source plays stereo buffers, so the context asks for 2048 stereo sources and turns HRTF
// off. The device is refused when AL_SOFT_direct_channels is missing.
DsResult DS_Create(DsDevice** out) {
  if (!out) return DSE_INVALIDARG;
  *out = nullptr;
  // After DS_SetLoopback(DS_NO_DEVICE), every DS_Create fails here.
  if (g_loopbackRate == DS_NO_DEVICE) return DSERR_NODRIVER;
  DsDevice* d = new DsDevice;
  // Enough sources for every copy of every sample, two each when panned.
  ALCint attrs[16];
  int n = 0;
  attrs[n++] = ALC_MONO_SOURCES;
  attrs[n++] = 16;
  attrs[n++] = ALC_STEREO_SOURCES;
  attrs[n++] = 2048;
  attrs[n++] = ALC_HRTF_SOFT;
  attrs[n++] = ALC_FALSE;
  // A loopback device renders float stereo at g_loopbackRate only when DS_RenderLoopback pulls
  // frames.
  if (g_loopbackRate) {
    if (!LoadLoopbackEntryPoints() || !(d->device = p_loopbackOpen(nullptr))) {
      delete d;
      return DSERR_NODRIVER;
    }
    d->loopback = true;
    attrs[n++] = ALC_FORMAT_CHANNELS_SOFT;
    attrs[n++] = ALC_STEREO_SOFT;
    attrs[n++] = ALC_FORMAT_TYPE_SOFT;
    attrs[n++] = ALC_FLOAT_SOFT;
    attrs[n++] = ALC_FREQUENCY;
    attrs[n++] = (ALCint)g_loopbackRate;
  } else {
    d->device = alcOpenDevice(nullptr);
    if (!d->device) {
      delete d;
      return DSERR_NODRIVER;
    }
  }
  // The list ends with 0; at most 13 of its 16 slots are used.
  attrs[n++] = 0;
  d->context = alcCreateContext(d->device, attrs);
  if (!d->context || !alcMakeContextCurrent(d->context)) {
    if (d->context) alcDestroyContext(d->context);
    alcCloseDevice(d->device);
    delete d;
    return DSERR_NODRIVER;
  }
  d->canReportDisconnect = alcIsExtensionPresent(d->device, "ALC_EXT_disconnect") == ALC_TRUE;
  // Checked on the context just made current, because MakeSource sets AL_SOFT_direct_channels on
  // every source.
  if (!alIsExtensionPresent("AL_SOFT_direct_channels")) {
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(d->context);
    alcCloseDevice(d->device);
    delete d;
    return DSERR_NODRIVER;
  }
  g_current = d;
  *out = d;
  return DS_OK;
}

u32 DS_Release(DsDevice* d) {
  if (!d) return 0;
  MakeCurrent(d);
  // Buffers still held by callers stay valid objects but lose their device.
  std::vector<DsBuffer*> buffers = d->buffers;
  for (DsBuffer* b : buffers) {
    FreeSources(b);
    DropShared(b);
    b->device = nullptr;
  }
  d->buffers.clear();
  // The context is released from current before it is destroyed.
  if (alcGetCurrentContext() == d->context) alcMakeContextCurrent(nullptr);
  alcDestroyContext(d->context);
  alcCloseDevice(d->device);
  if (g_current == d) g_current = nullptr;
  delete d;
  return 0;
}

// Accepted and ignored for any device.
DsResult DS_SetCooperativeLevel(DsDevice* d, void*, u32) { return d ? DS_OK : DSE_INVALIDARG; }

// A primary buffer is a placeholder with no bytes and no format. A secondary buffer needs PCM mono
// or stereo, 8 or 16 bits, a matching blockAlign and an allowed rate.
DsResult DS_CreateSoundBuffer(DsDevice* d, const DsBufferDesc* desc, DsBuffer** out) {
  if (!d || !desc || !out || desc->size != DS_BUFFERDESC_SIZE) return DSE_INVALIDARG;
  *out = nullptr;
  if (!Connected(d)) return DSERR_NODRIVER;
  MakeCurrent(d);
  if (desc->flags & DSBCAPS_PRIMARYBUFFER) {
    if (desc->bufferBytes != 0 || desc->format) return DSE_INVALIDARG;
    DsBuffer* b = new DsBuffer;
    b->device = d;
    b->primary = true;
    b->caps = desc->flags;
    d->buffers.push_back(b);
    *out = b;
    return DS_OK;
  }
  const DsWaveFormat* f = desc->format;
  if (!f) return DSE_INVALIDARG;
  if (f->formatTag != DS_FORMAT_PCM || (f->channels != 1 && f->channels != 2) ||
      (f->bitsPerSample != 8 && f->bitsPerSample != 16) ||
      f->blockAlign != f->channels * (f->bitsPerSample / 8) || f->samplesPerSec < DSBFREQUENCY_MIN ||
      f->samplesPerSec > DSBFREQUENCY_MAX)
    return DSERR_BADFORMAT;
  if (desc->bufferBytes < 4 || desc->bufferBytes > 0x0FFFFFFF) return DSE_INVALIDARG;

  DsShared* s = new DsShared;
  s->format = *f;
  // A new buffer holds silence in its own format until it is locked and filled.
  s->memory.assign(desc->bufferBytes, f->bitsPerSample == 8 ? 0x80 : 0);
  s->full = Upload(s, 3);
  // The source is made only after a good upload. Either failure frees the sample and returns
  // DSE_OUTOFMEMORY.
  ALuint src = s->full ? MakeSource() : 0;
  if (!src) {
    DeleteBuffer(s->full);
    delete s;
    return DSE_OUTOFMEMORY;
  }
  DsBuffer* b = new DsBuffer;
  b->device = d;
  b->caps = desc->flags;
  b->shared = s;
  b->source[0] = src;
  s->refs = 1;
  s->users.push_back(b);
  AttachBuffers(b);
  d->buffers.push_back(b);
  *out = b;
  return DS_OK;
}

// The duplicate shares the sample's memory and OpenAL buffers. It copies caps, volume, frequency
// and pan, but not play state, position or looping.
DsResult DS_DuplicateSoundBuffer(DsDevice* d, DsBuffer* original, DsBuffer** out) {
  if (!d || !out || !Usable(original) || original->device != d) return DSE_INVALIDARG;
  *out = nullptr;
  MakeCurrent(d);
  ALuint src = MakeSource();
  if (!src) return DSE_OUTOFMEMORY;
  DsBuffer* b = new DsBuffer;
  b->device = d;
  b->caps = original->caps;
  b->shared = original->shared;
  b->shared->refs++;
  b->shared->users.push_back(b);
  b->source[0] = src;
  b->volume = original->volume;
  b->frequency = original->frequency;
  AttachBuffers(b);
  ApplyGains(b);
  ApplyPitch(b);
  if (original->pan != 0) {
    b->pan = original->pan;
    MakeSplit(b);
  }
  d->buffers.push_back(b);
  *out = b;
  return DS_OK;
}

bool DS_IsConnected(DsDevice* d) { return Connected(d); }

// An orphaned buffer already lost its sources and sample in DS_Release, so it is only deleted.
u32 DSB_Release(DsBuffer* b) {
  if (!b) return 0;
  if (b->device) {
    MakeCurrent(b->device);
    FreeSources(b);
    DropShared(b);
    auto& list = b->device->buffers;
    list.erase(std::remove(list.begin(), list.end(), b), list.end());
  }
  delete b;
  return 0;
}

DsResult DSB_SetFormat(DsBuffer* b, const DsWaveFormat* f) {
  if (!b || !b->device || !f) return DSE_INVALIDARG;
  if (!b->primary) return DSERR_INVALIDCALL;
  if (f->formatTag != DS_FORMAT_PCM || f->channels < 1 || f->channels > 2 ||
      (f->bitsPerSample != 8 && f->bitsPerSample != 16) || f->samplesPerSec < DSBFREQUENCY_MIN ||
      f->samplesPerSec > DSBFREQUENCY_MAX)
    return DSERR_BADFORMAT;
  // The mixer's own output format is fixed; the request is remembered only.
  b->primaryFormat = *f;
  return DS_OK;
}

// A lost buffer reports only the loss. Paused or stopped reports 0. Looping shows only while
// playing.
DsResult DSB_GetStatus(DsBuffer* b, u32* status) {
  if (!status) return DSE_INVALIDARG;
  *status = 0;
  if (!b || !b->device) return DSERR_NODRIVER;
  if (b->primary) return DS_OK;
  MakeCurrent(b->device);
  if (b->lost) *status = DSBSTATUS_BUFFERLOST;
  else if (SourceState(b) == AL_PLAYING) *status = DSBSTATUS_PLAYING | (b->looping ? DSBSTATUS_LOOPING : 0);
  return DS_OK;
}

// Returns pointers straight into the shared memory, which every duplicate uses; the sound changes
// only at Unlock. With size 1000, offset 900 and 300 bytes, the first part is 100 bytes at 900 and
// the second is 200 bytes at 0.
DsResult DSB_Lock(DsBuffer* b, u32 offset, u32 bytes, void** p1, u32* n1, void** p2, u32* n2, u32 flags) {
  if (!Usable(b) || !p1 || !n1) return DSE_INVALIDARG;
  std::vector<u8>& m = b->shared->memory;
  const u32 size = (u32)m.size();
  if (flags & 0x2) {  // the whole buffer
    offset = 0;
    bytes = size;
  }
  if (offset >= size || bytes == 0 || bytes > size) return DSE_INVALIDARG;
  *p1 = m.data() + offset;
  *n1 = std::min(bytes, size - offset);
  const u32 rest = bytes - *n1;
  if (p2) *p2 = rest ? m.data() : nullptr;
  if (n2) *n2 = rest;
  return DS_OK;
}

// The pointers are ignored and the whole sample is uploaded again. The new buffers are made first,
// so a failure leaves the old ones attached and playing. On success, every source of every user is
// stopped and then re-attached.
DsResult DSB_Unlock(DsBuffer* b, void*, u32, void*, u32) {
  if (!Usable(b)) return DSE_INVALIDARG;
  MakeCurrent(b->device);
  DsShared* s = b->shared;
  ALuint full = Upload(s, 3);
  ALuint left = s->left ? Upload(s, 1) : 0;
  ALuint right = s->right ? Upload(s, 2) : 0;
  if (!full || (s->left && !left) || (s->right && !right)) {
    DeleteBuffer(full);
    DeleteBuffer(left);
    DeleteBuffer(right);
    return DSE_OUTOFMEMORY;
  }
  // A buffer can only be replaced on a stopped source.
  for (DsBuffer* u : s->users) {
    for (ALuint src : u->source)
      if (src) {
        alSourceStop(src);
        alSourcei(src, AL_BUFFER, 0);
      }
  }
  DeleteBuffer(s->full);
  DeleteBuffer(s->left);
  DeleteBuffer(s->right);
  s->full = full;
  s->left = left;
  s->right = right;
  for (DsBuffer* u : s->users) AttachBuffers(u);
  return DS_OK;
}

// Priority and reserved arguments are ignored. Looping is set on every call, so a playing buffer
// can change it.
DsResult DSB_Play(DsBuffer* b, u32, u32, u32 flags) {
  if (!b || !b->device) return DSERR_NODRIVER;
  if (b->primary) return DS_OK;
  if (!Connected(b->device)) return DSERR_NODRIVER;
  if (b->lost) return DSERR_BUFFERLOST;
  MakeCurrent(b->device);
  b->looping = (flags & DSBPLAY_LOOPING) != 0;
  const int count = b->split ? 2 : 1;
  for (int i = 0; i < count; ++i) alSourcei(b->source[i], AL_LOOPING, b->looping ? AL_TRUE : AL_FALSE);
  // An already playing buffer just goes on from where it is.
  if (SourceState(b) == AL_PLAYING) return DS_OK;
  if (b->hasPending) {
    for (int i = 0; i < count; ++i) alSourcei(b->source[i], AL_SAMPLE_OFFSET, (ALint)b->pendingFrame);
    b->hasPending = false;
  }
  alGetError();
  alSourcePlayv(count, b->source);
  return alGetError() == AL_NO_ERROR ? DS_OK : DSE_FAIL;
}

// Pausing rather than stopping keeps the place that a later DSB_Play resumes from.
DsResult DSB_Stop(DsBuffer* b) {
  if (!b || !b->device) return DSERR_NODRIVER;
  if (b->primary) return DS_OK;
  MakeCurrent(b->device);
  // Stopping keeps the play cursor where it is, so a later play goes on from there.
  if (SourceState(b) == AL_PLAYING) alSourcePausev(b->split ? 2 : 1, b->source);
  return DS_OK;
}

// The byte position is rounded down to a frame: byte 1002 of 16-bit stereo is frame 250.
DsResult DSB_SetCurrentPosition(DsBuffer* b, u32 position) {
  if (!Usable(b)) return DSE_INVALIDARG;
  const u32 size = (u32)b->shared->memory.size();
  if (position >= size) return DSE_INVALIDARG;
  MakeCurrent(b->device);
  const u32 frame = position / b->shared->format.blockAlign;
  const ALint state = SourceState(b);
  if (state == AL_PLAYING || state == AL_PAUSED) {
    for (int i = 0; i < (b->split ? 2 : 1); ++i) alSourcei(b->source[i], AL_SAMPLE_OFFSET, (ALint)frame);
    b->hasPending = false;
  } else {
    b->hasPending = true;
    b->pendingFrame = frame;
  }
  return DS_OK;
}

// The write cursor is reported equal to the play cursor. A stopped buffer with no pending place
// reports 0; frame 250 at blockAlign 4 reports 1000.
DsResult DSB_GetCurrentPosition(DsBuffer* b, u32* play, u32* write) {
  if (!Usable(b)) return DSE_INVALIDARG;
  MakeCurrent(b->device);
  u32 frame = 0;
  const ALint state = SourceState(b);
  if (state == AL_PLAYING || state == AL_PAUSED) frame = (u32)SourceFrame(b);
  else if (b->hasPending) frame = b->pendingFrame;
  const u32 pos = frame * b->shared->format.blockAlign;
  if (play) *play = pos;
  if (write) *write = pos;
  return DS_OK;
}

DsResult DSB_SetVolume(DsBuffer* b, i32 volume) {
  if (!Usable(b)) return DSE_INVALIDARG;
  if (!(b->caps & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSE_INVALIDARG;
  MakeCurrent(b->device);
  b->volume = volume;
  ApplyGains(b);
  return DS_OK;
}

DsResult DSB_GetVolume(DsBuffer* b, i32* volume) {
  if (!Usable(b) || !volume) return DSE_INVALIDARG;
  *volume = b->volume;
  return DS_OK;
}

// A non-zero pan on an unsplit buffer first splits it; pan 0 on an unsplit buffer only sets gains.
DsResult DSB_SetPan(DsBuffer* b, i32 pan) {
  if (!Usable(b)) return DSE_INVALIDARG;
  if (!(b->caps & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
  if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSE_INVALIDARG;
  MakeCurrent(b->device);
  b->pan = pan;
  if (pan != 0 && !b->split && !MakeSplit(b)) return DSE_OUTOFMEMORY;
  ApplyGains(b);
  return DS_OK;
}

DsResult DSB_GetPan(DsBuffer* b, i32* pan) {
  if (!Usable(b) || !pan) return DSE_INVALIDARG;
  *pan = b->pan;
  return DS_OK;
}

// DSBFREQUENCY_ORIGINAL is accepted outside the range. A stored 0 plays at, and is reported as,
// the sample's own rate.
DsResult DSB_SetFrequency(DsBuffer* b, u32 frequency) {
  if (!Usable(b)) return DSE_INVALIDARG;
  if (!(b->caps & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
  if (frequency != DSBFREQUENCY_ORIGINAL && (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX))
    return DSE_INVALIDARG;
  MakeCurrent(b->device);
  b->frequency = frequency;
  ApplyPitch(b);
  return DS_OK;
}

DsResult DSB_GetFrequency(DsBuffer* b, u32* frequency) {
  if (!Usable(b) || !frequency) return DSE_INVALIDARG;
  *frequency = b->frequency ? b->frequency : b->shared->format.samplesPerSec;
  return DS_OK;
}

// Only the flag is cleared; the silenced data stays until the caller refills it.
DsResult DSB_Restore(DsBuffer* b) {
  // The mixer's buffers are lost only in tests; restoring leaves them to be refilled.
  if (!b || !b->device) return DSERR_NODRIVER;
  b->lost = false;
  return DS_OK;
}

// Codes not in the table give "Unknown".
const char* DS_ResultName(DsResult r) {
  struct Name {
    DsResult code;
    const char* text;
  };
  static const Name names[] = {
      {DS_OK, "S_OK"},
      {DS_FALSE, "S_FALSE"},
      {DSE_FAIL, "E_FAIL"},
      {DSE_INVALIDARG, "E_INVALIDARG"},
      {DSE_OUTOFMEMORY, "E_OUTOFMEMORY"},
      {DSE_NOTINITIALIZED, "CO_E_NOTINITIALIZED"},
      {DSERR_ALLOCATED, "DSERR_ALLOCATED"},
      {DSERR_CONTROLUNAVAIL, "DSERR_CONTROLUNAVAIL"},
      {DSERR_INVALIDCALL, "DSERR_INVALIDCALL"},
      {DSERR_BADFORMAT, "DSERR_BADFORMAT"},
      {DSERR_NODRIVER, "DSERR_NODRIVER"},
      {DSERR_BUFFERLOST, "DSERR_BUFFERLOST"},
  };
  for (const Name& n : names)
    if (n.code == r) return n.text;
  return "Unknown";
}

// Affects only later DS_Create calls.
void DS_SetLoopback(u32 rate) { g_loopbackRate = rate; }

// Writes frames interleaved stereo float frames into out. Fails for a device that is not loopback.
bool DS_RenderLoopback(DsDevice* d, f32* out, u32 frames) {
  if (!d || !d->loopback || !out || !p_renderSamples) return false;
  MakeCurrent(d);
  p_renderSamples(d->device, out, (ALCsizei)frames);
  return true;
}

// Connected then stays false, so DSB_Play and DS_CreateSoundBuffer return DSERR_NODRIVER. Every
// source is stopped.
void DS_SimulateDisconnect(DsDevice* d) {
  if (!d) return;
  MakeCurrent(d);
  d->forcedLost = true;
  for (DsBuffer* b : d->buffers)
    for (ALuint s : b->source)
      if (s) alSourceStop(s);
}

// Every user of the sample is stopped, but only b is marked lost. The memory is silenced and
// uploaded again through DSB_Unlock.
void DS_SimulateBufferLoss(DsBuffer* b) {
  if (!Usable(b)) return;
  MakeCurrent(b->device);
  for (DsBuffer* u : b->shared->users) {
    for (ALuint s : u->source)
      if (s) alSourceStop(s);
    if (u == b) u->lost = true;
  }
  DsShared* s = b->shared;
  std::fill(s->memory.begin(), s->memory.end(), s->format.bitsPerSample == 8 ? 0x80 : 0);
  DSB_Unlock(b, nullptr, 0, nullptr, 0);
}

// Null when no device has been created or the last one created was released.
DsDevice* DS_CurrentDevice() { return g_current; }
