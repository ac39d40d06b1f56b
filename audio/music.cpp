/*
 * Sequences the game's music. MUSIC_Play picks a row of kTracks and marks its first entry pending.
 * MUSIC_Update, run from the sound update each frame, starts the next entry once the music voice
 * has ended. It also chains a looping sample near its end and follows the control codes in the
 * track's sequence. One music voice at a time is kept in s_music, and the wait timer lets a
 * fade-out finish before anything new starts.
 */
#include "audio/music.h"

#include <cstring>

#include "audio/dsutil.h"
#include "audio/mp3.h"
#include "core/timing.h"

namespace {

// A null name ends the table. In MUS_COMPLETE, the sequence {0, MUS_SWITCH, 1} plays SND_COMPLETE,
// then reads entry 1 as the name of the track to switch to, which is "MUS_MAINMENU".
const MusicTrack kTracks[] = {
    {"MUS_MAINMENU", 0.0f, 0.9f, 0.0f, {"SND_TITLE"}, {0, MUS_BACK_TO_START}},
    {"MUS_LEVEL01", 0.0f, 0.85f, 0.0f, {"SND_GAME2"}, {0, MUS_BACK_TO_START}},
    {"MUS_LEVEL02", 0.0f, 0.85f, 0.0f, {"SND_GAME1"}, {0, MUS_BACK_TO_START}},
    {"MUS_LEVEL03", 0.0f, 0.85f, 0.0f, {"SND_GAME3"}, {0, MUS_BACK_TO_START}},
    {"MUS_COMPLETE", 0.0f, 0.9f, 0.0f, {"SND_COMPLETE", "MUS_MAINMENU"}, {0, MUS_SWITCH, 1}},
    {"MUS_STORY", 0.0f, 0.8f, 0.0f, {"SND_GAME1"}, {0, MUS_BACK_TO_START}},
    {nullptr, 0.0f, 0.0f, 0.0f, {}, {}},
};

constexpr i32 kSequenceLength = 50;
constexpr i32 kSampleCount = 10;

MusicState s_music;

const char* SampleName(const MusicTrack* t, i32 entry) {
  return entry >= 0 && entry < kSampleCount ? t->samples[entry] : nullptr;
}

// Any position outside the sequence reads as MUS_END.
i32 EntryAt(i32 position) {
  return position >= 0 && position < kSequenceLength ? s_music.track->sequence[position] : MUS_END;
}

// Starts the sample of the entry at the position in group 2.
void StartEntry(i32 entry, bool first) {
  const MusicTrack* t = s_music.track;
  const SampleId sample = SND_FindSample(SampleName(t, entry));
  // The sample loops only when the track's crossfade is 0, it starts at volume 0, and the rate −1
  // selects SND_Play's default rate.
  s_music.voice = SND_Play(sample, t->crossfade == 0.0f, -1.0f, 0.0f, 0.0f);
  if (s_music.voice) {
    SND_SetGroup(2, s_music.voice);
    // The first entry of a track that has a fade-in starts from silence and rises over fadeIn
    // seconds.
    if (first && t->fadeIn != 0.0f) {
      SND_SetFadeLevel(0.0f, s_music.voice);
      SND_FadeTo(1.0f, t->fadeIn, s_music.voice);
      SND_SetVolume(t->volume, s_music.voice);
    } else if (!MP3_IsPlaying()) {
      SND_SetVolume(t->volume, s_music.voice);
    }
  }
  // The position advances even when the voice could not start.
  MUSIC_NextEntry();
}

}  // namespace

const MusicState* MUSIC_State() { return &s_music; }

void MUSIC_RestoreVolume() {
  if (SND_IsSoundOff() || !s_music.track || !s_music.voice || MP3_IsPlaying()) return;
  SND_SetVolume(s_music.track->volume, s_music.voice);
}

void MUSIC_Reset() { s_music = MusicState{}; }

void MUSIC_Play(const char* name, bool fade) {
  if (SND_IsSoundOff()) return;
  // The first music request also starts the MP3 player, once.
  MP3_StartOnce();
  if (!name) {
    if (s_music.voice) SND_FadeTo(0.0f, 0.5f, s_music.voice);
    s_music.track = nullptr;
    s_music.voice = 0;
    return;
  }
  const MusicTrack* row = nullptr;
  for (const MusicTrack* t = kTracks; t->name; ++t)
    if (std::strcmp(t->name, name) == 0) row = t;
  // Asking for the track that is already selected does not restart it.
  if (!row || row == s_music.track) return;
  s_music.wait = 0.0f;
  if (SND_GetVoice(s_music.voice) && s_music.voice) {
    if (fade) {
      SND_FadeTo(0.0f, 0.5f, s_music.voice);
      // The wait keeps MUSIC_Update from starting the new track before the half-second fade-out
      // ends.
      s_music.wait = 0.5f;
    } else {
      SND_Stop(s_music.voice);
    }
  }
  s_music.track = row;
  s_music.position = 0;
  s_music.voice = 0;
  s_music.startPending = 1;
}

void MUSIC_Stop() {
  if (SND_IsSoundOff()) return;
  if (s_music.voice) SND_Stop(s_music.voice);
  s_music.voice = 0;
  s_music.track = nullptr;
}

// MUS_HOLD puts the position back, so the entry before it plays again: with {0, MUS_HOLD}, sample
// 0 repeats. MUS_BACK_TO_START jumps to position 0, and MUS_END drops the track.
void MUSIC_NextEntry() {
  if (!s_music.track) return;
  const i32 old = s_music.position;
  s_music.position += 1;
  const i32 entry = EntryAt(s_music.position);
  if (entry == MUS_HOLD) s_music.position = old;
  else if (entry == MUS_END) s_music.track = nullptr;
  else if (entry == MUS_BACK_TO_START) s_music.position = 0;
}

void MUSIC_Update() {
  if (SND_IsSoundOff()) return;
  if (s_music.wait > 0.0f) {
    s_music.wait -= g_Time.frameSeconds;
    return;
  }
  if (s_music.voice) {
    SoundVoice* v = SND_GetVoice(s_music.voice);
    u32 status = 0;
    if (v) DSB_GetStatus(v->buffer, &status);
    if (!v || !(status & DSBSTATUS_PLAYING)) {
      s_music.voice = 0;
    } else if (status & DSBSTATUS_LOOPING) {
      u32 cursor = 0;
      DSB_GetCurrentPosition(v->buffer, &cursor, nullptr);
      // The chaining decision is taken once the play cursor is within 5000 bytes of the end of the
      // sample.
      if ((i64)cursor > (i64)v->sample->size - 5000) {
        const MusicTrack* t = s_music.track;
        const i32 entry = t ? EntryAt(s_music.position) : MUS_END;
        const char* next = t ? SampleName(t, entry) : nullptr;
        if (!t) {
          SND_Stop(s_music.voice);
          s_music.voice = 0;
        } else if (next && std::strcmp(next, v->sample->name) == 0) {
          s_music.wait = 2.0f * t->crossfade;
          MUSIC_NextEntry();
        } else {
          // When the next entry is a different sample, the current voice fades out and the cleared
          // voice lets the next one start.
          SND_FadeTo(0.0f, t->crossfade, s_music.voice);
          s_music.voice = 0;
        }
      }
    }
  }
  if (!s_music.track || s_music.voice) return;
  if (s_music.startPending) {
    s_music.startPending = 0;
    StartEntry(EntryAt(s_music.position), true);
    return;
  }
  const i32 entry = EntryAt(s_music.position);
  if (entry == MUS_SWITCH) {
    // After a switch code, the entry that follows is read as a track name, not as a sample.
    const char* name = SampleName(s_music.track, EntryAt(s_music.position + 1));
    MUSIC_Stop();
    MUSIC_Play(name, true);
    MUSIC_NextEntry();
    return;
  }
  StartEntry(entry, false);
}
