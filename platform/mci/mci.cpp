/*
 * Streams an MP3 file, decoded by mpg123, through a queue of kQueued OpenAL buffers on the context
 * that is current at MCIWnd_Create, which opens, measures and prepares the file. MCIWnd_Play fills
 * the queue and starts it; Service, run from Play, GetPosition and SetVolume, refills each
 * finished buffer and restarts the source after an underrun, so the queue is topped up only while
 * the caller keeps making those calls. Times are in milliseconds.
 */
#include "platform/mci/mci.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <mpg123.h>
#include <unistd.h>

#include <vector>

#include "platform/files.h"

namespace {

constexpr int kQueued = 4;
constexpr size_t kChunkFrames = 16384;  // four chunks: about 1.5 s queued at 44.1 kHz

// mpg123_init runs once; a failure is remembered, and every later window gets no decoder.
bool InitLibrary() {
  static bool done = false, ok = false;
  if (!done) {
    done = true;
    ok = mpg123_init() == MPG123_OK;
  }
  return ok;
}

}  // namespace

struct MciWindow {
  mpg123_handle* decoder = nullptr;
  int fd = -1;  // the file, opened by us: mpg123 never closes it
  long rate = 0;
  i64 frames = 0;      // total length in frames; 0 when the file does not decode
  ALCcontext* context = nullptr;
  ALuint source = 0;
  ALuint buffers[kQueued] = {};
  i64 playedFrames = 0;  // frames of buffers already taken off the queue
  bool decodedAll = false;
  bool playing = false;
  std::vector<u8> chunk;
};

namespace {

// The window's context must still be current and hold a source before any AL call.
bool OurContext(MciWindow* w) { return w->context && alcGetCurrentContext() == w->context && w->source; }

// Decodes the next chunk into an AL buffer; false at the end of the stream.
bool FillBuffer(MciWindow* w, ALuint buffer) {
  if (w->decodedAll) return false;
  size_t done = 0;
  const int err = mpg123_read(w->decoder, w->chunk.data(), w->chunk.size(), &done);
  // An error or an empty read ends decoding for good; bytes read alongside an error are still
  // queued.
  if (err != MPG123_OK || done == 0) w->decodedAll = true;
  if (done == 0) return false;
  // Drops a partial frame of the 4-byte stereo 16-bit layout: 65538 bytes become 65536.
  done -= done % 4;
  alBufferData(buffer, AL_FORMAT_STEREO16, w->chunk.data(), (ALsizei)done, (ALsizei)w->rate);
  alSourceQueueBuffers(w->source, 1, &buffer);
  return true;
}

void Service(MciWindow* w) {
  if (!w->playing || !OurContext(w)) return;
  ALint processed = 0;
  alGetSourcei(w->source, AL_BUFFERS_PROCESSED, &processed);
  while (processed-- > 0) {
    ALuint b = 0;
    alSourceUnqueueBuffers(w->source, 1, &b);
    ALint bytes = 0;
    alGetBufferi(b, AL_SIZE, &bytes);
    w->playedFrames += bytes / 4;
    FillBuffer(w, b);
  }
  ALint queued = 0, state = AL_STOPPED;
  alGetSourcei(w->source, AL_BUFFERS_QUEUED, &queued);
  alGetSourcei(w->source, AL_SOURCE_STATE, &state);
  if (state != AL_PLAYING && queued > 0) alSourcePlay(w->source);  // after an underrun
  // Playback ends only once decoding is done and the source has given back every buffer.
  if (queued == 0 && w->decodedAll) w->playing = false;
}

}  // namespace

MciWindow* MCIWnd_Create(void*, void*, u32, const char16_t* path) {
  MciWindow* w = new MciWindow;
  w->chunk.resize(kChunkFrames * 4);
  // A window is always returned; with frames at 0, Play and GetPosition do nothing and GetLength
  // gives 0.
  if (!InitLibrary() || !path) return w;
  int err = 0;
  w->decoder = mpg123_new(nullptr, &err);
  if (!w->decoder) return w;
  mpg123_param(w->decoder, MPG123_FLAGS, MPG123_QUIET | MPG123_FORCE_STEREO, 0.0);
  mpg123_format_none(w->decoder);
  const long* rates = nullptr;
  size_t count = 0;
  mpg123_rates(&rates, &count);
  // Allowing every rate lets mpg123_getformat report the file's own; stereo 16-bit matches the
  // AL_FORMAT_STEREO16 used in FillBuffer.
  for (size_t i = 0; i < count; ++i) mpg123_format(w->decoder, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
  const std::string file = PLAT_ToUtf8(path, true);
  int channels = 0, encoding = 0;
  // Opened here, never by waiting: a FIFO named like a song must not hold the game up.
  w->fd = PLAT_OpenFile(file.c_str(), "rb", nullptr);
  if (w->fd < 0 || mpg123_open_fd(w->decoder, w->fd) != MPG123_OK ||
      mpg123_getformat(w->decoder, &w->rate, &channels, &encoding) != MPG123_OK || w->rate <= 0) {
    mpg123_delete(w->decoder);
    w->decoder = nullptr;
    return w;
  }
  // Only that rate stays allowed, so every chunk matches the rate handed to alBufferData.
  mpg123_format_none(w->decoder);
  mpg123_format(w->decoder, w->rate, MPG123_STEREO, MPG123_ENC_SIGNED_16);
  // A full scan makes mpg123_length exact rather than estimated.
  mpg123_scan(w->decoder);
  const off_t length = mpg123_length(w->decoder);
  w->frames = length > 0 ? (i64)length : 0;
  if (w->frames == 0) return w;

  w->context = alcGetCurrentContext();
  if (!w->context) return w;
  // Clears an older error so the checks below see only these calls.
  alGetError();
  alGenSources(1, &w->source);
  if (alGetError() != AL_NO_ERROR) {
    w->source = 0;
    return w;
  }
  alGenBuffers(kQueued, w->buffers);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteSources(1, &w->source);
    w->source = 0;
    return w;
  }
  alSourcei(w->source, AL_SOURCE_RELATIVE, AL_TRUE);
  alSourcef(w->source, AL_ROLLOFF_FACTOR, 0.0f);
  alSourcei(w->source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
  return w;
}

i32 MCIWnd_GetLength(MciWindow* w) {
  if (!w || w->rate <= 0) return 0;
  return (i32)(w->frames * 1000 / w->rate);
}

i32 MCIWnd_GetPosition(MciWindow* w) {
  if (!w || w->frames == 0) return 0;
  Service(w);
  const i32 length = MCIWnd_GetLength(w);
  if (!OurContext(w)) return w->playing ? length : 0;  // no device: nothing to wait for
  if (!w->playing && w->decodedAll) return length;
  ALint offset = 0;
  alGetSourcei(w->source, AL_SAMPLE_OFFSET, &offset);
  // AL_SAMPLE_OFFSET counts within the buffers still queued; with 88200 frames already unqueued
  // and an offset of 22050 at 44100 Hz, the position is 2500 ms.
  i32 pos = (i32)((w->playedFrames + offset) * 1000 / w->rate);
  // The end is reported only once the last sample has played.
  if (pos >= length) pos = length > 0 ? length - 1 : 0;
  return pos;
}

void MCIWnd_SetVolume(MciWindow* w, i32 volume) {
  if (!w || !OurContext(w)) return;
  // Clamped to 0..1000 and scaled to a gain of 0..1: 250 gives 0.25.
  if (volume < 0) volume = 0;
  if (volume > 1000) volume = 1000;
  alSourcef(w->source, AL_GAIN, (f32)volume / 1000.0f);
  Service(w);
}

void MCIWnd_Play(MciWindow* w) {
  if (!w || w->frames == 0) return;
  w->playing = true;
  if (!OurContext(w)) return;
  ALint queued = 0;
  alGetSourcei(w->source, AL_BUFFERS_QUEUED, &queued);
  // Filled only when empty, so Play after Stop resumes the paused queue.
  if (queued == 0)
    for (ALuint b : w->buffers)
      if (!FillBuffer(w, b)) break;
  alSourcePlay(w->source);
  Service(w);
}

void MCIWnd_Stop(MciWindow* w) {
  if (!w) return;
  if (OurContext(w)) alSourcePause(w->source);
  w->playing = false;
}

void MCIWnd_Destroy(MciWindow* w) {
  if (!w) return;
  // The device may already be gone; its objects went with it.
  if (OurContext(w)) {
    alSourceStop(w->source);
    // Detaches the queue so its buffers, no longer in use, can be deleted.
    alSourcei(w->source, AL_BUFFER, 0);
    alDeleteSources(1, &w->source);
    alDeleteBuffers(kQueued, w->buffers);
  }
  if (w->decoder) mpg123_delete(w->decoder);
  if (w->fd >= 0) close(w->fd);
  delete w;
}
