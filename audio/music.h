// The music track sequencer: named tracks, each a playlist of samples with codes that
// loop it, end it, hold it or switch to another track. One music voice in group 2.
#pragma once
#include "audio/sound.h"
#include "core/types.h"

constexpr i32 MUS_BACK_TO_START = -1;
constexpr i32 MUS_END = -2;
constexpr i32 MUS_HOLD = -3;
constexpr i32 MUS_SWITCH = -4;

struct MusicTrack {
  const char* name;
  f32 fadeIn;
  f32 volume;
  f32 crossfade;  // 0: every sample loops
  const char* samples[10];
  i32 sequence[50];
};

struct MusicState {
  const MusicTrack* track;
  i32 position;
  f32 wait;
  SoundVoiceHandle voice;
  u8 startPending;
};

void MUSIC_Reset();
void MUSIC_Play(const char* name, bool fade);
void MUSIC_Stop();
void MUSIC_NextEntry();
void MUSIC_Update();
// Gives the music voice its track's volume again (after the MP3 player stops).
void MUSIC_RestoreVolume();
const MusicState* MUSIC_State();
