// What the sample bank's voices sound like, measured on the loopback device.
#include "audio/sound_fixture.h"

namespace {

// The reference level is the RMS of a sine with peak 16383/32768, which is that peak divided by
// √2, about 0.354. Db returns 0 when a channel carries the sine at that level.
constexpr f32 kSineRms = 16383.0f / 32768.0f / 1.41421356f;

struct Heard : SoundBank {
  std::vector<f32> Listen(f32 seconds) {
    Render(0.02f);  // past the mixer's start and any gain change
    return loopback::Render(DS_CurrentDevice(), (u32)(seconds * loopback::kRate));
  }
  // Db divides the channel's RMS by the reference and converts the ratio to decibels, so 0 dB
  // means no gain or loss.
  f32 Db(const std::vector<f32>& s, int channel) { return loopback::Decibels(loopback::Rms(s, channel) / kSineRms); }
};

// Volume 0.5 is expected to sound 14.64 dB down, which matches the -1464 the bank gives the buffer
// for 0.5.
TEST_F(Heard, HalfVolumeIsMinus1464Hundredths) {
  const SampleId s = Load("SND_A", 1.0f, 44100);
  SND_Play(s, true, -1.0f, 0.5f, 0.0f);
  const std::vector<f32> out = Listen(0.2f);
  EXPECT_NEAR(-14.64f, Db(out, 0), 0.1f);
  EXPECT_NEAR(-14.64f, Db(out, 1), 0.1f);
}

TEST_F(Heard, MonoIsCentredAtFullLevelOnBothChannels) {
  const SampleId s = Load("SND_A", 1.0f, 22050);
  SND_Play(s, true, -1.0f, 1.0f, 0.0f);
  const std::vector<f32> out = Listen(0.2f);
  EXPECT_NEAR(0.0f, Db(out, 0), 0.1f);
  EXPECT_NEAR(0.0f, Db(out, 1), 0.1f);
}

// Pan 0.5 maps to 5000 hundredths, so the left channel is expected about 50 dB down while the
// right stays at full level.
TEST_F(Heard, PanHalfRightFollowsThePanLaw) {
  const SampleId s = Load("SND_A", 1.0f, 44100);
  SND_Play(s, true, -1.0f, 1.0f, 0.5f);  // 5000 hundredths
  const std::vector<f32> out = Listen(0.2f);
  EXPECT_NEAR(-50.0f, Db(out, 0), 0.5f);
  EXPECT_NEAR(0.0f, Db(out, 1), 0.5f);
}

// Load builds a 441 Hz sine, so the base pitch should measure near 441 Hz, and rate 44100 (twice
// 22050) should measure near 882 Hz.
TEST_F(Heard, RateOfTwiceTheBaseDoublesThePitch) {
  const SampleId s = Load("SND_A", 1.0f, 22050);
  const SoundVoiceHandle a = SND_Play(s, true, -1.0f, 1.0f, 0.0f);
  const f32 base = loopback::Frequency(Listen(0.3f), 0);
  SND_Stop(a);
  SND_Play(s, true, 44100.0f, 1.0f, 0.0f);
  const f32 doubled = loopback::Frequency(Listen(0.3f), 0);
  EXPECT_NEAR(441.0f, base, 2.0f);
  EXPECT_NEAR(2.0f * base, doubled, 4.0f);
}

// The 0.1 s one-shot is panned hard left, so the right channel carries only the looping voice.
// After 0.5 s of output the one-shot's voice is gone, and the right channel still sits at 0 dB.
TEST_F(Heard, LoopKeepsGoingAndOneShotEnds) {
  const SampleId s = Load("SND_A", 0.1f, 44100);
  const SoundVoiceHandle loop = SND_Play(s, true, -1.0f, 1.0f, 0.0f);
  const SoundVoiceHandle once = SND_Play(s, false, -1.0f, 1.0f, 0.0f);
  SND_SetPan(-1.0f, once);
  for (int i = 0; i < 5; ++i) {
    Render(0.1f);
    Frames(1);
  }
  EXPECT_NE(nullptr, SND_GetVoice(loop));
  EXPECT_EQ(nullptr, SND_GetVoice(once));
  const std::vector<f32> out = Listen(0.05f);
  EXPECT_NEAR(0.0f, Db(out, 1), 0.2f);
}

}  // namespace

namespace {

TEST_F(Heard, LostBufferIsRestoredAndRefilledBeforeItPlays) {
  const SampleId s = Load("SND_TITLE", 1.0f, 44100);  // one copy
  const SoundVoiceHandle first = SND_Play(s, true, -1.0f, 1.0f, 0.0f);
  DsBuffer* buffer = SND_GetVoice(first)->buffer;
  SND_Stop(first);
  // The copy is lost while stopped. Because SND_TITLE has a single copy, the next play has to take
  // this same buffer and restore and refill it before it plays.
  DS_SimulateBufferLoss(buffer);
  u32 status = 0;
  DSB_GetStatus(buffer, &status);
  ASSERT_EQ(DSBSTATUS_BUFFERLOST, status);
  const SoundVoiceHandle again = SND_Play(s, true, -1.0f, 1.0f, 0.0f);
  ASSERT_NE(0u, again);
  EXPECT_EQ(buffer, SND_GetVoice(again)->buffer);
  // A 0 dB reading shows that the restored buffer plays the refilled sine and not silence.
  EXPECT_NEAR(0.0f, Db(Listen(0.2f), 0), 0.1f);
}

}  // namespace
