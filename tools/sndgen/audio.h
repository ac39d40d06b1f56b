// Sample buffers for the sound generator: float samples, WAV in, Ogg Vorbis out, and the
// mastering steps (loudness, peak ceiling, seamless loops).
#pragma once
#include <string>
#include <vector>

struct Audio {
  int rate = 22050;
  int channels = 1;
  std::vector<float> s;  // interleaved, -1..1
  size_t Frames() const { return channels ? s.size() / channels : 0; }
};

// 16-bit PCM RIFF/WAVE, any chunk order. False on anything else.
bool ReadWav(const std::string& path, Audio* out);
// Ogg Vorbis at the given quality (-0.1..1).
bool WriteOgg(const std::string& path, const Audio& a, float quality);
// Writes Ogg Vorbis whose decoded peaks stay under the ceiling (dBFS).
bool WriteOggUnder(const std::string& path, Audio a, float quality, float ceilingDb);

// Loudness of the loudest 400 ms stretch (RMS over the channels), in dBFS.
float LoudestBlockDb(const Audio& a);
float PeakDb(const Audio& a);
// Scales to the target loudness, but never so far that a peak passes the ceiling.
void Normalise(Audio* a, float targetDb, float ceilingDb);
// Makes the first `frames` frames of a (whose length is loop + overhang) a seamless loop
// of `loop` frames: the overhang is mixed into the head and cut off.
void FoldLoop(Audio* a, size_t loop, bool crossfade);
// Short fades at both ends so that a one-shot sound starts and stops without a click.
void EdgeFades(Audio* a, float inSeconds, float outSeconds);
// Resamples to another rate (linear; the inputs here are smooth enough for it).
void Resample(Audio* a, int rate);
