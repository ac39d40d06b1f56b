/*
 * Turns a run of points into a camera-facing ribbon of quads added to a normal-batch material.
 * BOLT_Draw samples points from start to end, bends them with a sine wave and jitter, and feeds
 * BOLT_AddPoint. BOLT_AddPoint keeps a three-point window in BOLT_Strip and emits one quad per new
 * point, and BOLT_End adds a closing point to flush the last segment. BOLT_Settings persists
 * between calls, so callers set material, width and wave before each draw.
 */
#include "puzzle/view_bolt.h"

#include <cmath>
#include <utility>

#include "core/timing.h"
#include "graphics/batch.h"
#include "graphics/camera.h"
#include "graphics/material.h"
#include "graphics/quad3.h"
#include "graphics/screenfx.h"
#include "puzzle/board.h"
#include "puzzle/events.h"
#include "puzzle/view_board.h"
#include "puzzle/view_cursor.h"

BoltSettings BOLT_Settings = {0.25f, 1, nullptr, 0.2f, 0, 0, 0, {0, 0, 1}, 0, 0};
BoltStrip BOLT_Strip;
// Because the timer starts at 0, the first GRID_DrawLinks call plays a crackle at once.
f32 GRID_CrackleTimer = 0;

namespace {
constexpr f32 kPi = 3.1415927f;

Vec3 Add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Mul(Vec3 a, f32 k) { return {a.x * k, a.y * k, a.z * k}; }
f32 Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
f32 Len(Vec3 a) { return std::sqrt(Dot(a, a)); }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3 WithLength(Vec3 a, f32 l) {
  f32 n = Len(a);
  return n > 0 ? Mul(a, l / n) : Vec3{0, 0, 0};
}

// The side vector of direction d, facing the camera, of length w.
Vec3 Side(Vec3 d, f32 w) {
  // Removing the component along the view direction before the cross product keeps the side across
  // the screen. A segment pointing along the view gives a zero side and a flat quad.
  Vec3 v = WithLength(g_Camera.direction, 1);
  Vec3 p = Sub(d, Mul(v, Dot(d, v)));
  return WithLength(Cross(WithLength(p, 1), v), w);
}

// Mode 1 gives quad j band j of N down the texture, inside 0.005..0.995; N 5 and j 2 give v
// 0.401..0.599. Mode 2 uses thirds: the top for the first quad, the bottom for the last, and the
// middle third flipped on even point counts. Other modes, such as 100, leave the caller's UVs.
void SetStripUV(u8 last) {
  BoltSettings& s = BOLT_Settings;
  BoltStrip& t = BOLT_Strip;
  i32 j = t.quadIndex;
  switch (s.textureMode) {
    case 1:
      if (t.uvTotal != 0) {
        f32 n = (f32)t.uvTotal;
        QUAD3_SetUV(0, 0.005f + 0.99f * j / n, 1, 0.005f + 0.99f * (j + 1) / n);
      } else {
        QUAD3_SetUV(0, 0, 1, 1);
      }
      // Clearing N makes a later strip built without BOLT_Draw use the whole texture.
      if (last) t.uvTotal = 0;
      break;
    case 2:
      if (last) QUAD3_SetUV(0, 0.66f, 1, 1);
      else if (j == 0) QUAD3_SetUV(0, 0, 1, 0.33f);
      else if (t.pointCount % 2) QUAD3_SetUV(0, 0.33f, 1, 0.66f);
      else QUAD3_SetUV(0, 0.66f, 1, 0.33f);
      break;
    default: break;
  }
}

Vec3 Centre(const CellRecord& r) { return {r.x + r.slideX + r.w * 0.5f, r.y + r.slideY + r.h * 0.5f, 0}; }

// A pair may name records freed since it was collected (completion, undo, runes).
const CellRecord* LiveLeader(i32 i) {
  // Returns null unless the record is live, below poolEnd, and either leads its shape or has no
  // leader.
  const CellRecord* r = GRID_Record(i);
  if (!r || r->type == 0 || i >= GRID_Board.poolEnd) return nullptr;
  if (r->leader != i && r->leader != GRID_NONE) return nullptr;
  return r;
}
}  // namespace

void BOLT_SetColour(f32 r, f32 g, f32 b) { QUAD3_SetColour(r, g, b, 1); }
void BOLT_SetWidth(f32 width) { BOLT_Settings.width = width; }

void BOLT_SetMaterial(i32 index, i32 mode) {
  Material* m = index > 0 ? MTL_Get(index) : nullptr;
  // Any other material type is dropped, and BOLT_Draw then draws nothing.
  BOLT_Settings.material = m && m->type == MTL_NORMALBATCH ? m : nullptr;
  BOLT_Settings.textureMode = mode;
  if (mode == 0) QUAD3_SetUV(0, 0, 1, 1);
}

void BOLT_ResetWave() {
  BOLT_Settings.waveAmplitude = 0;
  BOLT_Settings.jitterAmplitude = 0;
  BOLT_Settings.segmentLength = 0.2f;
}

void BOLT_SetWave(f32 amplitude, f32 count, f32 phase, const Vec3* direction) {
  BoltSettings& s = BOLT_Settings;
  s.waveAmplitude = amplitude;
  s.waveCount = count;
  s.wavePhase = phase;
  s.waveDirection = direction ? *direction : Vec3{0, 0, 1};
}

void BOLT_SetJitter(f32 amplitude, u8 flat) {
  BOLT_Settings.jitterAmplitude = amplitude;
  BOLT_Settings.flat = flat;
}

void BOLT_SetSegmentLength(f32 length) { BOLT_Settings.segmentLength = length; }

// The side vectors use the width in force before this point; w only takes effect for the next one.
// With a taper, the first point's width of 0 therefore pinches the ribbon's start. At r the side
// follows the sum of the previous side and the side of the chord q to p. Each quad's far edge
// becomes the next quad's near edge, so there are no gaps.
void BOLT_AddPoint(const Vec3* point, f32 w, u8 last) {
  BoltSettings& s = BOLT_Settings;
  BoltStrip& t = BOLT_Strip;
  if (w < 0) w = s.width;
  t.pointCount++;
  Vec3 p = *point;
  if (t.pointCount == 1) {
    t.q = p;
    t.quadIndex = 0;
  } else if (t.pointCount == 2) {
    t.sQ = Side(Sub(p, t.q), s.width);
    t.r = p;
  } else {
    Vec3 side = Side(Sub(p, t.q), s.width);
    t.sR = WithLength(Add(t.sQ, side), s.width);
    SetStripUV(last);
    if (s.material) {
      Vec3 a = Add(t.q, t.sQ), b = Sub(t.q, t.sQ), c = Add(t.r, t.sR), d = Sub(t.r, t.sR);
      QUAD3_SetCorners(&a, &b, &c, &d);
      s.material->AddQuadArray(QUAD3_Vertices());
    }
    t.quadIndex++;
    t.q = t.r;
    t.sQ = t.sR;
    t.r = p;
  }
  s.width = w;
  t.lastWidth = w;
}

void BOLT_End() {
  BoltStrip& t = BOLT_Strip;
  // Reflects q through r so the closing segment continues straight on.
  Vec3 p = Sub(Mul(t.r, 2), t.q);
  BOLT_AddPoint(&p, -1, 1);
}

i32 BOLT_Segments(f32 length, f32 segmentLength) {
  // The negated test also catches NaN. At segment length 0.25, length 4 gives 16, 0.5 gives 4, and
  // 100 gives 256.
  if (!(segmentLength >= 0.01f)) segmentLength = 0.01f;
  f32 n = length / segmentLength;
  // A NaN or huge length must not reach the integer conversion.
  if (!(n >= BOLT_MIN_SEGMENTS)) return BOLT_MIN_SEGMENTS;
  if (n > BOLT_MAX_SEGMENTS) return BOLT_MAX_SEGMENTS;
  return (i32)n;
}

void BOLT_Draw(const Vec3* start, const Vec3* end, u8 taper) {
  BoltSettings& s = BOLT_Settings;
  if (!s.material) return;
  Vec3 d = Sub(*end, *start);
  i32 n = BOLT_Segments(Len(d), s.segmentLength);
  BoltStrip& t = BOLT_Strip;
  t.pointCount = 0;
  t.uvTotal = n + 1;
  f32 w0 = s.width, c = g_Time.gameClock;
  for (i32 i = 0; i <= n; i++) {
    f32 k = (f32)i / n;
    // The envelope sin(πk) is 0 at both ends, so wave, jitter and taper leave the endpoints fixed.
    // n is at least 4, so the division for k always has a nonzero divisor.
    f32 e = (i == 0 || i == n) ? 0.0f : std::sin(kPi * k);
    Vec3 p = Add(*start, Mul(d, k));
    if (s.waveAmplitude != 0)
      p = Add(p, Mul(s.waveDirection, s.waveAmplitude * e * std::sin(2 * kPi * s.waveCount * k + s.wavePhase)));
    if (s.jitterAmplitude != 0) {
      f32 j = s.jitterAmplitude * e;
      // Jitter is a fixed function of the game clock and the point index, not random, so each
      // point shakes at its own rate.
      p.x += j * std::sin(50 * (3 * c + 9 * i));
      if (!s.flat) p.y += j * std::sin(65 * (c + 2 * i));
      p.z += j * std::sin(80 * (2 * c - 4 * i));
    }
    BOLT_AddPoint(&p, taper ? e * w0 : -1, 0);
  }
  BOLT_End();
  // Restores the width that BOLT_AddPoint overwrote with each point's taper.
  s.width = w0;
}

void GRID_DrawLinks(i32 singleIndex, const LinkPair* pairs, i32 count, f32 alpha) {
  f32 dt = GRID_Input.frameSeconds;
  GRID_CrackleTimer -= dt;
  if (GRID_CrackleTimer < 0) {
    // More pairs crackle faster and louder. Count 0 gives f 0.2, intervals of 0.05..0.29 s and
    // volume 0.6; count 4 or more gives f 1, a fixed 0.05 s and volume 1.
    f32 f = std::fmin(1.0f, (count + 1) * 0.2f);
    GRID_CrackleTimer = VIEW_RandFloat(0.05f, 0.3f * (1 - f));
    PEV_SoundTuned("SND_SELECT", VIEW_RandFloat(20000, 10000), 0.5f + 0.5f * f);
  }
  if (count == 0) {
    const CellRecord* s = LiveLeader(singleIndex);
    if (!s || !(GRID_CubeTypes[s->type].flags & CF_JOINS)) return;
    const CubeType& t = GRID_CubeTypes[s->type];
    Vec3 c = Centre(*s);
    FX_DrawGlare(&c, 3, 2 * alpha * t.r, 2 * alpha * t.g, 2 * alpha * t.b,
                 VIEW_RandFloat(1.0f, 0.4f) * (s->w + s->h) * alpha * 0.5f, 0);
    return;
  }
  const CellRecord* first = LiveLeader(pairs[0].a);
  if (!first) return;
  // Colour and material come from the first pair's type, and every bolt in this call uses them.
  const CubeType& t = GRID_CubeTypes[first->type];
  if (!t.linkMaterial) return;
  f32 kr = 2 * alpha * t.r, kg = 2 * alpha * t.g, kb = 2 * alpha * t.b;
  i32 m = MTL_Find(t.linkMaterial);
  // One glare per shape and call; a local set, never the board's visit stamp.
  i32 glared[GRID_SET_CAPACITY * 2];
  i32 glaredCount = 0;
  auto glare = [&](i32 index, Vec3 c, f32 size) {
    for (i32 k = 0; k < glaredCount; k++)
      if (glared[k] == index) return;
    glared[glaredCount++] = index;
    FX_DrawGlare(&c, 3, kr, kg, kb, VIEW_RandFloat(1.0f, 0.4f) * size, 0);
  };
  f32 c = g_Time.gameClock;
  // At most GRID_SET_CAPACITY pairs each add at most two indices, so glared never overflows.
  for (i32 i = 0; i < count && i < GRID_SET_CAPACITY; i++) {
    const CellRecord* a = LiveLeader(pairs[i].a);
    const CellRecord* b = LiveLeader(pairs[i].b);
    if (!a || !b) continue;
    BOLT_SetMaterial(m, 100);
    BOLT_SetColour(kr, kg, kb);
    QUAD3_SetUV(0, 0.5f, 1, 0.5f);
    // From the later record to the earlier, whichever way round the pair is stored;
    // the sideways wave follows that order too, so both storings give one bolt.
    if (pairs[i].a < pairs[i].b) std::swap(a, b);
    Vec3 ca = Centre(*a), cb = Centre(*b);
    Vec3 u = WithLength(Sub(ca, cb), 1);
    Vec3 w = {u.y, -u.x, 0};
    f32 sa = (a->w + a->h) * alpha * 0.5f, sb = (b->w + b->h) * alpha * 0.5f;
    glare(GRID_Index(a), ca, sa);
    glare(GRID_Index(b), cb, sb);
    BOLT_SetWidth(0.075f);
    BOLT_ResetWave();
    BOLT_SetWave(0.06f * (sa + sb), 2.0f, 10 * c, &w);
    BOLT_SetSegmentLength(0.2f);
    BOLT_SetJitter(0.1f, 1);
    BOLT_Draw(&ca, &cb, 1);
  }
}

void GRID_DrawDragBeam(f32* r, f32* g, f32* b) {
  const GridState& s = GRID_State;
  const CellRecord* grabbed = GRID_Record(s.grabbedContent);
  if (grabbed && grabbed->type != 0) {
    const CursorState& cur = CURSOR_State;
    const CubeType& t = GRID_CubeTypes[grabbed->type];
    BOLT_SetMaterial(t.linkMaterial ? MTL_Find(t.linkMaterial) : 0, 100);
    BOLT_SetColour(cur.glowR, cur.glowG, cur.glowB);
    QUAD3_SetUV(0, 0.5f, 1, 0.5f);
    Vec3 S = {cur.position.x, cur.position.y, 0};
    // The beam ends at the centre of the grabbed record's own cell, not at the centre of the whole
    // shape.
    Vec3 E = {grabbed->x + grabbed->slideX + 0.5f, grabbed->y + grabbed->slideY + 0.5f, 0};
    f32 L = Len(Sub(E, S));
    Vec3 u = WithLength(Sub(E, S), 1);
    Vec3 w = {u.y, -u.x, 0};
    // Three bolts, each thinner, more curved and faster than the last. Wave amplitude scales with
    // beam length, so at L 2 they bend by 0.06, 0.12 and 0.16. BOLT_ResetWave also zeroes jitter,
    // so the beam does not shake.
    static const f32 kBolts[3][4] = {{0.075f, 0.03f, 1.5f, 10}, {0.035f, 0.06f, 2.0f, 13}, {0.015f, 0.08f, 2.5f, 23}};
    f32 c = g_Time.gameClock;
    for (const auto& k : kBolts) {
      BOLT_SetWidth(k[0]);
      BOLT_ResetWave();
      BOLT_SetWave(L * k[1], k[2], c * k[3], &w);
      BOLT_SetSegmentLength(0.2f);
      BOLT_Draw(&S, &E, 1);
    }
    PEV_LoopOn(GRID_Play.plasmaLoop);
    FX_DrawGlare(&E, 3, cur.glowR, cur.glowG, cur.glowB, VIEW_RandFloat(0.6f, 0.3f), 0);
  }
  // The glow follows the grabbed shape, else the hovered one.
  const CellRecord* l = GRID_Record(s.grabbedShape);
  if (!l || l->type == 0) l = GRID_Record(s.hoverShape);
  if (l && l->type != 0) {
    // GRID_LeaderOf takes a non-const pointer. The output is the leader's type colour, doubled and
    // capped at 1.
    l = GRID_LeaderOf(const_cast<CellRecord*>(l));
    const CubeType& t = GRID_CubeTypes[l->type];
    *r = std::fmin(1.0f, 2 * t.r);
    *g = std::fmin(1.0f, 2 * t.g);
    *b = std::fmin(1.0f, 2 * t.b);
  } else {
    *r = *g = *b = 0;
  }
}
