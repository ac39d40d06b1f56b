// The sample bank: volumes, pans, rates, voices, copies, handles, fades and loops.
#include <cstring>

#include "audio/sound_fixture.h"
#include "audio/dsutil.h"
#include "core/config.h"
#include "core/random.h"

namespace {

TEST_F(SoundBank, VolumeCurveInHundredthsOfADecibel) {
  const SampleId s = Load("SND_A", 1.0f);
  const SoundVoiceHandle h = SND_Play(s, true, -1.0f, 1.0f, 0.0f);
  ASSERT_NE(0u, h);
  const struct {
    f32 v;
    i32 expected;
  } table[] = {{0.01f, -10000}, {0.02f, -4842}, {0.5f, -1464}, {0.8f, -244}, {1.0f, 0}, {0.0f, -10000}};
  for (auto c : table) {
    SND_SetVolume(c.v, h);
    EXPECT_EQ(c.expected, Volume(h)) << c.v;
  }
}

// Group volumes multiply in: effects for the game's sounds (group 0) and the interface's
// (group 1), music for group 2.
TEST_F(SoundBank, EachGroupFollowsItsOwnVolumeSlider) {
  const SampleId s = Load("SND_A", 1.0f);
  const struct {
    SoundGroup group;
    i32 effectsHalf, musicHalf;  // with that slider at 0.5, the other at 1
  } table[] = {{0, -1464, 0}, {1, -1464, 0}, {2, 0, -1464}};
  for (auto c : table) {
    SCOPED_TRACE(c.group);
    const SoundVoiceHandle h = SND_Play(s, true, -1.0f, 1.0f, 0.0f);
    ASSERT_NE(0u, h);
    // The group is set right after the play, and SND_Update is run before each read because slider
    // changes reach the buffer only in the update.
    SND_SetGroup(c.group, h);
    SND_SetEffectsVolume(0.5f);
    SND_SetMusicVolume(1.0f);
    Frames(1);
    EXPECT_EQ(c.effectsHalf, Volume(h));
    SND_SetEffectsVolume(1.0f);
    SND_SetMusicVolume(0.5f);
    Frames(1);
    EXPECT_EQ(c.musicHalf, Volume(h));
    SND_Stop(h);
    // The music slider is put back to 1 each pass, and the effects slider was already reset to 1
    // above, so the next group starts from both at full.
    SND_SetMusicVolume(1.0f);
  }
}

TEST_F(SoundBank, MuteAndFocusSilenceEveryVoiceAndComeBack) {
  const SampleId s = Load("SND_A", 1.0f);
  const SoundVoiceHandle h = SND_Play(s, true, -1.0f, 0.8f, 0.0f);
  EXPECT_EQ(-244, Volume(h));
  SND_SetMute(true);
  Frames(1);
  EXPECT_EQ(-10000, Volume(h));
  // Mute and lost focus lower only the buffer. The voice keeps its own 0.8, which is why -244
  // returns once the mute or focus ends.
  EXPECT_FLOAT_EQ(0.8f, SND_GetVoice(h)->ownVolume);
  SND_SetMute(false);
  Frames(1);
  EXPECT_EQ(-244, Volume(h));
  g_App.hasFocus = 0;
  Frames(1);
  EXPECT_EQ(-10000, Volume(h));
  g_App.hasFocus = 1;
  Frames(1);
  EXPECT_EQ(-244, Volume(h));
}

// "Config.txt"'s MUTE silences the game from start-up until a profile says otherwise.
TEST_F(SoundBank, ConfigMuteHoldsFromStartUp) {
  // The bank is torn down so that SND_Init runs again with the config flag set. The flag is
  // cleared at once after init, so the mute that remains must come from init.
  SND_Reset();
  SND_Destroy();
  g_Config.mute = 1;
  const bool started = SND_Init();
  g_Config.mute = 0;
  ASSERT_TRUE(started);
  EXPECT_TRUE(SND_IsMuted());
  const SoundVoiceHandle h = SND_Play(Load("SND_A", 1.0f), true, -1.0f, 1.0f, 0.0f);
  // The voice is silent at play time, before any update runs.
  EXPECT_EQ(-10000, Volume(h));
  SND_SetMute(false);  // a profile's own setting
  Frames(1);
  EXPECT_EQ(0, Volume(h));
}

TEST_F(SoundBank, MusicIsSilentWhileTheMp3PlayerPlays) {
  const SampleId s = Load("SND_A", 1.0f);
  const SoundVoiceHandle h = SND_Play(s, true, -1.0f, 1.0f, 0.0f);
  SND_SetGroup(2, h);
  MP3_State()->playing = 1;
  // Setting the MP3 flag directly does not reach the bank, so SND_MarkDirty is called before the
  // update applies the music silence, and again to lift it.
  SND_MarkDirty();
  Frames(1);
  EXPECT_EQ(-10000, Volume(h));
  MP3_State()->playing = 0;
  SND_MarkDirty();
  Frames(1);
  EXPECT_EQ(0, Volume(h));
}

TEST_F(SoundBank, PanAndRateMapping) {
  const SampleId s = Load("SND_A", 1.0f, 44100);
  const struct {
    f32 pan;
    i32 expected;
  } pans[] = {{-1.0f, -10000}, {0.0f, 0}, {0.5f, 5000}, {-0.25f, -2500}, {3.0f, 10000}};
  for (auto c : pans) {
    const SoundVoiceHandle h = SND_Play(s, false, -1.0f, 1.0f, c.pan);
    i32 pan = 1;
    DSB_GetPan(SND_GetVoice(h)->buffer, &pan);
    EXPECT_EQ(c.expected, pan) << c.pan;
    SND_Stop(h);
  }
  // Rate 22050 (or -1) is the sample's own rate.
  const struct {
    f32 rate;
    u32 hz;
  } rates[] = {{-1.0f, 44100}, {22050.0f, 44100}, {11025.0f, 22050}, {30000.0f, 60000}};
  for (auto c : rates) {
    const SoundVoiceHandle h = SND_Play(s, false, c.rate, 1.0f, 0.0f);
    u32 hz = 0;
    DSB_GetFrequency(SND_GetVoice(h)->buffer, &hz);
    EXPECT_EQ(c.hz, hz) << c.rate;
    SND_Stop(h);
  }
}

TEST(SampleHeader, IsCheckedAgainstItsBlock) {
  std::vector<u8> pcm(1000, 0);
  std::vector<u8> wav = fixtures::MakeWav(pcm, 44100, 2, 16);
  SampleHeader h{};
  ASSERT_TRUE(SND_ReadHeader(wav.data(), (u32)wav.size(), &h));
  EXPECT_EQ(2u, h.channels);
  EXPECT_EQ(44100u, h.rate);
  EXPECT_EQ(16u, h.bits);
  // 1000 data bytes give 992 because the bank leaves the last 8 out.
  EXPECT_EQ(992u, h.dataBytes);
  // A length past the end is cut to what is there.
  const u32 big = 5000;
  // Offset 40 holds the data length. A claimed 5000 is cut to the 1000 bytes actually present,
  // less 8.
  std::memcpy(&wav[40], &big, 4);
  ASSERT_TRUE(SND_ReadHeader(wav.data(), (u32)wav.size(), &h));
  EXPECT_EQ(992u, h.dataBytes);
  // A block cut to 44 + 500 bytes leaves 500 data bytes, so 492 are taken.
  ASSERT_TRUE(SND_ReadHeader(wav.data(), 44 + 500, &h));
  EXPECT_EQ(492u, h.dataBytes);
  // Refused: short block, no channels, no rate.
  EXPECT_FALSE(SND_ReadHeader(wav.data(), 43, &h));
  std::vector<u8> bad = wav;
  // Byte 22 is the channel count, so zeroing it gives 0 channels.
  bad[22] = 0;
  EXPECT_FALSE(SND_ReadHeader(bad.data(), (u32)bad.size(), &h));
  bad = wav;
  // 44100 is 0xAC44, so zeroing bytes 24 and 25 makes the rate 0.
  bad[24] = bad[25] = 0;
  EXPECT_FALSE(SND_ReadHeader(bad.data(), (u32)bad.size(), &h));
  // A length under 8 leaves nothing rather than wrapping round.
  const u32 tiny = 4;
  // A length of 4 minus the 8 left out would wrap an unsigned value, but the header yields 0
  // instead.
  std::memcpy(&wav[40], &tiny, 4);
  ASSERT_TRUE(SND_ReadHeader(wav.data(), (u32)wav.size(), &h));
  EXPECT_EQ(0u, h.dataBytes);
}

TEST_F(SoundBank, LoadFindAndCopies) {
  const SampleId a = Load("SND_A", 0.1f);
  // The first sample loaded gets SND_FIRST_SAMPLE. Loading the same name again returns the same
  // id, and the lookup is case-sensitive, so "snd_a" is not found.
  EXPECT_EQ(SND_FIRST_SAMPLE, a);
  EXPECT_EQ(a, Load("SND_A", 0.1f));  // loaded once
  EXPECT_EQ(a, SND_FindSample("SND_A"));
  EXPECT_EQ(0, SND_FindSample("snd_a"));
  // The copy count depends on the name: 1 for SND_TITLE and SND_VOICE2C, 5 for SND_CLICK and, by
  // the later checks, for names such as SND_V0.
  EXPECT_EQ(1, SND_GetCopies("SND_TITLE"));
  EXPECT_EQ(1, SND_GetCopies("SND_VOICE2C"));
  EXPECT_EQ(5, SND_GetCopies("SND_CLICK"));
  EXPECT_EQ(4410u, SND_GetSample(a)->size);  // 2205 frames of 2 bytes
  EXPECT_EQ(22050u, SND_GetSample(a)->rate);
}

TEST_F(SoundBank, FiftyVoicesAndFiveCopiesEach) {
  SampleId ids[11];
  for (int i = 0; i < 11; ++i) {
    const std::string name = "SND_V" + std::to_string(i);
    ids[i] = Load(name.c_str(), 1.0f);
  }
  std::vector<SoundVoiceHandle> handles;
  // Play i uses sample i / 5, so samples 0–9 each take 5 voices and fill all 50. A handle's top 8
  // bits are its voice index and its low 24 bits are never zero.
  for (int i = 0; i < 50; ++i) handles.push_back(SND_Play(ids[i / 5], true, -1.0f, 1.0f, 0.0f));
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ((u32)i, handles[i] >> 24);
    EXPECT_NE(0u, handles[i] & 0xFFFFFF);
  }
  EXPECT_EQ(0u, SND_Play(ids[10], false, -1.0f, 1.0f, 0.0f));  // no free voice
  // Id 0 and an id past the loaded samples are refused with handle 0.
  EXPECT_EQ(0u, SND_Play(0, false, -1.0f, 1.0f, 0.0f));
  EXPECT_EQ(0u, SND_Play(200, false, -1.0f, 1.0f, 0.0f));
  // A sixth play of a sample restarts one of its five playing copies, and the voice
  // that had that copy ends rather than acting on the new one.
  SND_Stop(handles[49]);
  // Reseeding to 77 before both the draw and the play means an unchanged draw afterwards proves
  // the play took no value from the game's generator.
  RAND_Seed(77);
  const i32 before = RAND_Draw();
  RAND_Seed(77);
  const SoundVoiceHandle sixth = SND_Play(ids[0], true, -1.0f, 1.0f, 0.0f);
  ASSERT_NE(0u, sixth);
  // The game's sequence is left alone: the copy's choice hangs on the device's clock.
  EXPECT_EQ(before, RAND_Draw());
  int ended = 0, sharing = 0;
  for (int i = 0; i < 5; ++i) {
    SoundVoice* v = SND_GetVoice(handles[i]);
    ended += v == nullptr;
    if (v) sharing += v->buffer == SND_GetVoice(sixth)->buffer;
  }
  // Exactly one of the first five voices of ids[0] has ended, and no voice still alive shares the
  // buffer the sixth play took over.
  EXPECT_EQ(1, ended);
  EXPECT_EQ(0, sharing);
  for (int i = 5; i < 49; ++i) EXPECT_NE(nullptr, SND_GetVoice(handles[i])) << i;  // other samples untouched
}

TEST_F(SoundBank, EndedVoicesLeaveStaleHandlesThatDoNothing) {
  const SampleId s = Load("SND_A", 0.05f);
  u32 bound = 0;
  SND_Play(s, false, -1.0f, 1.0f, 0.0f);
  SND_BindHandle(&bound);
  const SoundVoiceHandle first = bound;
  ASSERT_NE(0u, first);
  Render(0.2f);
  // The 0.05 s one-shot ended during the 0.2 s render, so this update frees its voice and zeroes
  // the bound variable.
  Frames(1);  // the one-shot has finished: its voice is freed
  EXPECT_EQ(0u, bound);
  EXPECT_EQ(nullptr, SND_GetVoice(first));

  // A new voice on the same slot is not touched through the old handle, nor through
  // the cleared variable.
  const SoundVoiceHandle next = SND_Play(s, true, -1.0f, 0.5f, 0.0f);
  // The new voice reuses the same slot, so the top bits match, while the low bits differ, which
  // keeps the old handle from reaching it.
  ASSERT_EQ(first >> 24, next >> 24);
  ASSERT_NE(first, next);
  // This update ends the frame of the new play, so the zeroed bound variable can no longer mean
  // "latest play of this frame" and reach the new voice.
  Frames(1);
  SND_SetVolume(1.0f, first);
  SND_FadeTo(0.0f, 1.0f, first);
  SND_Stop(first);
  SND_SetVolume(1.0f, bound);
  SND_FadeTo(0.0f, 1.0f, bound);
  SND_Stop(bound);
  SoundVoice* v = SND_GetVoice(next);
  ASSERT_NE(nullptr, v);
  EXPECT_FLOAT_EQ(0.5f, v->ownVolume);
  EXPECT_EQ(0.0f, v->fadeTime);

  // Binding after a failed play does nothing.
  u32 other = 77;
  EXPECT_EQ(0u, SND_Play(0, false, -1.0f, 1.0f, 0.0f));
  // After a failed play there is nothing to bind, so the variable keeps 77.
  SND_BindHandle(&other);
  EXPECT_EQ(77u, other);
}

TEST_F(SoundBank, HandleZeroIsTheLatestPlayOfThisFrame) {
  const SampleId s = Load("SND_A", 1.0f);
  const SoundVoiceHandle h = SND_Play(s, true, -1.0f, 1.0f, 0.0f);
  // Handle 0 reaches the voice just played, as long as no update has run since.
  SND_SetGroup(1, 0);
  SND_SetVolume(0.5f, 0);
  EXPECT_EQ(1u, SND_GetVoice(h)->group);
  EXPECT_FLOAT_EQ(0.5f, SND_GetVoice(h)->ownVolume);
  Frames(1);
  // After an update, handle 0 refers to nothing, so the voice keeps 0.5.
  SND_SetVolume(0.2f, 0);
  EXPECT_FLOAT_EQ(0.5f, SND_GetVoice(h)->ownVolume);
}

TEST_F(SoundBank, FadesRunOnTheFrameClock) {
  const SampleId s = Load("SND_A", 1.0f);
  u32 bound = 0;
  SND_Play(s, true, -1.0f, 1.0f, 0.0f);
  SND_BindHandle(&bound);
  const SoundVoiceHandle h = bound;
  // 5 frames of 0.1 s take the level from 1 to 0.5.
  SND_FadeTo(0.0f, 1.0f, h);  // the whole range in 1 s, 0.1 s a frame
  Frames(5);
  ASSERT_NE(nullptr, SND_GetVoice(h));
  EXPECT_NEAR(0.5f, SND_GetVoice(h)->fadeLevel, 1e-4f);
  g_Time.timeScale = 0.0f;  // paused game: fades go on
  // The next 5 frames reach 0 even with the time scale at 0, and reaching 0 frees the voice and
  // zeroes the bound variable.
  Frames(5);
  EXPECT_EQ(nullptr, SND_GetVoice(h));
  EXPECT_EQ(0u, bound);

  const SoundVoiceHandle up = SND_Play(s, true, -1.0f, 1.0f, 0.0f);
  SND_SetFadeLevel(0.25f, up);
  SND_FadeTo(0.75f, 2.0f, up);
  Frames(4);
  // The time is for the whole 0–1 range, not for the distance to go: 2 s gives 0.5 per second, so
  // 0.25 + 0.5 × 0.4 = 0.45.
  EXPECT_NEAR(0.45f, SND_GetVoice(up)->fadeLevel, 1e-4f);
  Frames(10);
  // 1.4 s in all would pass 0.75, so the level stops at the target and the fade time is cleared.
  EXPECT_FLOAT_EQ(0.75f, SND_GetVoice(up)->fadeLevel);
  EXPECT_EQ(0.0f, SND_GetVoice(up)->fadeTime);
  SND_FadeTo(1.0f, 0.0f, up);
  // A fade time of 0 is stored as 0.001.
  EXPECT_FLOAT_EQ(0.001f, SND_GetVoice(up)->fadeTime);
}

TEST_F(SoundBank, LoopChannelsRiseWhileOnAndFallAfter) {
  const SampleId s = Load("SND_SLIDING", 1.0f);
  const i32 slide = SND_AddLoop(s, 0.5f, 1.0f, 0.9f, true);
  const i32 held = SND_AddLoop(s, 0.0f, 0.0f, 0.8f, false);
  EXPECT_EQ(0, slide);
  EXPECT_EQ(1, held);
  SND_SetLoopOn(slide, true);
  SND_SetLoopOn(held, true);
  SND_SetLoopOn(-1, true);
  Frames(1);
  // Times of 0.5 and 1.0 move the level by the whole range over each: up 0.2 in one 0.1 s frame,
  // then down 0.1 per frame. The channel with zero times jumps straight to its 0.8 and stays there
  // after.
  EXPECT_NEAR(0.2f, SND_GetLoop(slide)->level, 1e-5f);
  EXPECT_FLOAT_EQ(0.8f, SND_GetLoop(held)->level);
  // The voice's own volume follows the channel's level.
  EXPECT_NEAR(0.2f, SND_GetVoice(SND_GetLoop(slide)->voice)->ownVolume, 1e-5f);
  Frames(1);  // switched on for one frame only: falls over its fade-out time
  EXPECT_NEAR(0.1f, SND_GetLoop(slide)->level, 1e-5f);
  EXPECT_FLOAT_EQ(0.8f, SND_GetLoop(held)->level);
  Frames(3);
  EXPECT_EQ(0.0f, SND_GetLoop(slide)->level);
  EXPECT_NE(nullptr, SND_GetVoice(SND_GetLoop(slide)->voice));  // still looping, silent
  // The remaining slots up to SND_MAX_LOOPS are filled in order, and one more is refused with -1.
  for (int i = 2; i < SND_MAX_LOOPS; ++i) EXPECT_EQ(i, SND_AddLoop(s, 1, 1, 1, true));
  EXPECT_EQ(-1, SND_AddLoop(s, 1, 1, 1, true));
  // A channel whose sample did not start controls no voice.
  SND_Reset();
  // Sample 0 does not start, so switching this channel on must leave the other voice's 0.3
  // untouched.
  const i32 dead = SND_AddLoop(0, 0.0f, 0.0f, 1.0f, false);
  const SoundVoiceHandle other = SND_Play(s, true, -1.0f, 0.3f, 0.0f);
  SND_SetLoopOn(dead, true);
  Frames(1);
  EXPECT_FLOAT_EQ(0.3f, SND_GetVoice(other)->ownVolume);
}

TEST_F(SoundBank, ResetStopsEffectsButNotOtherGroups) {
  const SampleId s = Load("SND_A", 1.0f);
  const SoundVoiceHandle fx = SND_Play(s, true, -1.0f, 1.0f, 0.0f);
  const SoundVoiceHandle ui = SND_Play(s, true, -1.0f, 1.0f, 0.0f);
  SND_SetGroup(1, ui);
  SND_AddLoop(s, 1, 1, 1, true);
  // SND_Reset stops the group-0 voice and clears the loop channels but keeps the group-1 voice,
  // which only SND_StopAll ends.
  SND_Reset();
  EXPECT_EQ(nullptr, SND_GetVoice(fx));
  EXPECT_NE(nullptr, SND_GetVoice(ui));
  EXPECT_EQ(nullptr, SND_GetLoop(0));
  SND_StopAll(false);
  EXPECT_EQ(nullptr, SND_GetVoice(ui));
}

TEST_F(SoundBank, LostDeviceTurnsSoundOffCleanly) {
  const SampleId s = Load("SND_A", 1.0f);
  u32 bound = 0;
  SND_Play(s, true, -1.0f, 1.0f, 0.0f);
  SND_BindHandle(&bound);
  DS_SimulateDisconnect(DS_CurrentDevice());
  // The update notices the lost device. Sound goes off, bound handles are zeroed, plays return 0,
  // samples are no longer found, and music cannot start a track.
  Frames(1);
  EXPECT_TRUE(SND_IsSoundOff());
  EXPECT_EQ(0u, bound);
  EXPECT_EQ(0u, SND_Play(s, false, -1.0f, 1.0f, 0.0f));
  EXPECT_EQ(0, SND_FindSample("SND_A"));
  MUSIC_Play("MUS_MAINMENU", true);
  Frames(3);
  EXPECT_EQ(nullptr, MUSIC_State()->track);
}

TEST(SoundOff, NoDeviceMeansEveryCallReturnsAtOnce) {
  DS_SetLoopback(DS_NO_DEVICE);
  EXPECT_FALSE(SND_Init());
  // Setting the loopback back to 0 after the failed init does not bring sound back.
  DS_SetLoopback(0);
  EXPECT_TRUE(SND_IsSoundOff());
  std::vector<u8> wav = fixtures::MakeWav(std::vector<u8>(100, 0), 22050, 1, 16);
  EXPECT_EQ(0, SND_Load("SND_A", wav.data(), (u32)wav.size()));
  EXPECT_EQ(0u, SND_Play(3, false, -1.0f, 1.0f, 0.0f));
  // With sound off, SND_TITLE reports 5 copies, where the bank with a device gives it 1.
  EXPECT_EQ(5, SND_GetCopies("SND_TITLE"));
  EXPECT_EQ(-1, SND_AddLoop(3, 1, 1, 1, true));
  // With no device, a track request leaves no current track even after an update.
  MUSIC_Play("MUS_MAINMENU", true);
  SND_Update();
  EXPECT_EQ(nullptr, MUSIC_State()->track);
  SND_Reset();
  SND_Destroy();
}

}  // namespace
