// Strands and beams.
#include "scene/strand.h"

#include <cmath>
#include <cstring>

#include "core/timing.h"
#include "graphics/camera.h"
#include "graphics/material.h"
#include "graphics/quad3.h"
#include "scene/object.h"

namespace {

// Fixed table; STRAND_Add takes the first inactive slot.
Strand s_Strands[STRAND_MAX];
// Index of the strand last added, which the setters change; -1 when there is none.
i32 s_Current = -1;
Beam s_Beams[BEAM_MAX];
// Scratch points and colours reused by each beam in turn; the segment clamp keeps n + 1 entries
// inside them.
Vec3 s_Points[BEAM_SCRATCH];
u32 s_Colours[BEAM_SCRATCH];
// Colour given to every cleared strand, beam and scratch entry.
constexpr u32 kGrey = 0xFF808080u;

i32 Clamp(i32 v, i32 lo, i32 hi) { return v < lo ? lo : v > hi ? hi : v; }
Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Mul(Vec3 a, f32 k) { return {a.x * k, a.y * k, a.z * k}; }
// A zero vector is returned unchanged rather than normalised.
Vec3 Unit(Vec3 v) {
  if (v.x != 0.0f || v.y != 0.0f || v.z != 0.0f) VEC_Normalise(&v);
  return v;
}

// Only normal-batch materials are drawn; anything else skips the draw but not the simulation
// before it.
Material* Batch(i32 index) {
  Material* m = MTL_Get(index);
  return m && m->type == MTL_NORMALBATCH ? m : nullptr;
}

// The ribbon between points a and b with side vectors sa and sb.
void Segment(Material* m, Vec3 a, Vec3 b, Vec3 sa, Vec3 sb) {
  // Corners are each end plus and minus its side vector, and the side vectors double as normals.
  Vec3 c0 = Add(a, sa), c1 = Sub(a, sa), c2 = Add(b, sb), c3 = Sub(b, sb);
  QUAD3_SetNormals(&sa, &sa, &sb, &sb);
  QUAD3_SetCorners(&c0, &c1, &c2, &c3);
  m->AddQuadArray(QUAD3_Vertices());
}

Strand* Current() { return s_Current >= 0 ? &s_Strands[s_Current] : nullptr; }

}  // namespace

void STRAND_ClearAll() {
  std::memset(s_Strands, 0, sizeof s_Strands);
  for (Strand& s : s_Strands) s.colour = kGrey;
  s_Current = -1;
}

// Takes the first free slot and makes it current; s_Current is cleared first so a full table or
// null owner leaves none. A zero segment count comes from length * 2.5 held to 0..1000, then
// 2..STRAND_POINTS: length 4 gives 10 segments of 0.4.
void STRAND_Add(SceneObject* owner, f32 widthFactor, f32 length, i32 material, i32 segments) {
  s_Current = -1;
  if (!owner) return;
  for (i32 i = 0; i < STRAND_MAX; ++i) {
    Strand& s = s_Strands[i];
    if (s.active) continue;
    std::memset(&s, 0, sizeof s);
    s.active = 1;
    s.owner = owner;
    s.widthFactor = widthFactor;
    s.length = length;
    s.material = material;
    s.colour = kGrey;
    const f32 byLength = length * 2.5f;
    // The negated test also turns NaN into 0 before the cast.
    i32 n = segments ? segments : (byLength > 1000.0f ? 1000 : !(byLength >= 0.0f) ? 0 : (i32)byLength);
    s.segments = Clamp(n, 2, STRAND_POINTS);
    s.segmentLength = length / (f32)s.segments;
    const Vec3 p0 = owner->transform.position;
    for (i32 k = 0; k < s.segments; ++k)
      s.points[k] = {p0.x, p0.y, p0.z + (f32)k * owner->transform.scale.x * s.segmentLength};
    s_Current = i;
    return;
  }
}

void STRAND_SetMaterial(i32 material) { if (Strand* s = Current()) s->material = material; }
void STRAND_SetColour(u32 argb) { if (Strand* s = Current()) s->colour = argb; }
void STRAND_SetFlag(u8 taper) { if (Strand* s = Current()) s->taper = taper; }

void STRAND_SetSegments(i32 n) {
  Strand* s = Current();
  if (!s) return;
  // The points array holds 20: counts are kept to 2..20.
  s->segments = Clamp(n, 2, STRAND_POINTS);
  s->segmentLength = s->length / (f32)s->segments;
}

// Turns the camera direction against the strand direction, then takes their cross product at the
// given width so the ribbon faces the camera; a zero cross product stays zero.
Vec3 STRAND_SideVector(Vec3 direction, f32 width) {
  Vec3 camera = g_Camera.direction;
  Vec3 d = direction;
  VEC_MakePerpendicular(&camera, &d);
  Vec3 side = {camera.y * d.z - camera.z * d.y, camera.z * d.x - camera.x * d.z, camera.x * d.y - camera.y * d.x};
  if (side.x != 0.0f || side.y != 0.0f || side.z != 0.0f) VEC_SetLength(&side, width);
  return side;
}

// Each frame pins point 0 to the owner, then for each further point applies a downward pull, moves
// it by its velocity, pulls it back to exactly segmentLength from the previous point, and keeps
// 0.75 of the actual movement as its new velocity. The simulation runs even when the material
// cannot be drawn.
void STRAND_DrawAll() {
  const f32 dt = g_Time.gameSeconds;
  for (Strand& s : s_Strands) {
    if (!s.active || !s.owner) continue;
    const i32 n = s.segments;
    const f32 w = s.owner->transform.scale.x * s.widthFactor;
    s.points[0] = s.owner->transform.position;
    s.velocities[0] = {0.0f, 0.0f, 0.0f};
    for (i32 k = 1; k < n; ++k) {
      const Vec3 before = s.points[k];
      // The pull falls from dt near the root to half of it at the tip: with n = 10 point 5 loses
      // 0.75 * dt.
      s.velocities[k].z -= (1.0f - ((f32)k / (f32)n) * 0.5f) * dt;
      s.points[k] = Add(s.points[k], s.velocities[k]);
      Vec3 d = Sub(s.points[k], s.points[k - 1]);
      if (d.x != 0.0f || d.y != 0.0f || d.z != 0.0f) VEC_SetLength(&d, s.segmentLength);
      s.points[k] = Add(s.points[k - 1], d);
      s.velocities[k] = Mul(Sub(s.points[k], before), 0.75f);
    }
    Material* m = Batch(s.material);
    if (!m) continue;
    QUAD3_SetUV(0.0f, 0.0f, 1.0f, 1.0f);
    QUAD3_SetColour1(&s.colour);
    Vec3 s0 = STRAND_SideVector(Unit(Sub(s.points[0], s.points[1])), w);
    // Draws n - 1 quads joining n points; with taper the widths shrink as 1 - k/n (n = 4 gives w,
    // 0.75w, 0.5w), though the first quad's start edge keeps the full width.
    for (i32 k = 0; k <= n - 2; ++k) {
      const f32 width = s.taper ? (1.0f - (f32)k / (f32)n) * w : w;
      Vec3 s1 = STRAND_SideVector(Unit(Sub(s.points[k], s.points[k + 1])), width);
      Segment(m, s.points[k], s.points[k + 1], s0, s1);
      // Each quad's end edge is the next one's start, so neighbours share an edge.
      s0 = s1;
    }
  }
}

void STRAND_RemoveOwner(SceneObject* owner) {
  for (i32 i = 0; i < STRAND_MAX; ++i) {
    if (!s_Strands[i].active || s_Strands[i].owner != owner) continue;
    std::memset(&s_Strands[i], 0, sizeof s_Strands[i]);
    s_Strands[i].colour = kGrey;
    if (s_Current == i) s_Current = -1;
  }
}

Strand* STRAND_Get(i32 index) { return index >= 0 && index < STRAND_MAX ? &s_Strands[index] : nullptr; }
Strand* STRAND_Current() { return Current(); }

void BEAM_ClearAll() {
  std::memset(s_Beams, 0, sizeof s_Beams);
  for (Beam& b : s_Beams) b.colourA = b.colourB = kGrey;
  for (u32& c : s_Colours) c = kGrey;
}

u32 BEAM_LerpColour(u32 a, u32 b, f32 t) {
  u32 out = 0;
  for (i32 shift = 0; shift < 32; shift += 8) {
    const f32 x = (f32)((a >> shift) & 0xFF), y = (f32)((b >> shift) & 0xFF);
    i32 v = (i32)(x + (y - x) * t);
    v = Clamp(v, 0, 255);
    out |= (u32)v << shift;
  }
  return out;
}

namespace {
u32 ObjectColour(const SceneObject* o) {
  // Packs colour[3] into the top byte down to colour[0] in the bottom one.
  return ((u32)o->colour[3] << 24) | ((u32)o->colour[2] << 16) | ((u32)o->colour[1] << 8) | o->colour[0];
}
}  // namespace

// For each beam with both ends it places n + 1 points on the line between them, bowed along the
// blended up vector by sin(pi t) so both ends stay put. Wave mode 1 adds a moving sine; mode 2
// adds a single pulse. Colour mode 0 blends the object colours, 1 uses colourA, 2 blends A to B,
// any other A to B and back.
void BEAM_DrawAll() {
  const f32 dt = g_Time.gameSeconds;
  for (Beam& b : s_Beams) {
    if (!b.active || !b.from || !b.to) continue;
    const i32 n = Clamp(b.segments, 1, BEAM_SCRATCH - 1);
    // A zero period freezes the phase.
    if (b.wavePeriod != 0.0f) b.phase += dt / b.wavePeriod;
    const SceneObject* F = b.from;
    const SceneObject* T = b.to;
    const f32 k = F->transform.scale.x * T->transform.scale.x;
    // Width and arc scale with the product of both ends' scale.x.
    const f32 half = k * b.widthFactor, arc = k * b.arcFactor;
    for (i32 i = 0; i <= n; ++i) {
      const f32 t = (f32)i / (f32)n;
      Vec3 p = Add(F->transform.position, Mul(Sub(T->transform.position, F->transform.position), t));
      Vec3 u = Unit(Add(F->transform.up, Mul(Sub(T->transform.up, F->transform.up), t)));
      const f32 bow = std::sin(t * 3.14159265f);
      p = Add(p, Mul(u, bow * arc));
      if (b.waveMode == 1) {
        p = Add(p, Mul(u, std::sin(t * b.waveFrequency + b.phase) * b.waveAmplitude * bow));
      } else if (b.waveMode == 2) {
        const f32 x = t * 6.3f + b.phase;
        if (x > 0.0f && x < 6.263f) p = Add(p, Mul(u, std::sin(x) * b.waveAmplitude * bow));
        // Once the pulse has passed, the phase restarts at -1, and that already applies to the
        // later points of this pass.
        if (x > b.waveFrequency * 6.263f) b.phase = -1.0f;
      }
      s_Points[i] = p;
      switch (b.colourMode) {
        case 0: s_Colours[i] = BEAM_LerpColour(ObjectColour(F), ObjectColour(T), t); break;
        case 1: s_Colours[i] = b.colourA; break;
        case 2: s_Colours[i] = BEAM_LerpColour(b.colourA, b.colourB, t); break;
        default:
          // t = 0.25 blends A toward B at 0.5, and t = 0.75 blends B toward A at 0.5.
          s_Colours[i] = t < 0.5f ? BEAM_LerpColour(b.colourA, b.colourB, 2 * t)
                                  : BEAM_LerpColour(b.colourB, b.colourA, 2 * (t - 0.5f));
          break;
      }
    }
    Material* m = Batch(b.material);
    if (!m) continue;
    QUAD3_SetUV(0.0f, 0.0f, 1.0f, 1.0f);
    Vec3 s0 = STRAND_SideVector(Unit(Sub(s_Points[0], s_Points[1])), half);
    for (i32 i = 0; i < n; ++i) {
      Vec3 s1 = STRAND_SideVector(Unit(Sub(s_Points[i], s_Points[i + 1])), half);
      // Start-edge corners take point i's colour and end-edge corners point i + 1's, giving a
      // smooth gradient along the beam.
      QUAD3_SetColour4(&s_Colours[i], &s_Colours[i], &s_Colours[i + 1], &s_Colours[i + 1]);
      Segment(m, s_Points[i], s_Points[i + 1], s0, s1);
      s0 = s1;
    }
  }
}

// A beam is cleared when the object is at either end.
void BEAM_RemoveObject(SceneObject* object) {
  for (Beam& b : s_Beams) {
    if (!b.active || (b.from != object && b.to != object)) continue;
    std::memset(&b, 0, sizeof b);
    b.colourA = b.colourB = kGrey;
  }
}

Beam* BEAM_Get(i32 index) { return index >= 0 && index < BEAM_MAX ? &s_Beams[index] : nullptr; }
