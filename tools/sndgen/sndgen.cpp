// sndgen: the game's sound effects, synthesised here, and the mastering of rendered
// music and speech. Everything leaves as Ogg Vorbis at one common loudness with its
// peaks below the ceiling.
//
//   sndgen fx <NAME> <out.ogg>        one effect of the table below (22050 Hz mono)
//   sndgen master <in.wav> <out.ogg> [--rate HZ] [--mono] [--loop SECONDS] [--fade SECONDS]
//       --loop: the input runs past the loop point; what rings on is folded into the head
//       --fade: fades the last seconds out (one-shot pieces)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "audio.h"

namespace {

// Normalise lifts or lowers each sound until its loudest 400 ms block reaches this level, unless
// kCeilingDb stops it first.
constexpr float kTargetDb = -16.0f;   // loudest 400 ms of every sound
constexpr float kCeilingDb = -2.0f;         // before encoding
constexpr float kDecodedCeilingDb = -1.1f;  // after decoding: under -1 dBFS
constexpr int kRate = 22050;
constexpr float kPi = 3.14159265f;

// Linear congruential generator with a fixed seed. Make creates a fresh one for each effect, so
// every run renders identical samples.
struct Rng {
  uint32_t s = 12345;
  float Next() {  // -1..1
    s = s * 1664525u + 1013904223u;
    // Bits 8..23 give 0..65535. Dividing by 32768 and subtracting 1 maps 0 to -1, 32768 to 0 and
    // 65535 to just under 1.
    return (float)((s >> 8) & 0xFFFF) / 32768.0f - 1.0f;
  }
};

// A one-pole low-pass filter.
struct LowPass {
  float y = 0;
  float Step(float x, float cutoff) {
    // The coefficient is recomputed on every sample because callers sweep the cutoff. For 900 Hz:
    // 1 - exp(-2π·900/22050) ≈ 0.226 of the gap is closed per sample.
    const float a = 1.0f - std::exp(-2.0f * kPi * cutoff / kRate);
    y += a * (x - y);
    return y;
  }
};

// A state-variable band-pass filter.
struct BandPass {
  float low = 0, band = 0;
  float Step(float x, float freq, float q) {
    // The frequency is capped at a fifth of the rate (4410 Hz), so f never exceeds 2·sin(0.2π) ≈
    // 1.18. low must be updated from the previous band before high is formed.
    const float f = 2.0f * std::sin(kPi * std::min(freq, kRate * 0.2f) / kRate);
    low += f * band;
    const float high = x - low - band / q;
    band += f * high;
    return band;
  }
};

// A linear rise over attack, then exponential decay with time constant decay. Both pieces equal 1
// at t = attack. Negative t yields 0, which lets callers delay a voice by passing t - offset.
float Env(float t, float attack, float decay) {
  if (t < 0) return 0;
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / decay);
}

// A bell-like tone: a sine with a decaying inharmonic partial.
float Bell(float t, float f, float decay) {
  if (t < 0) return 0;
  const float e = Env(t, 0.002f, decay);
  // The partials at 2.76 and 5.4 times f fade with 0.3 and 0.15 of the main decay, so the tone
  // ends almost pure.
  return e * (std::sin(2 * kPi * f * t) * 0.7f + std::sin(2 * kPi * f * 2.76f * t) * 0.2f * std::exp(-t / (decay * 0.3f)) +
              std::sin(2 * kPi * f * 5.4f * t) * 0.1f * std::exp(-t / (decay * 0.15f)));
}

// Samples are generated strictly in order from t = 0, which the static filter states in the effect
// lambdas rely on. The length truncates: 0.09 s gives 1984 frames, not 1984.5.
Audio Make(float seconds, const std::function<float(float t, Rng& rng)>& f) {
  Audio a;
  a.rate = kRate;
  a.channels = 1;
  a.s.resize((size_t)(seconds * kRate));
  Rng rng;
  for (size_t i = 0; i < a.s.size(); ++i) a.s[i] = f((float)i / kRate, rng);
  return a;
}

struct Effect {
  const char* name;
  float seconds;
  // For 1.25 s with a 1.0 s loop, Fx folds 22050 frames and the remaining 5512 of the 27562 frames
  // are the overhang.
  float loop;  // 0: a one-shot; else the loop length (seconds < loop + overhang)
  std::function<float(float, Rng&)> f;
};

Effect kEffects[] = {
    {"SND_UIHOVER", 0.09f, 0, [](float t, Rng&) {
       // The sweep runs upward from 1500 to 2400 Hz over the sound's 0.09 s.
       const float f = 1500 + 900 * t / 0.09f;
       return std::sin(2 * kPi * f * t) * Env(t, 0.004f, 0.025f) * 0.8f;
     }},
    {"SND_UISELECT", 0.45f, 0, [](float t, Rng&) { return Bell(t, 1046.5f, 0.12f) * 0.6f + Bell(t - 0.06f, 1568.0f, 0.16f) * 0.6f; }},
    {"SND_SLIDING", 1.25f, 1.0f, [](float t, Rng& r) {
       // Static, so filter memory carries from one sample to the next. One process renders only
       // one effect, so nothing leaks between effects.
       static LowPass lp, lp2;
       // The rumble's cutoff wanders between 120 and 240 Hz three times a second.
       const float rumble = lp.Step(r.Next(), 180 + 60 * std::sin(2 * kPi * 3 * t));
       const float grit = lp2.Step(r.Next(), 1400) * (0.5f + 0.5f * std::sin(2 * kPi * 7 * t));
       return rumble * 2.2f + grit * 0.35f;
     }},
    {"SND_MOVEPLASMA", 1.25f, 1.0f, [](float t, Rng& r) {
       // Whole periods in one second (110 Hz, 4 Hz wobble), so the hum itself loops.
       float hum = 0;
       for (int h = 1; h <= 6; ++h) hum += std::sin(2 * kPi * 110 * h * t + h) / h;
       const float wob = 0.7f + 0.3f * std::sin(2 * kPi * 4 * t);
       static BandPass bp;
       // Next is uniform over -1..1, so about 5% of samples pass 0.9 at full level and the rest at
       // 0.3.
       const float fizz = bp.Step(r.Next(), 3000, 2.0f) * (r.Next() > 0.9f ? 1.0f : 0.3f);
       return hum * 0.3f * wob + fizz * 0.25f;
     }},
    {"SND_BUMP", 0.3f, 0, [](float t, Rng& r) {
       static LowPass lp;
       // The pitch drops from 120 Hz towards 50 Hz with a 30 ms time constant; a short burst of
       // low-passed noise gives the impact.
       const float f = 50 + 70 * std::exp(-t / 0.03f);
       return std::sin(2 * kPi * f * t) * Env(t, 0.002f, 0.08f) + lp.Step(r.Next(), 900) * Env(t, 0.001f, 0.015f) * 1.5f;
     }},
    {"SND_LOCKED", 0.35f, 0, [](float t, Rng&) {
       auto clank = [](float t) {
         if (t < 0) return 0.0f;
         // A 620 Hz carrier is phase-modulated by 1710 Hz at index 2 for a metallic spectrum. The
         // second hit comes 90 ms later at lower level.
         return (std::sin(2 * kPi * 620 * t + 2.0f * std::sin(2 * kPi * 1710 * t)) * Env(t, 0.001f, 0.05f));
       };
       return clank(t) * 0.7f + clank(t - 0.09f) * 0.5f;
     }},
    {"SND_NUMBERCOUNT", 0.08f, 0, [](float t, Rng&) {
       // The product of the two sines equals half the difference of cosines at 950 and 2850 Hz.
       return std::sin(2 * kPi * 1900 * t) * std::sin(2 * kPi * 950 * t) * Env(t, 0.001f, 0.012f);
     }},
    {"SND_NUMBERLOCK", 0.6f, 0, [](float t, Rng&) { return Bell(t, 1318.5f, 0.2f) * 0.7f + Bell(t, 659.3f, 0.25f) * 0.4f; }},
    {"SND_RUNEADD", 0.7f, 0, [](float t, Rng& r) {
       const float notes[] = {523.3f, 659.3f, 784.0f, 1046.5f};
       float s = 0;
       // Four bells enter 70 ms apart, rising in pitch; a faint noise swell sits under them.
       for (int i = 0; i < 4; ++i) s += Bell(t - i * 0.07f, notes[i], 0.18f) * 0.4f;
       return s + r.Next() * 0.06f * Env(t, 0.2f, 0.15f);
     }},
    {"SND_RUNEREMOVE", 0.7f, 0, [](float t, Rng&) {
       const float notes[] = {1046.5f, 784.0f, 659.3f, 523.3f};
       float s = 0;
       // The same four notes in falling order, slightly shorter and without the noise.
       for (int i = 0; i < 4; ++i) s += Bell(t - i * 0.07f, notes[i], 0.16f) * 0.4f;
       return s;
     }},
    {"SND_RUNECOLOR", 0.9f, 0, [](float t, Rng&) {
       // A 6 Hz vibrato of ±1% applies to all three bells.
       const float vib = 1.0f + 0.01f * std::sin(2 * kPi * 6 * t);
       return (Bell(t, 880 * vib, 0.3f) + Bell(t - 0.05f, 1108.7f * vib, 0.3f) + Bell(t - 0.1f, 1318.5f * vib, 0.3f)) * 0.35f;
     }},
    {"SND_RUNEEXPLO", 1.4f, 0, [](float t, Rng& r) {
       static LowPass lp, lp2;
       // The boom glides from 100 Hz down to 40 Hz. The crack's cutoff sweeps from 5200 Hz to 200
       // Hz. The debris starts 0.1 s in.
       const float boom = std::sin(2 * kPi * (40 + 60 * std::exp(-t / 0.08f)) * t) * Env(t, 0.003f, 0.25f);
       const float crack = lp.Step(r.Next(), 200 + 5000 * std::exp(-t / 0.15f)) * Env(t, 0.002f, 0.35f);
       const float debris = lp2.Step(r.Next() * (r.Next() > 0.8f ? 1.0f : 0.0f), 2500) * Env(t - 0.1f, 0.05f, 0.4f);
       return boom * 0.9f + crack * 1.6f + debris * 0.8f;
     }},
    {"SND_COMPLETEFX", 1.6f, 0, [](float t, Rng& r) {
       const float notes[] = {523.3f, 659.3f, 784.0f, 1046.5f, 1318.5f, 1568.0f};
       float s = 0;
       // Six bells, 80 ms apart, with a late noise shimmer starting at 0.3 s.
       for (int i = 0; i < 6; ++i) s += Bell(t - i * 0.08f, notes[i], 0.4f) * 0.3f;
       return s + r.Next() * 0.04f * Env(t - 0.3f, 0.3f, 0.4f);
     }},
    {"SND_UNDO", 0.35f, 0, [](float t, Rng& r) {
       static BandPass bp;
       // The band centre falls from 2800 Hz towards 300 Hz with a 0.12 s time constant.
       const float f = 2500 * std::exp(-t / 0.12f) + 300;
       return bp.Step(r.Next(), f, 3.0f) * Env(t, 0.03f, 0.1f) * 1.5f;
     }},
    {"SND_SELECT", 0.3f, 0, [](float t, Rng& r) {
       // An electric crackle: sparse sharp impulses ringing through a band-pass.
       static BandPass bp;
       // The threshold rises from 0.63 towards 0.93, so the impulse chance falls from about (1 -
       // 0.63)/2 = 18.5% at the start to 3.5%.
       const float impulse = r.Next() > 0.93f - 0.3f * std::exp(-t / 0.05f) ? r.Next() : 0.0f;
       return bp.Step(impulse * 4.0f, 2800, 1.5f) * Env(t, 0.002f, 0.09f);
     }},
    {"SND_RESTART", 0.8f, 0, [](float t, Rng& r) {
       static BandPass bp;
       // The band sweeps from 300 Hz to 2300 Hz by 0.8 s; the bells enter at 0.3 s.
       const float whoosh = bp.Step(r.Next(), 300 + 2500 * t, 2.0f) * Env(t, 0.25f, 0.12f);
       return whoosh + Bell(t - 0.3f, 392.0f, 0.3f) * 0.3f + Bell(t - 0.3f, 587.3f, 0.3f) * 0.25f;
     }},
    {"SND_MAPPING", 0.7f, 0, [](float t, Rng& r) {
       static BandPass bp;
       const float rustle = bp.Step(r.Next(), 1800, 1.0f) * Env(t, 0.05f, 0.1f);
       return rustle * 0.8f + Bell(t - 0.12f, 784.0f, 0.2f) * 0.35f + Bell(t - 0.2f, 1174.7f, 0.2f) * 0.3f;
     }},
    {"SND_HOWTOPLAY", 0.7f, 0, [](float t, Rng& r) {
       static BandPass bp;
       const float flip = bp.Step(r.Next(), 2400 - 1600 * t, 1.2f) * Env(t, 0.04f, 0.08f);
       return flip * 0.8f + Bell(t - 0.1f, 659.3f, 0.22f) * 0.3f + Bell(t - 0.18f, 987.8f, 0.22f) * 0.3f;
     }},
};

// A linear search by name. Exit codes are 0 on success, 1 if encoding or writing fails, and 2 for
// an unknown name.
int Fx(const char* name, const char* out) {
  for (Effect& e : kEffects) {
    if (std::strcmp(e.name, name) != 0) continue;
    Audio a = Make(e.seconds, e.f);
    // Folding or fading happens before Normalise, so loudness and peaks are measured on the final
    // content.
    if (e.loop > 0) {
      // 1.0 s becomes 22050 frames; the rest of the buffer is the overhang.
      FoldLoop(&a, (size_t)(e.loop * kRate), true);
    } else {
      EdgeFades(&a, 0.001f, 0.02f);
    }
    Normalise(&a, kTargetDb, kCeilingDb);
    return WriteOggUnder(out, a, 0.4f, kDecodedCeilingDb) ? 0 : 1;
  }
  std::fprintf(stderr, "sndgen: no effect named %s\n", name);
  return 2;
}

// argv[2] is the input WAV and argv[3] the output; options start at argv[4]. The steps run in
// order: downmix, resample, loop or trim, normalise, encode.
int Master(int argc, char** argv) {
  Audio a;
  if (!ReadWav(argv[2], &a)) {
    std::fprintf(stderr, "sndgen: cannot read %s as 16-bit PCM WAV\n", argv[2]);
    return 1;
  }
  int rate = a.rate;
  bool mono = false;
  float loop = 0, fade = 0;
  // An option that needs a value but ends the command line falls through to the unknown-option
  // branch.
  for (int i = 4; i < argc; ++i) {
    const std::string opt = argv[i];
    if (opt == "--mono") mono = true;
    else if (i + 1 < argc && opt == "--rate") rate = std::atoi(argv[++i]);
    else if (i + 1 < argc && opt == "--loop") loop = (float)std::atof(argv[++i]);
    else if (i + 1 < argc && opt == "--fade") fade = (float)std::atof(argv[++i]);
    else {
      std::fprintf(stderr, "sndgen: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  // A non-numeric --rate parses as 0 and is rejected here with exit code 2.
  if (rate < 8000 || rate > 48000) return 2;
  if (mono && a.channels == 2) {
    const size_t frames = a.Frames();
    // Writing s[i] reads only s[2i] and s[2i+1], which are at or after i, so no frame is
    // overwritten before it has been read. Other channel counts pass unchanged.
    for (size_t i = 0; i < frames; ++i) a.s[i] = 0.5f * (a.s[i * 2] + a.s[i * 2 + 1]);
    a.s.resize(frames);
    a.channels = 1;
  }
  // Resampling comes first so the loop seconds below convert to frames at the output rate, e.g.
  // --loop 8 at 22050 Hz gives 176400 frames.
  Resample(&a, rate);
  if (loop > 0) {
    const size_t frames = (size_t)std::lround(loop * rate);
    // FoldLoop needs an overhang past the loop point; a file of exactly the loop length has
    // nothing to fold.
    if (frames >= a.Frames()) {
      std::fprintf(stderr, "sndgen: %s is shorter than its loop\n", argv[2]);
      return 1;
    }
    FoldLoop(&a, frames, false);
  } else {
    // Trim the silence a renderer leaves at the end, then fade clean edges.
    size_t end = a.Frames();
    while (end > 0 && std::fabs(a.s[(end - 1) * a.channels]) < 1e-4f) --end;
    // At least one frame is kept, so an all-silent input still reaches the later steps non-empty.
    a.s.resize(std::max<size_t>(end, 1) * a.channels);
    // The fade-in is fixed at 5 ms; without --fade, the fade-out lasts 50 ms.
    EdgeFades(&a, 0.005f, fade > 0 ? fade : 0.05f);
  }
  Normalise(&a, kTargetDb, kCeilingDb);
  // Music and speech are encoded at quality 0.3, the effects at 0.4.
  return WriteOggUnder(argv[3], a, 0.3f, kDecodedCeilingDb) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // fx requires exactly three arguments; master accepts any options after its two paths. Anything
  // else prints usage and exits with 2.
  if (argc == 4 && std::strcmp(argv[1], "fx") == 0) return Fx(argv[2], argv[3]);
  if (argc >= 4 && std::strcmp(argv[1], "master") == 0) return Master(argc, argv);
  std::fprintf(stderr, "usage: sndgen fx <NAME> <out.ogg> | sndgen master <in.wav> <out.ogg> [options]\n");
  return 2;
}
