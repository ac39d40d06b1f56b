// Sound fixtures made at test time: Ogg Vorbis through libvorbisenc, WAV blocks in the
// sample bank's layout, MP3 files through the lame encoder.
#pragma once
#include <string>
#include <vector>

#include "core/types.h"

namespace fixtures {

// A sine of `frames` frames (the same on every channel), encoded as Ogg Vorbis.
std::vector<u8> MakeOgg(u32 frames, u32 rate, u32 channels, f32 hz);
// A 44-byte header (channels at 22, rate at 24, bits at 34, length at 40) and the PCM.
std::vector<u8> MakeWav(const std::vector<u8>& pcm, u32 rate, u32 channels, u32 bits);
// A RIFF WAVE file of a 16-bit sine, then `lame` turns it into an MP3 at mp3Path.
bool MakeMp3(const std::string& mp3Path, f32 seconds, u32 rate, f32 hz);
bool WriteFile(const std::string& path, const std::vector<u8>& data);
std::vector<u8> ReadFile(const std::string& path);

// A fresh empty folder under the system's temporary folder; removed by the destructor.
struct TempDir {
  std::string path;
  TempDir();
  ~TempDir();
};

}  // namespace fixtures
