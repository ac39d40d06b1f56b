/*
 * Audio processing for sndgen: reads 16-bit PCM WAV into float samples interleaved by channel,
 * reshapes them and encodes them as Ogg Vorbis through libvorbis. Audio carries rate, channels and
 * the samples s, counted in frames by Frames(). Normalise uses LoudestBlockDb and PeakDb;
 * FoldLoop, EdgeFades and Resample edit s in place. WriteOggUnder calls WriteOgg and then decodes
 * the result with DecodedPeakDb, retrying at a lower gain until the decoded peak stays under a
 * ceiling.
 */
#include "audio.h"

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Little-endian readers, as RIFF stores its fields.
uint32_t U32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }
uint16_t U16(const unsigned char* p) { return (uint16_t)(p[0] | p[1] << 8); }

}  // namespace

// Walks the RIFF chunks, accepting only format tag 1 (PCM), 16 bits and one or two channels. The
// fmt chunk must come before data, or bits is still 0 and the read fails. Samples are divided by
// 32768, so -32768 gives -1.0 and 32767 gives just under 1.
bool ReadWav(const std::string& path, Audio* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<unsigned char> d;
  unsigned char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) d.insert(d.end(), buf, buf + n);
  std::fclose(f);
  if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) != 0 || std::memcmp(d.data() + 8, "WAVE", 4) != 0)
    return false;
  int channels = 0, rate = 0, bits = 0;
  size_t pos = 12;
  while (pos + 8 <= d.size()) {
    const uint32_t size = U32(&d[pos + 4]);
    const size_t body = pos + 8;
    const size_t avail = d.size() - body;
    const size_t len = size > avail ? avail : size;  // streamed files may announce too much
    if (std::memcmp(&d[pos], "fmt ", 4) == 0 && len >= 16) {
      if (U16(&d[body]) != 1) return false;
      channels = U16(&d[body + 2]);
      rate = (int)U32(&d[body + 4]);
      bits = U16(&d[body + 14]);
    } else if (std::memcmp(&d[pos], "data", 4) == 0) {
      if (bits != 16 || channels < 1 || channels > 2 || rate <= 0) return false;
      out->rate = rate;
      out->channels = channels;
      // Two bytes per sample; an odd trailing byte is dropped.
      out->s.resize(len / 2);
      for (size_t i = 0; i < out->s.size(); ++i) out->s[i] = (int16_t)U16(&d[body + i * 2]) / 32768.0f;
      return true;
    }
    // Chunk bodies are padded to even length. For example, a 3-byte chunk at 12 puts the next
    // header at 12 + 8 + 3 + 1 = 24.
    pos = body + len + (len & 1);
  }
  return false;
}

bool WriteOgg(const std::string& path, const Audio& a, float quality) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, a.channels, a.rate, quality) != 0) {
    std::fclose(f);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "ENCODER", "sndgen");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x5A454D42);
  ogg_packet h, hc, hcode;
  vorbis_analysis_headerout(&vd, &vc, &h, &hc, &hcode);
  ogg_stream_packetin(&os, &h);
  ogg_stream_packetin(&os, &hc);
  ogg_stream_packetin(&os, &hcode);
  ogg_page og;
  bool ok = true;
  // The three header packets are flushed as pages of their own, so the audio starts on a fresh
  // page as Vorbis requires.
  while (ogg_stream_flush(&os, &og)) {
    ok = ok && std::fwrite(og.header, 1, og.header_len, f) == (size_t)og.header_len;
    ok = ok && std::fwrite(og.body, 1, og.body_len, f) == (size_t)og.body_len;
  }
  const size_t frames = a.Frames();
  size_t done = 0;
  bool eos = false;
  // Feeds at most 4096 frames per pass. Once all frames are in, a write of 0 marks the end of the
  // stream, and the loop goes on until a page carrying the end flag is written. Empty audio marks
  // the end on the first pass.
  while (!eos) {
    const size_t chunk = std::min<size_t>(4096, frames - done);
    if (chunk == 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&vd, (int)chunk);
      for (size_t i = 0; i < chunk; ++i)
        for (int c = 0; c < a.channels; ++c) buffer[c][i] = a.s[(done + i) * a.channels + c];
      vorbis_analysis_wrote(&vd, (int)chunk);
      done += chunk;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og)) {
          ok = ok && std::fwrite(og.header, 1, og.header_len, f) == (size_t)og.header_len;
          ok = ok && std::fwrite(og.body, 1, og.body_len, f) == (size_t)og.body_len;
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  // Closes the file even after a failed write; the result is false if the close or any write
  // failed.
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

// Mean square over windows of 0.4 s, stepped by a quarter window, with the loudest window returned
// as power in dB. At 48000 Hz a window is 19200 frames and the step is 4800. Silence bottoms out
// at 1e-12, that is -120 dB.
float LoudestBlockDb(const Audio& a) {
  const size_t frames = a.Frames();
  const size_t block = std::max<size_t>(1, (size_t)(a.rate * 0.4));
  const size_t hop = std::max<size_t>(1, block / 4);
  double best = 1e-12;
  for (size_t start = 0; start < frames; start += hop) {
    const size_t end = std::min(frames, start + block);
    double sum = 0;
    for (size_t i = start * a.channels; i < end * a.channels; ++i) sum += (double)a.s[i] * a.s[i];
    // A sound shorter than a block is measured over the block, as a listener hears it.
    best = std::max(best, sum / (double)(block * a.channels));
    // Stops once a window reaches the end, so the tail is not measured again in shorter windows.
    if (end == frames) break;
  }
  return (float)(10.0 * std::log10(best));
}

// Largest absolute sample in dB relative to full scale, with a floor at -180 dB.
float PeakDb(const Audio& a) {
  float p = 1e-9f;
  for (float v : a.s) p = std::max(p, std::fabs(v));
  return 20.0f * std::log10(p);
}

// Takes the smaller of the loudness headroom and the peak headroom. For example, a loudest window
// at -20 dB with a target of -16 gives +4 dB; a peak at -2 dB with a ceiling of -1 gives +1 dB.
// The gain is then +1 dB, about ×1.122.
void Normalise(Audio* a, float targetDb, float ceilingDb) {
  const float byLoudness = targetDb - LoudestBlockDb(*a);
  const float byPeak = ceilingDb - PeakDb(*a);
  const float gain = std::pow(10.0f, std::min(byLoudness, byPeak) / 20.0f);
  for (float& v : a->s) v *= gain;
}

// Mixes the frames past loop into the start and cuts them off, leaving exactly loop frames whose
// end runs into their start. Nothing changes if loop >= frames. An overhang longer than loop is
// folded only up to loop frames.
void FoldLoop(Audio* a, size_t loop, bool crossfade) {
  const size_t frames = a->Frames();
  if (loop >= frames) return;
  const size_t over = frames - loop;
  const int ch = a->channels;
  for (size_t i = 0; i < over && i < loop; ++i) {
    // t runs from 0 towards 1 over the overhang. At i = 0, head is 0 and tail is 1, so playback
    // just past the loop point still hears the overhang, which then fades into the start.
    const float t = (float)i / (float)over;
    // Equal-power crossfade for noise-like loops; plain overlap for music, whose
    // overhang is the ringing-out of the notes across the loop point.
    const float head = crossfade ? std::sin(t * 1.5707963f) : 1.0f;
    const float tail = crossfade ? std::cos(t * 1.5707963f) : 1.0f;
    for (int c = 0; c < ch; ++c) a->s[i * ch + c] = a->s[i * ch + c] * head + a->s[(loop + i) * ch + c] * tail;
  }
  a->s.resize(loop * ch);
}

// Linear ramps, clamped to the sound's length. The fade-in starts at 0; the fade-out scales the
// last frame by 0. A length of zero seconds leaves that end untouched.
void EdgeFades(Audio* a, float inSeconds, float outSeconds) {
  const size_t frames = a->Frames();
  const size_t fin = std::min(frames, (size_t)(inSeconds * a->rate));
  const size_t fout = std::min(frames, (size_t)(outSeconds * a->rate));
  for (size_t i = 0; i < fin; ++i)
    for (int c = 0; c < a->channels; ++c) a->s[i * a->channels + c] *= (float)i / fin;
  for (size_t i = 0; i < fout; ++i)
    for (int c = 0; c < a->channels; ++c) a->s[(frames - 1 - i) * a->channels + c] *= (float)i / fout;
}

// Linear interpolation. The output length is frames × rate / old rate, truncated, so 44100 frames
// at 44100 Hz become 48000 frames at 48000 Hz. Source indices past the end are clamped to the last
// frame.
void Resample(Audio* a, int rate) {
  if (rate == a->rate) return;
  const size_t frames = a->Frames();
  const size_t outFrames = (size_t)((double)frames * rate / a->rate);
  std::vector<float> out(outFrames * a->channels);
  for (size_t i = 0; i < outFrames; ++i) {
    const double src = (double)i * a->rate / rate;
    const size_t j = (size_t)src;
    const float t = (float)(src - j);
    for (int c = 0; c < a->channels; ++c) {
      const float x0 = a->s[std::min(j, frames - 1) * a->channels + c];
      const float x1 = a->s[std::min(j + 1, frames - 1) * a->channels + c];
      out[i * a->channels + c] = x0 + (x1 - x0) * t;
    }
  }
  a->s.swap(out);
  a->rate = rate;
}

// Decodes the whole file as a player would and returns its peak in dB, or 0.0 if the file cannot
// be opened.
float DecodedPeakDb(const std::string& path) {
  OggVorbis_File vf;
  if (ov_fopen(path.c_str(), &vf) != 0) return 0.0f;
  float peak = 1e-9f;
  int section = 0;
  for (;;) {
    float** pcm;
    const long n = ov_read_float(&vf, &pcm, 4096, &section);
    if (n <= 0) break;
    for (int c = 0; c < ov_info(&vf, -1)->channels; ++c)
      for (long i = 0; i < n; ++i) peak = std::max(peak, std::fabs(pcm[c][i]));
  }
  ov_clear(&vf);
  return 20.0f * std::log10(peak);
}

// a is taken by value, so the gain cuts never reach the caller's audio. There are at most four
// encodes. Each retry lowers the gain by the overshoot plus 0.3 dB: a decoded peak of -0.5 dB
// under a ceiling of -1 is 0.5 over, so the gain drops 0.8 dB, about ×0.912. After the fourth try
// the result is false, and the file holds that last encode.
bool WriteOggUnder(const std::string& path, Audio a, float quality, float ceilingDb) {
  // Lossy coding can overshoot sharp transients: measure what a player decodes and
  // lower the gain until it stays under the ceiling.
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (!WriteOgg(path, a, quality)) return false;
    const float over = DecodedPeakDb(path) - ceilingDb;
    if (over <= 0.0f) return true;
    const float gain = std::pow(10.0f, -(over + 0.3f) / 20.0f);
    for (float& v : a.s) v *= gain;
  }
  return false;
}
