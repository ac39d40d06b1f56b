// The music track sequencer on the loopback device and a fake clock.
#include "audio/sound_fixture.h"

namespace {

struct Music : SoundBank {
  void SetUp() override {
    SoundBank::SetUp();
    title = Load("SND_TITLE", 2.0f);
    game2 = Load("SND_GAME2", 2.0f);
    complete = Load("SND_COMPLETE", 0.5f);
    ASSERT_NE(0, title);
    ASSERT_NE(0, complete);
  }
  SoundVoice* Voice() { return SND_GetVoice(MUSIC_State()->voice); }
  SampleId title = 0, game2 = 0, complete = 0;
};

TEST_F(Music, TrackStartsLoopingInTheMusicGroup) {
  MUSIC_Play("MUS_MAINMENU", true);
  EXPECT_EQ(nullptr, Voice());  // starts at the next update
  Frames(1);
  SoundVoice* v = Voice();
  ASSERT_NE(nullptr, v);
  EXPECT_EQ(SND_GetSample(title), v->sample);
  EXPECT_EQ(2u, v->group);
  EXPECT_FLOAT_EQ(0.9f, v->ownVolume);
  u32 status = 0;
  DSB_GetStatus(v->buffer, &status);
  EXPECT_EQ(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING, status);
  // Past the end of the sample the same sample goes on looping on the same voice.
  const SoundVoiceHandle h = MUSIC_State()->voice;
  for (int i = 0; i < 30; ++i) {
    Render(0.1f);
    Frames(1);
  }
  EXPECT_EQ(h, MUSIC_State()->voice);
  EXPECT_NE(nullptr, Voice());
}

TEST_F(Music, SameOrUnknownTrackChangesNothing) {
  MUSIC_Play("MUS_MAINMENU", true);
  Frames(1);
  const SoundVoiceHandle h = MUSIC_State()->voice;
  MUSIC_Play("MUS_MAINMENU", true);
  MUSIC_Play("MUS_NOSUCH", true);
  MUSIC_Play("mus_level01", true);
  Frames(1);
  EXPECT_EQ(h, MUSIC_State()->voice);
  ASSERT_NE(nullptr, Voice());
  EXPECT_EQ(0.0f, Voice()->fadeTime);
  EXPECT_FLOAT_EQ(1.0f, Voice()->fadeLevel);
}

TEST_F(Music, SwitchFadesTheOldTrackAndStartsTheNewHalfASecondLater) {
  MUSIC_Play("MUS_MAINMENU", true);
  Frames(1);
  const SoundVoiceHandle old = MUSIC_State()->voice;
  MUSIC_Play("MUS_LEVEL01", true);
  EXPECT_EQ(0u, MUSIC_State()->voice);
  EXPECT_FLOAT_EQ(0.5f, MUSIC_State()->wait);
  Frames(4);  // 0.4 s: the old voice fades, nothing new yet
  ASSERT_NE(nullptr, SND_GetVoice(old));
  EXPECT_NEAR(0.2f, SND_GetVoice(old)->fadeLevel, 1e-4f);
  EXPECT_EQ(0u, MUSIC_State()->voice);
  for (int i = 0; i < 3 && !Voice(); ++i) Frames(1);
  EXPECT_EQ(nullptr, SND_GetVoice(old));
  ASSERT_NE(nullptr, Voice());
  EXPECT_EQ(SND_GetSample(game2), Voice()->sample);
  EXPECT_FLOAT_EQ(0.85f, Voice()->ownVolume);
  // Without fade the old voice stops at once.
  MUSIC_Play("MUS_MAINMENU", false);
  EXPECT_EQ(0.0f, MUSIC_State()->wait);
  Frames(1);
  ASSERT_NE(nullptr, Voice());
  EXPECT_EQ(SND_GetSample(title), Voice()->sample);
}

TEST_F(Music, CompleteGoesOnToTheMainMenuByItself) {
  MUSIC_Play("MUS_COMPLETE", true);
  Frames(1);
  ASSERT_NE(nullptr, Voice());
  EXPECT_EQ(SND_GetSample(complete), Voice()->sample);
  // 0.5 s at 22050 Hz is 22050 bytes; the switch comes in the last 5000.
  for (int i = 0; i < 10 && MUSIC_State()->track && std::string(MUSIC_State()->track->name) == "MUS_COMPLETE"; ++i) {
    Render(0.1f);
    Frames(1);
  }
  ASSERT_NE(nullptr, MUSIC_State()->track);
  EXPECT_STREQ("MUS_MAINMENU", MUSIC_State()->track->name);
  Frames(2);
  ASSERT_NE(nullptr, Voice());
  EXPECT_EQ(SND_GetSample(title), Voice()->sample);
}

TEST_F(Music, NullNameFadesOutAndStopStopsAtOnce) {
  MUSIC_Play("MUS_MAINMENU", true);
  Frames(1);
  const SoundVoiceHandle h = MUSIC_State()->voice;
  MUSIC_Play(nullptr, true);
  EXPECT_EQ(nullptr, MUSIC_State()->track);
  Frames(6);
  EXPECT_EQ(nullptr, SND_GetVoice(h));
  MUSIC_Play("MUS_LEVEL01", true);
  Frames(1);
  const SoundVoiceHandle story = MUSIC_State()->voice;
  ASSERT_NE(0u, story);
  MUSIC_Stop();
  EXPECT_EQ(nullptr, SND_GetVoice(story));
  EXPECT_EQ(nullptr, MUSIC_State()->track);
}

TEST_F(Music, QuietWhileTheMp3PlayerPlaysAndBackWhenItStops) {
  Mp3PlayerState* mp3 = MP3_State();
  mp3->started = 1;  // no folder to play
  mp3->playing = 1;
  MUSIC_Play("MUS_MAINMENU", true);
  Frames(1);
  ASSERT_NE(nullptr, Voice());
  EXPECT_EQ(0.0f, Voice()->ownVolume);
  EXPECT_EQ(-10000, Volume(MUSIC_State()->voice));
  // The player finds nothing to play and switches off: the music comes back.
  MP3_Restart();
  EXPECT_FALSE(MP3_IsPlaying());
  Frames(1);
  EXPECT_FLOAT_EQ(0.9f, Voice()->ownVolume);
  EXPECT_NE(-10000, Volume(MUSIC_State()->voice));
}

}  // namespace
