// pfxc: compiles a readable particle-effect source into the packed effect format, and
// refuses it unless the game's own loader accepts the result.
//
//   pfxc <effect.txt> <out.pfx>
//
// The source is a list of blocks, PLACEMENT, EMITTER and PTYPE, each ended by END, in
// any order; records are numbered by their order within their kind. "#" starts a
// comment. Inside a block each line is a keyword and its numbers. A curve keyword is
// followed by its keys, each key its time and then its values (for example
// "ER 0 5 5  1 5 5": two keys of time, value, random). Curves that are left out take
// the defaults below.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/particles.h"

namespace {

// A curve's keys, each holding `arrays` numbers: the key's time first, then its values.
struct Curve {
  int arrays = 0;                  // numbers per key, time included
  std::vector<std::vector<float>> keys;
};

// Defaults when keywords are left out: direction along +y, up along +z, colour white.
struct Placement {
  float delay = 0, interval = 0;
  int emitter = 0, repeat = 0;
  float offset[3] = {0, 0, 0}, direction[3] = {0, 1, 0}, up[3] = {0, 0, 1};
  int rgb[3] = {255, 255, 255};
};

struct Emitter {
  int type = 0;
  float life[2] = {0, 0};
  std::vector<int> ptypes;
  int matchOffset = 0, cluster = 0;
  std::map<std::string, Curve> curves;
};

struct PType {
  std::vector<int> etypes;
  std::vector<float> ignition;
  float gravity = 0, airRes = 1;
  int rgbfe = 0;
  std::map<std::string, Curve> curves;
  std::string texture;
  float cell[2] = {1, 1};
  int frames[2] = {0, 0};
  int frameMode = 0;
  float frameTime = 0;
};

// fallback gives the arrays - 1 values that a missing curve holds at both of its keys. For
// example, EOD has 4 arrays, so 3 fallback values.
struct CurveKind {
  const char* name;
  int arrays;  // time + values
  float fallback[4];
};

// Order matters: entry c pairs with emitterCountAt[c] in main, so ER's count goes at 96 and EV's
// at 236.
const CurveKind kEmitterCurves[] = {
    {"ER", 3, {1, 1}},        {"PLT", 3, {1, 1}},     {"PSM", 3, {1, 1}},
    {"PRM", 3, {0, 0}},       {"PCR", 3, {0, 0}},     {"EOD", 4, {0, 0, 0}},
    {"ED", 4, {0, 0, 1}},     {"ERD", 4, {0, 0, 0}},  {"EV", 3, {1, 1}},
};
// Order matters in the same way, pairing each entry with typeCountAt in main.
const CurveKind kTypeCurves[] = {
    {"PS", 2, {1}}, {"PR", 2, {0}}, {"PC0", 5, {1, 1, 1, 1}}, {"PC1", 5, {1, 1, 1, 1}},
};

// File and line for Fail's messages. main sets g_Line to 0 before the loader check, so a refusal
// is not blamed on the last source line.
int g_Line = 0;
const char* g_File = "";

// Prints "file:line: message" to stderr and exits with status 1, so callers need no error path.
[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "%s:%d: %s\n", g_File, g_Line, message.c_str());
  std::exit(1);
}

// The whole word must read as a finite float: "1.5x", "nan" and "inf" are refused.
float Number(std::istringstream& in) {
  std::string t;
  if (!(in >> t)) Fail("a number is missing");
  char* end = nullptr;
  float v = std::strtof(t.c_str(), &end);
  if (*end != 0 || !std::isfinite(v)) Fail("not a number: " + t);
  return v;
}

// Accepts "3" or "3.0" but refuses "2.5".
int Integer(std::istringstream& in) {
  float v = Number(in);
  if (v != std::floor(v)) Fail("not a whole number");
  return int(v);
}

void Numbers(std::istringstream& in, float* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = Number(in);
}

// Returns false when key names no curve in kinds, so the caller can report an unknown keyword. It
// takes every remaining number on the line, and their count must be a nonzero multiple of arrays.
// For example, "ER 0 5 5 1 5 5" gives 6 numbers and ER has 3 arrays, so the keys are {0,5,5} and
// {1,5,5}. A repeated keyword replaces the earlier curve.
bool ReadCurve(const CurveKind* kinds, size_t count, const std::string& key,
               std::istringstream& in, std::map<std::string, Curve>* curves) {
  for (size_t i = 0; i < count; ++i) {
    if (key != kinds[i].name) continue;
    Curve c;
    c.arrays = kinds[i].arrays;
    std::vector<float> all;
    std::string t;
    while (in >> t) {
      char* end = nullptr;
      float v = std::strtof(t.c_str(), &end);
      if (*end != 0 || !std::isfinite(v)) Fail("not a number: " + t);
      all.push_back(v);
    }
    if (all.empty() || all.size() % size_t(c.arrays) != 0)
      Fail(key + ": each key needs " + std::to_string(c.arrays) + " numbers");
    for (size_t k = 0; k < all.size(); k += size_t(c.arrays))
      c.keys.emplace_back(all.begin() + long(k), all.begin() + long(k) + c.arrays);
    (*curves)[key] = c;
    return true;
  }
  return false;
}

// Copies 4 bytes in host byte order; the caller keeps at + 4 within the buffer.
void Put32(std::vector<unsigned char>* out, size_t at, const void* v) {
  std::memcpy(out->data() + at, v, 4);
}
void PutI(std::vector<unsigned char>* out, size_t at, int v) { Put32(out, at, &v); }
void PutF(std::vector<unsigned char>* out, size_t at, float v) { Put32(out, at, &v); }
void AppendF(std::vector<unsigned char>* out, float v) {
  size_t at = out->size();
  out->resize(at + 4);
  PutF(out, at, v);
}

// Writes a curve's count into its record and its arrays (times, then each value array).
void EmitCurve(std::vector<unsigned char>* out, size_t countAt, const Curve* c,
               const CurveKind& kind) {
  // A missing curve becomes two keys, at times 0 and 1, both holding the fallback values, which
  // makes it constant. The key count goes into the fixed record at countAt, and the numbers are
  // appended one array at a time. For example, ER with keys {0,5,5} and {1,5,5} appends 0, 1, 5,
  // 5, 5, 5.
  Curve fallback;
  if (!c) {
    fallback.arrays = kind.arrays;
    for (float t : {0.0f, 1.0f}) {
      std::vector<float> key = {t};
      for (int a = 1; a < kind.arrays; ++a) key.push_back(kind.fallback[a - 1]);
      fallback.keys.push_back(key);
    }
    c = &fallback;
  }
  PutI(out, countAt, int(c->keys.size()));
  for (int a = 0; a < c->arrays; ++a)
    for (const auto& key : c->keys) AppendF(out, key[size_t(a)]);
}

const Curve* Find(const std::map<std::string, Curve>& m, const char* name) {
  auto it = m.find(name);
  return it == m.end() ? nullptr : &it->second;
}

}  // namespace

// Parses the source into records, lays them out in the packed format, checks the result with the
// game's PFX_Parse, and writes it only if it is accepted.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: pfxc <effect.txt> <out.pfx>\n");
    return 2;
  }
  g_File = argv[1];
  std::ifstream src(argv[1]);
  if (!src) Fail("cannot open the source");
  std::vector<Placement> placements;
  std::vector<Emitter> emitters;
  std::vector<PType> types;
  enum { NONE, PLACEMENT, EMITTER, PTYPE } block = NONE;
  std::string line;
  while (std::getline(src, line)) {
    ++g_Line;
    // A "#" anywhere cuts off the rest of the line.
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream in(line);
    std::string key;
    if (!(in >> key)) continue;
    // Outside a block, only an opener is allowed. Each opener appends a record with its defaults,
    // and the keywords that follow fill that last record.
    if (block == NONE) {
      if (key == "PLACEMENT") block = PLACEMENT, placements.emplace_back();
      else if (key == "EMITTER") block = EMITTER, emitters.emplace_back();
      else if (key == "PTYPE") block = PTYPE, types.emplace_back();
      else Fail("expected PLACEMENT, EMITTER or PTYPE, found " + key);
      continue;
    }
    if (key == "END") {
      block = NONE;
      continue;
    }
    if (block == PLACEMENT) {
      Placement& p = placements.back();
      if (key == "DELAY") p.delay = Number(in);
      else if (key == "EMITTER") p.emitter = Integer(in);
      else if (key == "INTERVAL") p.interval = Number(in);
      else if (key == "REPEAT") p.repeat = Integer(in);
      else if (key == "OFFSET") Numbers(in, p.offset, 3);
      else if (key == "DIRECTION") Numbers(in, p.direction, 3);
      else if (key == "UP") Numbers(in, p.up, 3);
      else if (key == "RGB") for (int& c : p.rgb) c = Integer(in);
      else Fail("unknown placement keyword " + key);
    } else if (block == EMITTER) {
      Emitter& e = emitters.back();
      if (key == "TYPE") {
        std::string shape;
        in >> shape;
        if (shape == "Sphere") e.type = PFX_SHAPE_SPHERE;
        else if (shape == "Box") e.type = PFX_SHAPE_BOX;
        else Fail("TYPE is Sphere or Box");
      } else if (key == "LIFE") Numbers(in, e.life, 2);
      else if (key == "PTYPES") { int v; while (in >> v) e.ptypes.push_back(v); }
      else if (key == "MATCHOFFSET") e.matchOffset = Integer(in);
      else if (key == "CLUSTER") e.cluster = Integer(in);
      else if (!ReadCurve(kEmitterCurves, std::size(kEmitterCurves), key, in, &e.curves))
        Fail("unknown emitter keyword " + key);
    } else {
      PType& t = types.back();
      if (key == "ETYPES") { int v; while (in >> v) t.etypes.push_back(v); }
      else if (key == "IGNITION") { float v; while (in >> v) t.ignition.push_back(v); }
      else if (key == "GRAVITY") t.gravity = Number(in);
      else if (key == "AIRRES") t.airRes = Number(in);
      else if (key == "RGBFE") t.rgbfe = Integer(in);
      else if (key == "TEXTURE") in >> t.texture;
      else if (key == "CELL") Numbers(in, t.cell, 2);
      else if (key == "FRAMES") { t.frames[0] = Integer(in); t.frames[1] = Integer(in); }
      else if (key == "FRAMEMODE") t.frameMode = Integer(in);
      else if (key == "FRAMETIME") t.frameTime = Number(in);
      else if (!ReadCurve(kTypeCurves, std::size(kTypeCurves), key, in, &t.curves))
        Fail("unknown particle-type keyword " + key);
    }
  }
  if (block != NONE) Fail("the last block has no END");

  // The fixed records, then the variable parts.
  const size_t fixed = PFX_HEADER_SIZE + placements.size() * PFX_PLACEMENT_SIZE +
                       emitters.size() * PFX_EMITTER_SIZE + types.size() * PFX_TYPE_SIZE;
  // The buffer starts zeroed, so any field not written stays 0. Header, placements, emitters and
  // types fill the fixed part; curve data is appended after it.
  std::vector<unsigned char> out(fixed, 0);
  // The header holds the counts at 240, 244 and 248: emitters, types, placements.
  PutI(&out, 240, int(emitters.size()));
  PutI(&out, 244, int(types.size()));
  PutI(&out, 248, int(placements.size()));
  size_t o = PFX_HEADER_SIZE;
  for (const Placement& p : placements) {
    PutF(&out, o + 36, p.delay);
    PutI(&out, o + 40, p.emitter);
    PutF(&out, o + 44, p.interval);
    PutI(&out, o + 48, p.repeat);
    for (int i = 0; i < 3; ++i) {
      PutF(&out, o + 52 + 4 * size_t(i), p.offset[i]);
      PutF(&out, o + 64 + 4 * size_t(i), p.direction[i]);
      PutF(&out, o + 76 + 4 * size_t(i), p.up[i]);
      PutI(&out, o + 88 + 4 * size_t(i), p.rgb[i]);
    }
    o += PFX_PLACEMENT_SIZE;
  }
  // Emitter and type records start where the previous kind ends; these bases place each record's
  // curve counts later.
  const size_t emitterBase = o;
  for (const Emitter& e : emitters) {
    PutI(&out, o + 36, e.type);
    PutF(&out, o + 40, e.life[0]);
    PutF(&out, o + 44, e.life[1]);
    PutI(&out, o + 48, int(e.ptypes.size()));
    for (size_t k = 0; k < e.ptypes.size() && k < PFX_MAX_PTYPES; ++k)
      PutI(&out, o + 52 + 4 * k, e.ptypes[k]);
    // Stored as single bytes; a value above 255 keeps only its low eight bits.
    out[o + 92] = (unsigned char)e.matchOffset;
    out[o + 93] = (unsigned char)e.cluster;
    o += PFX_EMITTER_SIZE;
  }
  const size_t typeBase = o;
  for (const PType& t : types) {
    PutI(&out, o + 40, int(t.etypes.size()));
    for (size_t k = 0; k < t.etypes.size() && k < PFX_MAX_ETYPES; ++k) {
      PutI(&out, o + 44 + 4 * k, t.etypes[k]);
      // Ignition times pair with etypes by index; an etype without one gets 0.
      PutF(&out, o + 60 + 4 * k, k < t.ignition.size() ? t.ignition[k] : 0.0f);
    }
    PutF(&out, o + 76, t.gravity);
    PutF(&out, o + 80, t.airRes);
    out[o + 84] = (unsigned char)t.rgbfe;
    // 31 characters leave at least one zero byte in the 32-byte field from 160 to 191, because the
    // buffer was zeroed.
    if (t.texture.size() > 31) Fail("TEXTURE name longer than 31 characters");
    std::memcpy(out.data() + o + 160, t.texture.c_str(), t.texture.size());
    PutF(&out, o + 192, t.cell[0]);
    PutF(&out, o + 196, t.cell[1]);
    PutI(&out, o + 200, t.frames[0]);
    PutI(&out, o + 204, t.frames[1]);
    PutI(&out, o + 208, t.frameMode);
    PutF(&out, o + 212, t.frameTime);
    o += PFX_TYPE_SIZE;
  }
  const size_t emitterCountAt[] = {96, 112, 128, 144, 160, 176, 196, 216, 236};
  // Curve data goes after all fixed records, emitter by emitter: its nine curves in table order,
  // then a zero word. The types follow in the same way.
  for (size_t i = 0; i < emitters.size(); ++i) {
    for (size_t c = 0; c < std::size(kEmitterCurves); ++c)
      EmitCurve(&out, emitterBase + i * PFX_EMITTER_SIZE + emitterCountAt[c],
                Find(emitters[i].curves, kEmitterCurves[c].name), kEmitterCurves[c]);
    AppendF(&out, 0.0f);  // a zero script length: the bits of 0.0f are all zero
  }
  const size_t typeCountAt[] = {88, 100, 112, 136};
  for (size_t i = 0; i < types.size(); ++i) {
    for (size_t c = 0; c < std::size(kTypeCurves); ++c)
      EmitCurve(&out, typeBase + i * PFX_TYPE_SIZE + typeCountAt[c],
                Find(types[i].curves, kTypeCurves[c].name), kTypeCurves[c]);
    AppendF(&out, 0.0f);
  }

  g_Line = 0;
  // Static storage keeps the definition out of main's stack frame.
  static EffectDefinition check;
  const char* why = "";
  // why receives the loader's reason for a refusal. Nothing is written unless the loader accepts
  // the bytes.
  bool ok = PFX_Parse(out.data(), unsigned(out.size()), &check, &why);
  if (!ok) Fail(std::string("the effect is refused: ") + why);
  std::FILE* f = std::fopen(argv[2], "wb");
  // A failed open, short write or failed close all count as a failure to write.
  if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0)
    Fail("cannot write the output");
  return 0;
}
