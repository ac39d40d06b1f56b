// The sound-device layer rendered through the loopback device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "support/loopback.h"
#include "platform/dsound/dsound.h"

namespace {

// This is the RMS of a 16-bit sine at amplitude 16383: 16383/32768 ≈ 0.5, divided by √2 ≈ 0.354. A
// measured RMS divided by it reads 0 dB at full level, which the centre and zero-volume cases
// check.
constexpr f32 kSineRms = 16383.0f / 32768.0f / 1.41421356f;

// The loopback scope is a member, so it exists before SetUp creates the device and for as long as
// it is used. Each test gets its own device, released in TearDown.
struct Device : ::testing::Test {
  loopback::Scope scope;
  DsDevice* device = nullptr;
  void SetUp() override { ASSERT_EQ(DS_OK, DS_Create(&device)); }
  void TearDown() override { DS_Release(device); }

  // This builds a 16-bit PCM format with block align channels × 2 and bytes per second rate ×
  // block align; mono at 44100 gives 88200. It then locks the whole buffer and copies in only the
  // n bytes the lock granted.
  DsBuffer* Make(const std::vector<u8>& pcm, u32 rate, u16 channels) {
    DsWaveFormat f{DS_FORMAT_PCM, channels, rate, rate * channels * 2u, (u16)(channels * 2), 16, 0};
    DsBufferDesc d{DS_BUFFERDESC_SIZE, 0x80E8, (u32)pcm.size(), 0, &f, {}};
    DsBuffer* b = nullptr;
    EXPECT_EQ(DS_OK, DS_CreateSoundBuffer(device, &d, &b));
    void* p = nullptr;
    u32 n = 0;
    EXPECT_EQ(DS_OK, DSB_Lock(b, 0, (u32)pcm.size(), &p, &n, nullptr, nullptr, 0));
    std::memcpy(p, pcm.data(), n);
    EXPECT_EQ(DS_OK, DSB_Unlock(b, p, n, nullptr, 0));
    return b;
  }
  // Skips the first frames so the resampler's start-up does not count.
  std::vector<f32> Settled(u32 frames) {
    // The first 512 rendered frames are thrown away before the measured ones.
    loopback::Render(device, 512);
    return loopback::Render(device, frames);
  }
};

// Volume is in hundredths of a decibel: -1464 is -14.64 dB on both output channels of a mono
// source. Each case rewinds, plays looping and measures 8820 frames, and -10000 gives exact
// silence.
TEST_F(Device, VolumeMapsHundredthsOfADecibel) {
  DsBuffer* b = Make(loopback::Sine16(44100, 44100, 441.0f, 1), 44100, 1);
  const struct {
    i32 volume;
    f32 db;
  } cases[] = {{0, 0.0f}, {-1464, -14.64f}, {-600, -6.0f}, {-4842, -48.42f}};
  for (auto c : cases) {
    DSB_SetCurrentPosition(b, 0);
    ASSERT_EQ(DS_OK, DSB_SetVolume(b, c.volume));
    ASSERT_EQ(DS_OK, DSB_Play(b, 0, 0, DSBPLAY_LOOPING));
    auto s = Settled(8820);
    for (int ch = 0; ch < 2; ++ch)
      EXPECT_NEAR(c.db, loopback::Decibels(loopback::Rms(s, ch) / kSineRms), 0.1f) << c.volume << " ch " << ch;
    DSB_Stop(b);
  }
  DSB_SetVolume(b, -10000);
  DSB_Play(b, 0, 0, DSBPLAY_LOOPING);
  auto s = Settled(4410);
  EXPECT_EQ(0.0f, loopback::Rms(s, 0));
  DSB_Release(b);
}

// A stereo source with no pan comes out at 0 dB on each channel.
TEST_F(Device, StereoCentreIsZeroDecibelsPerChannel) {
  DsBuffer* b = Make(loopback::Sine16(22050, 44100, 441.0f, 2), 44100, 2);
  DSB_Play(b, 0, 0, DSBPLAY_LOOPING);
  auto s = Settled(8820);
  EXPECT_NEAR(0.0f, loopback::Decibels(loopback::Rms(s, 0) / kSineRms), 0.1f);
  EXPECT_NEAR(0.0f, loopback::Decibels(loopback::Rms(s, 1) / kSineRms), 0.1f);
  DSB_Release(b);
}

// Pan is set on a duplicate of the buffer. A positive pan lowers the left channel by pan/100 dB,
// so 5000 gives left -50 dB with right unchanged, and -2000 lowers the right by 20 dB. 10000
// silences the left channel entirely.
TEST_F(Device, PanAttenuatesTheFarChannel) {
  DsBuffer* b = Make(loopback::Sine16(44100, 44100, 441.0f, 1), 44100, 1);
  DsBuffer* copy = nullptr;
  ASSERT_EQ(DS_OK, DS_DuplicateSoundBuffer(device, b, &copy));
  const struct {
    i32 pan;
    f32 left, right;
  } cases[] = {{5000, -50.0f, 0.0f}, {-2000, 0.0f, -20.0f}, {300, -3.0f, 0.0f}};
  for (auto c : cases) {
    ASSERT_EQ(DS_OK, DSB_SetPan(copy, c.pan));
    DSB_SetCurrentPosition(copy, 0);
    DSB_Play(copy, 0, 0, DSBPLAY_LOOPING);
    auto s = Settled(8820);
    EXPECT_NEAR(c.left, loopback::Decibels(loopback::Rms(s, 0) / kSineRms), 0.5f) << c.pan;
    EXPECT_NEAR(c.right, loopback::Decibels(loopback::Rms(s, 1) / kSineRms), 0.5f) << c.pan;
    DSB_Stop(copy);
  }
  DSB_SetPan(copy, 10000);
  DSB_Play(copy, 0, 0, DSBPLAY_LOOPING);
  auto s = Settled(4410);
  EXPECT_EQ(0.0f, loopback::Rms(s, 0));
  DSB_Release(copy);
  DSB_Release(b);
}

// A 300 Hz sine in a 22050 Hz buffer plays at 600 Hz once its frequency is set to 44100, twice the
// rate. A frequency of 50 is refused with DSE_INVALIDARG.
TEST_F(Device, FrequencySetsThePitch) {
  DsBuffer* b = Make(loopback::Sine16(22050, 22050, 300.0f, 1), 22050, 1);
  DSB_Play(b, 0, 0, DSBPLAY_LOOPING);
  auto s = Settled(22050);
  EXPECT_NEAR(300.0f, loopback::Frequency(s, 0), 2.0f);
  ASSERT_EQ(DS_OK, DSB_SetFrequency(b, 44100));
  s = Settled(22050);
  EXPECT_NEAR(600.0f, loopback::Frequency(s, 0), 3.0f);
  u32 f = 0;
  DSB_GetFrequency(b, &f);
  EXPECT_EQ(44100u, f);
  EXPECT_EQ(DSE_INVALIDARG, DSB_SetFrequency(b, 50));
  DSB_Release(b);
}

// The buffer holds 4410 frames at 44100, a tenth of a second. After a second of rendering, the
// looping buffer still plays at 0 dB with both status flags set, while the one-shot duplicate has
// stopped and reports 0.
TEST_F(Device, LoopKeepsGoingAndOneShotEnds) {
  DsBuffer* b = Make(loopback::Sine16(4410, 44100, 441.0f, 1), 44100, 1);
  DsBuffer* copy = nullptr;
  DS_DuplicateSoundBuffer(device, b, &copy);
  DSB_Play(b, 0, 0, DSBPLAY_LOOPING);
  DSB_Play(copy, 0, 0, 0);
  u32 status = 0;
  DSB_GetStatus(copy, &status);
  EXPECT_EQ(DSBSTATUS_PLAYING, status);
  loopback::Render(device, 44100);
  auto s = loopback::Render(device, 4410);
  EXPECT_NEAR(0.0f, loopback::Decibels(loopback::Rms(s, 0) / kSineRms), 0.1f);
  DSB_GetStatus(b, &status);
  EXPECT_EQ(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING, status);
  DSB_GetStatus(copy, &status);
  EXPECT_EQ(0u, status);
  DSB_Release(copy);
  DSB_Release(b);
}

// The cursor counts bytes of the buffer's own format: 2205 stereo 16-bit frames at 22050 Hz, a
// tenth of a second, is 2205 × 4 = 8820 bytes, within 64. A position set while stopped reads back
// exactly, and the write cursor may be passed as null.
TEST_F(Device, PlayCursorCountsBytesOfTheSamplesOwnFormat) {
  DsBuffer* b = Make(loopback::Sine16(22050, 22050, 300.0f, 2), 22050, 2);
  u32 play = 1, write = 1;
  DSB_GetCurrentPosition(b, &play, &write);
  EXPECT_EQ(0u, play);
  DSB_Play(b, 0, 0, 0);
  loopback::Render(device, 4410);  // 0.1 s
  DSB_GetCurrentPosition(b, &play, &write);
  EXPECT_NEAR(2205.0 * 4, (f64)play, 64.0);
  DSB_Stop(b);
  DSB_SetCurrentPosition(b, 4000);
  DSB_GetCurrentPosition(b, &play, nullptr);
  EXPECT_EQ(4000u, play);
  DSB_Release(b);
}

// Zero channels or a zero rate gives BADFORMAT. A valid format with flags 0 creates a buffer whose
// volume control is unavailable. A primary buffer needs no format and accepts SetFormat.
TEST_F(Device, BadFormatsAndMissingControlsAreRefused) {
  DsWaveFormat f{DS_FORMAT_PCM, 0, 22050, 0, 0, 16, 0};
  DsBufferDesc d{DS_BUFFERDESC_SIZE, 0x80E8, 1000, 0, &f, {}};
  DsBuffer* b = nullptr;
  EXPECT_EQ(DSERR_BADFORMAT, DS_CreateSoundBuffer(device, &d, &b));
  f = {DS_FORMAT_PCM, 1, 0, 0, 2, 16, 0};
  EXPECT_EQ(DSERR_BADFORMAT, DS_CreateSoundBuffer(device, &d, &b));
  f = {DS_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
  d.flags = 0;
  ASSERT_EQ(DS_OK, DS_CreateSoundBuffer(device, &d, &b));
  EXPECT_EQ(DSERR_CONTROLUNAVAIL, DSB_SetVolume(b, -100));
  DSB_Release(b);
  DsBufferDesc primary{DS_BUFFERDESC_SIZE, DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr, {}};
  ASSERT_EQ(DS_OK, DS_CreateSoundBuffer(device, &primary, &b));
  DsWaveFormat out{DS_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
  EXPECT_EQ(DS_OK, DSB_SetFormat(b, &out));
  DSB_Release(b);
}

// After a simulated disconnect, a playing buffer reports status 0 and further plays return
// NODRIVER.
TEST_F(Device, LostDeviceStopsEverythingCleanly) {
  DsBuffer* b = Make(loopback::Sine16(4410, 44100, 441.0f, 1), 44100, 1);
  DSB_Play(b, 0, 0, DSBPLAY_LOOPING);
  EXPECT_TRUE(DS_IsConnected(device));
  DS_SimulateDisconnect(device);
  EXPECT_FALSE(DS_IsConnected(device));
  u32 status = 1;
  DSB_GetStatus(b, &status);
  EXPECT_EQ(0u, status);
  EXPECT_EQ(DSERR_NODRIVER, DSB_Play(b, 0, 0, 0));
  DSB_Release(b);
}

// Once the device is released, calls on a buffer it made return NODRIVER, and the buffer can still
// be released afterwards.
TEST(DeviceRelease, BuffersOutlivingTheDeviceAreHarmless) {
  loopback::Scope scope;
  DsDevice* device = nullptr;
  ASSERT_EQ(DS_OK, DS_Create(&device));
  DsWaveFormat f{DS_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
  DsBufferDesc d{DS_BUFFERDESC_SIZE, 0x80E8, 1000, 0, &f, {}};
  DsBuffer* b = nullptr;
  ASSERT_EQ(DS_OK, DS_CreateSoundBuffer(device, &d, &b));
  DS_Release(device);
  u32 status = 0;
  EXPECT_EQ(DSERR_NODRIVER, DSB_GetStatus(b, &status));
  EXPECT_EQ(DSERR_NODRIVER, DSB_Play(b, 0, 0, 0));
  DSB_Release(b);
}

}  // namespace

namespace {

// There is no loopback scope here, so the device opens on the default backend. Stopping it clears
// both the playing and looping flags.
TEST(OutputDevice, OpensAndPlaysOnTheDefaultBackend) {
  DsDevice* device = nullptr;
  ASSERT_EQ(DS_OK, DS_Create(&device));
  EXPECT_TRUE(DS_IsConnected(device));
  std::vector<u8> pcm = loopback::Sine16(22050, 22050, 441.0f, 1);
  DsWaveFormat f{DS_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
  DsBufferDesc d{DS_BUFFERDESC_SIZE, 0x80E8, (u32)pcm.size(), 0, &f, {}};
  DsBuffer* b = nullptr;
  ASSERT_EQ(DS_OK, DS_CreateSoundBuffer(device, &d, &b));
  EXPECT_EQ(DS_OK, DSB_Play(b, 0, 0, DSBPLAY_LOOPING));
  u32 status = 0;
  DSB_GetStatus(b, &status);
  EXPECT_EQ(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING, status);
  DSB_Stop(b);
  DSB_GetStatus(b, &status);
  EXPECT_EQ(0u, status);
  DSB_Release(b);
  DS_Release(device);
}

}  // namespace
