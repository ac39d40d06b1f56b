/*
 * Builds sound fixtures for the audio tests: an Ogg Vorbis sine tone encoded in memory with
 * libvorbis, a bare WAV image around given PCM, and an MP3 made by writing a 16-bit mono WAV
 * beside the target and running lame on it. WriteFile and ReadFile move whole byte vectors to and
 * from disk, and MakeMp3 writes its WAV through WriteFile. TempDir makes a unique folder under the
 * system temp directory and deletes it, with its contents, when it goes out of scope.
 */
#include "audio_fixtures.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "support/loopback.h"

namespace fixtures {

std::vector<u8> MakeOgg(u32 frames, u32 rate, u32 channels, f32 hz) {
  std::vector<u8> out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  // Quality 0.4 VBR; if the encoder refuses the channel and rate pair, the result is empty.
  if (vorbis_encode_init_vbr(&vi, (long)channels, (long)rate, 0.4f) != 0) return out;
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 1234);
  ogg_packet header, comment, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comment);
  ogg_stream_packetin(&os, &code);
  ogg_page page;
  auto put = [&](const ogg_page& p) {
    out.insert(out.end(), p.header, p.header + p.header_len);
    out.insert(out.end(), p.body, p.body + p.body_len);
  };
  while (ogg_stream_flush(&os, &page)) put(page);

  u32 done = 0;
  bool eos = false;
  while (!eos) {
    // At most 1024 frames per pass: 2500 frames go in as 1024, 1024 and 452, then a pass writes 0
    // to end the input.
    const u32 n = std::min<u32>(1024, frames - done);
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buf = vorbis_analysis_buffer(&vd, (int)n);
      for (u32 i = 0; i < n; ++i) {
        const float v = 0.5f * std::sin(2.0f * (float)M_PI * hz * (float)(done + i) / (float)rate);
        for (u32 c = 0; c < channels; ++c) buf[c][i] = v;
      }
      vorbis_analysis_wrote(&vd, (int)n);
      done += n;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &page)) {
          put(page);
          // The loop ends only once the page carrying the end-of-stream flag has been written out.
          if (ogg_page_eos(&page)) eos = true;
        }
      }
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

std::vector<u8> MakeWav(const std::vector<u8>& pcm, u32 rate, u32 channels, u32 bits) {
  // Sets only channels, the rate's low two bytes, bit depth and data size at their standard
  // offsets; other header bytes stay zero.
  std::vector<u8> out(44 + pcm.size(), 0);
  if (!pcm.empty()) std::memcpy(&out[44], pcm.data(), pcm.size());
  out[22] = (u8)channels;
  out[24] = (u8)(rate & 0xFF);
  out[25] = (u8)(rate >> 8);
  out[34] = (u8)bits;
  const u32 n = (u32)pcm.size();
  std::memcpy(&out[40], &n, 4);
  return out;
}

bool WriteFile(const std::string& path, const std::vector<u8>& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  return std::fclose(f) == 0 && ok;
}

std::vector<u8> ReadFile(const std::string& path) {
  std::vector<u8> out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  u8 buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return out;
}

bool MakeMp3(const std::string& mp3Path, f32 seconds, u32 rate, f32 hz) {
  const u32 frames = (u32)(seconds * (f32)rate);
  std::vector<u8> pcm = loopback::Sine16(frames, rate, hz, 1);
  std::vector<u8> wav(44 + pcm.size());
  std::memcpy(&wav[44], pcm.data(), pcm.size());
  auto put32 = [&](size_t at, u32 v) { std::memcpy(&wav[at], &v, 4); };
  auto put16 = [&](size_t at, u16 v) { std::memcpy(&wav[at], &v, 2); };
  std::memcpy(&wav[0], "RIFF", 4);
  put32(4, 36 + (u32)pcm.size());
  std::memcpy(&wav[8], "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, 1);
  put32(24, rate);
  put32(28, rate * 2);
  put16(32, 2);
  put16(34, 16);
  std::memcpy(&wav[36], "data", 4);
  put32(40, (u32)pcm.size());
  const std::string wavPath = mp3Path + ".wav";
  if (!WriteFile(wavPath, wav)) return false;
  const std::string cmd = "lame --quiet -b 32 '" + wavPath + "' '" + mp3Path + "'";
  // Runs lame at 32 kbit/s on the temporary WAV, which is removed whatever the result; only lame's
  // exit status decides success.
  const int rc = std::system(cmd.c_str());
  std::remove(wavPath.c_str());
  return rc == 0;
}

TempDir::TempDir() {
  std::string base = (std::filesystem::temp_directory_path() / "zbXXXXXX").string();
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back(0);
  // mkdtemp replaces the XXXXXX in place; on failure path stays empty and the destructor deletes
  // nothing.
  if (mkdtemp(buf.data())) path = buf.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  if (!path.empty()) std::filesystem::remove_all(path, ec);
}

}  // namespace fixtures
