// A sample bank on the loopback device in a fresh data folder, with a fake clock.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/mp3.h"
#include "audio/music.h"
#include "audio/sound.h"
#include "core/app.h"
#include "core/input.h"
#include "core/random.h"
#include "core/timing.h"
#include "platform/dsound/dsound.h"
#include "platform/files.h"
#include "support/audio_fixtures.h"
#include "support/loopback.h"

struct SoundBank : ::testing::Test {
  loopback::Scope scope;
  fixtures::TempDir dir;
  std::string oldDir;

  void SetUp() override {
    oldDir = PLAT_CurrentDir();
    ASSERT_TRUE(PLAT_SetCurrentDir(dir.path.c_str()));
    g_App.hasFocus = 1;
    g_Time.frameSeconds = 0.1f;
    g_Keys.lastKey = 0;
    RAND_Seed(1);
    Mp3PlayerState* mp3 = MP3_State();
    *mp3 = Mp3PlayerState{};
    mp3->random = 1;
    ASSERT_TRUE(SND_Init());
    SND_SetMute(false);
    SND_SetEffectsVolume(1.0f);
    SND_SetMusicVolume(1.0f);
  }
  void TearDown() override {
    // Neither a track nor an MP3 window outlives the bank its test played them on.
    MP3_Stop();
    MUSIC_Reset();
    SND_Reset();
    SND_Destroy();
    PLAT_SetCurrentDir(oldDir.c_str());
  }

  // A 16-bit mono sine sample of `seconds` at `rate`.
  SampleId Load(const char* name, f32 seconds, u32 rate = 22050, u32 channels = 1) {
    const u32 frames = (u32)(seconds * (f32)rate);
    // The bank leaves the last 8 bytes out.
    std::vector<u8> pcm = loopback::Sine16(frames, rate, 441.0f, channels);
    pcm.resize(pcm.size() + 8, 0);
    blocks.push_back(fixtures::MakeWav(pcm, rate, channels, 16));
    return SND_Load(name, blocks.back().data(), (u32)blocks.back().size());
  }
  void Render(f32 seconds) { loopback::Render(DS_CurrentDevice(), (u32)(seconds * loopback::kRate)); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) SND_Update();
  }
  i32 Volume(SoundVoiceHandle h) {
    i32 v = 1;
    DSB_GetVolume(SND_GetVoice(h)->buffer, &v);
    return v;
  }

  std::vector<std::vector<u8>> blocks;  // sample data stays alive with the bank
};
