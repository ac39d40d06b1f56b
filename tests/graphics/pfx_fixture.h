// Builds packed particle effects for tests: one emitter and one particle type by
// default, every curve a constant, with setters for the fields the tests vary.
#pragma once
#include <cstring>
#include <vector>

#include "graphics/particles.h"

// Fields are kept as plain values, and Build lays them out at fixed byte offsets. Every field not
// listed stays zero, because the output vector starts zero-filled.
struct PfxBuilder {
  struct Placement {
    float delay = 0, interval = 0;
    int emitter = 0, repeat = 0;
    // The default placement colour goes to bytes 88..99, one int per channel.
    int rgb[3] = {255, 128, 0};
  };
  struct Emitter {
    int type = PFX_SHAPE_SPHERE;
    float life[2] = {0, 0};
    std::vector<int> ptypes = {0};
    int matchOffset = 0, cluster = 0;
    // Each of er, plt, psm, prm, pcr, eod and ev becomes the constant value of one curve. er is
    // both the burst count and the per-second rate in the tests.
    float er = 5, plt = 1, psm = 1, prm = 0, pcr = 0, eod = 0.1f, ev = 1;
  };
  struct Type {
    std::vector<int> etypes;
    std::vector<float> ignition;
    float gravity = 0, airRes = 1;
    int rgbfe = 0;
    float ps = 0.5f;
    const char* texture = "TEX_PFX_RED";
    float cell[2] = {1, 1};
    int frames[2] = {0, 0};
    int frameMode = 0;
    float frameTime = 0;
  };
  // By default there is one placement, one emitter and one type, and each placement points at
  // emitter 0.
  std::vector<Placement> placements = {Placement()};
  std::vector<Emitter> emitters = {Emitter()};
  std::vector<Type> types = {Type()};
  // A curve's keys, overriding the constant: the first ER curve's times, for example.
  std::vector<float> erTimes = {0, 1};

  // Build writes the header counts, then the fixed-size records: placements, then emitters, then
  // types. The curves are appended after all records, emitter by emitter and then type by type.
  // Each curve's key count is written back into its record, at the offset given to Curve.
  std::vector<unsigned char> Build() const {
    std::vector<unsigned char> out(PFX_HEADER_SIZE + placements.size() * PFX_PLACEMENT_SIZE +
                                   emitters.size() * PFX_EMITTER_SIZE +
                                   types.size() * PFX_TYPE_SIZE);
    // The header holds three counts, at 240, 244 and 248.
    PutI(&out, 240, int(emitters.size()));
    PutI(&out, 244, int(types.size()));
    PutI(&out, 248, int(placements.size()));
    size_t o = PFX_HEADER_SIZE;
    for (const Placement& p : placements) {
      PutF(&out, o + 36, p.delay);
      PutI(&out, o + 40, p.emitter);
      PutF(&out, o + 44, p.interval);
      PutI(&out, o + 48, p.repeat);
      PutF(&out, o + 68, 1.0f);  // direction (0, 1, 0)
      PutF(&out, o + 84, 1.0f);  // up (0, 0, 1)
      for (int i = 0; i < 3; ++i) PutI(&out, o + 88 + 4 * size_t(i), p.rgb[i]);
      o += PFX_PLACEMENT_SIZE;
    }
    const size_t eBase = o;
    for (const Emitter& e : emitters) {
      PutI(&out, o + 36, e.type);
      PutF(&out, o + 40, e.life[0]);
      PutF(&out, o + 44, e.life[1]);
      PutI(&out, o + 48, int(e.ptypes.size()));
      // The count is written as given, but at most 10 indices follow. The eleven-type case thus
      // carries a count of 11.
      for (size_t k = 0; k < e.ptypes.size() && k < 10; ++k) PutI(&out, o + 52 + 4 * k, e.ptypes[k]);
      out[o + 92] = (unsigned char)e.matchOffset;
      out[o + 93] = (unsigned char)e.cluster;
      o += PFX_EMITTER_SIZE;
    }
    const size_t tBase = o;
    for (const Type& t : types) {
      PutI(&out, o + 40, int(t.etypes.size()));
      // At most 4 child emitters are written. A missing ignition time is written as 0.
      for (size_t k = 0; k < t.etypes.size() && k < 4; ++k) {
        PutI(&out, o + 44 + 4 * k, t.etypes[k]);
        PutF(&out, o + 60 + 4 * k, k < t.ignition.size() ? t.ignition[k] : 0.0f);
      }
      PutF(&out, o + 76, t.gravity);
      PutF(&out, o + 80, t.airRes);
      out[o + 84] = (unsigned char)t.rgbfe;
      // At most 31 characters are copied, so the 32-byte field keeps a zero byte at its end.
      std::strncpy(reinterpret_cast<char*>(out.data() + o + 160), t.texture, 31);
      PutF(&out, o + 192, t.cell[0]);
      PutF(&out, o + 196, t.cell[1]);
      PutI(&out, o + 200, t.frames[0]);
      PutI(&out, o + 204, t.frames[1]);
      PutI(&out, o + 208, t.frameMode);
      PutF(&out, o + 212, t.frameTime);
      o += PFX_TYPE_SIZE;
    }
    for (size_t i = 0; i < emitters.size(); ++i) {
      const Emitter& e = emitters[i];
      const size_t r = eBase + i * PFX_EMITTER_SIZE;
      // The er curve has two values per key, both e.er. With erTimes {0, 1}, six floats are
      // appended: 0, 1, er, er, er, er.
      Curve(&out, r + 96, erTimes, {e.er, e.er});
      Curve(&out, r + 112, {0, 1}, {e.plt, e.plt});
      Curve(&out, r + 128, {0, 1}, {e.psm, e.psm});
      Curve(&out, r + 144, {0, 1}, {e.prm, e.prm});
      Curve(&out, r + 160, {0, 1}, {e.pcr, e.pcr});
      // This curve carries three values per key.
      Curve(&out, r + 176, {0, 1}, {e.eod, e.eod, e.eod});
      Curve(&out, r + 196, {0, 1}, {0, 0, 1});
      Curve(&out, r + 216, {0, 1}, {0.2f, 0.2f, 0.2f});
      Curve(&out, r + 236, {0, 1}, {e.ev, e.ev});
      // Each emitter's curves are followed by one zero i32.
      AppendI(&out, 0);
    }
    for (size_t i = 0; i < types.size(); ++i) {
      const Type& t = types[i];
      const size_t r = tBase + i * PFX_TYPE_SIZE;
      // The size curve has a single value per key, t.ps.
      Curve(&out, r + 88, {0, 1}, {t.ps});
      Curve(&out, r + 100, {0, 1}, {1});
      Curve(&out, r + 112, {0, 1}, {1, 0.5f, 0.25f, 1});
      Curve(&out, r + 136, {0, 1}, {0, 0, 0, 0});
      AppendI(&out, 0);
    }
    return out;
  }

  // Values are copied in the host's byte order.
  static void PutI(std::vector<unsigned char>* out, size_t at, int v) { std::memcpy(out->data() + at, &v, 4); }
  static void PutF(std::vector<unsigned char>* out, size_t at, float v) { std::memcpy(out->data() + at, &v, 4); }
  static void AppendI(std::vector<unsigned char>* out, int v) {
    out->resize(out->size() + 4);
    PutI(out, out->size() - 4, v);
  }
  static void AppendF(std::vector<unsigned char>* out, float v) {
    out->resize(out->size() + 4);
    PutF(out, out->size() - 4, v);
  }
  // Times, then per value a constant array over the keys.
  static void Curve(std::vector<unsigned char>* out, size_t countAt, const std::vector<float>& times,
                    const std::vector<float>& constants) {
    // The key count goes into the record at countAt, and the data is appended. The times come
    // first, then each constant repeated once per key.
    PutI(out, countAt, int(times.size()));
    for (float t : times) AppendF(out, t);
    for (float c : constants)
      for (size_t k = 0; k < times.size(); ++k) AppendF(out, c);
  }
};
