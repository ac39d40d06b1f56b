// Particle spawning and simulation.
#include "graphics/particle_update.h"

#include <cmath>

#include "core/memory.h"
#include "core/random.h"

namespace {

// v x M for the rotation part of a basis matrix (rows: side, direction, up).
Vec3 RowTimes(Vec3 v, const Matrix4& m) {
  // The first three rows of m act as the axes, so a vector in the basis's local coordinates (x
  // side, y direction, z up) comes out in world coordinates.
  return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
          v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
          v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

Matrix4 Basis(Vec3 dir, Vec3 up) {
  Matrix4 m;
  MATRIX_FromDirUp(&m, dir, &up);
  return m;
}

bool IsZero(Vec3 v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

f32 Sample(const PfxCurve& c, f32 t, bool randoms) {
  return PFX_CurveValue(t, c.count, c.times, c.v[0], randoms ? c.v[1] : nullptr);
}

Vec3 SampleVec(const PfxCurve& c, f32 t) {
  return {PFX_CurveValue(t, c.count, c.times, c.v[0], nullptr),
          PFX_CurveValue(t, c.count, c.times, c.v[1], nullptr),
          PFX_CurveValue(t, c.count, c.times, c.v[2], nullptr)};
}

void Remove(void** list, i32* count, i32 index) {
  // The entry is freed and the last one moved into its slot, so order is not kept; callers do not
  // advance their index after a removal, so the moved entry is still visited.
  MEM_Free(list[index], "PFX Instance");
  list[index] = list[*count - 1];
  --*count;
}

EmitterInstance* NewEmitter(const EmitterDef* def, i32 instanceId) {
  PfxLists* L = PFX_Lists();
  // Returns null when the emitter list is full or allocation fails; t starts just above 0 and the
  // axes default to forward +Y, up +Z.
  if (L->emitterCount >= PFX_MAX_EMITTERS) return nullptr;
  EmitterInstance* e = static_cast<EmitterInstance*>(MEM_AllocZero(sizeof(EmitterInstance), "PFX Instance"));
  if (!e) return nullptr;
  e->instanceId = instanceId;
  e->definition = def;
  e->lifetime = RAND_Float(def->lifeBase, def->lifeRange);
  e->t = 0.001f;
  e->up = {0.0f, 0.0f, 1.0f};
  e->direction = {0.0f, 1.0f, 0.0f};
  L->emitters[L->emitterCount++] = e;
  return e;
}

// Up along the particle's flight, direction a fixed vector at right angles to it.
void AxesFromVelocity(EmitterInstance* e, const Particle* q) {
  Vec3 up = q->velocity;
  // A still particle leaves the previous up axis unchanged.
  if (!IsZero(up)) e->up = *VEC_Normalise(&up);
  e->direction = {0.1f, 0.8f, 0.1f};
  VEC_MakePerpendicular(&e->up, &e->direction);
}

void FreeChildEmitter(const Particle* q, i32 k) {
  // A child started by an ignition time takes the particle's position, colour and flight axes once
  // and has no parent, so it lives on independently.
  const EffectDefinition* d = q->type->definition;
  EmitterInstance* e = NewEmitter(&d->emitters[q->type->etypes[k]], q->instanceId);
  if (!e) return;
  e->colour = q->colour;
  e->position = q->position;
  AxesFromVelocity(e, q);
}

bool OwnerDying(SceneObject* owner) {
  const PfxOwnerHooks* h = PFX_OwnerHooks();
  return owner && h->dying && h->dying(owner);
}

void OwnerFrame(SceneObject* owner, Vec3* position, Vec3* direction, Vec3* up) {
  const PfxOwnerHooks* h = PFX_OwnerHooks();
  if (owner && h->frame) h->frame(owner, position, direction, up);
}

void FireFromPlacement(PendingEffect* p) {
  const EffectPlacement* L = p->placement;
  // When there is an owner and a frame hook, the owner's frame refreshes the pending effect's
  // position and axes before each firing.
  OwnerFrame(p->owner, &p->position, &p->direction, &p->up);
  const EffectDefinition* d = L->definition;
  EmitterInstance* e = NewEmitter(&d->emitters[L->emitterIndex], p->instanceId);
  if (!e) return;
  e->position = L->offset;
  e->direction = L->direction;
  e->up = L->up;
  e->owner = p->owner;
  VEC_Normalise(&e->up);
  VEC_MakePerpendicular(&e->up, &e->direction);
  // The placement's colour is packed as opaque ARGB.
  e->colour = 0xFF000000u | (u32(L->red) << 16) | (u32(L->green) << 8) | u32(L->blue);
  // The placement's offset and axes are in the effect's frame.
  const Matrix4 m = Basis(p->direction, p->up);
  // The offset and axes are turned into the effect's frame, then the offset is moved to the
  // effect's position.
  e->position = RowTimes(e->position, m);
  e->direction = RowTimes(e->direction, m);
  e->up = RowTimes(e->up, m);
  VEC_Add(&e->position, p->position);
}

u32 PackColour(i32 r, i32 g, i32 b, i32 a) {
  auto clamp = [](i32 v) { return u32(v < 0 ? 0 : v > 255 ? 255 : v); };
  // Each channel is clamped to 0..255 before packing as ARGB; for example, 300 packs as 255 and -5
  // as 0.
  return (clamp(a) << 24) | (clamp(r) << 16) | (clamp(g) << 8) | clamp(b);
}

void Spawn(EmitterInstance* e) {
  PfxLists* L = PFX_Lists();
  const EmitterDef* def = e->definition;
  const EffectDefinition* d = def->definition;
  Particle* q = static_cast<Particle*>(MEM_AllocZero(sizeof(Particle), "PFX Instance"));
  if (!q) return;
  const f32 t = e->t;
  // The type is chosen with RAND_Int from the emitter's type list; lifetime, size, spin and colour
  // ratio are then sampled at the emitter's life fraction, each somewhere between the curve and
  // its random curve.
  q->type = &d->types[def->ptypes[RAND_Int(0, def->ptypeCount)]];
  q->t = 0.001f;
  q->instanceId = e->instanceId;
  q->lifetime = Sample(def->plt, t, true);
  // There is no capacity test here: the caller, UpdateEmitters, stops before the particle list is
  // full.
  L->particles[L->particleCount++] = q;

  q->size = Sample(def->psm, t, true);
  q->angle = RAND_Float(0.0f, 6.2831855f);
  q->spin = Sample(def->prm, t, true);
  q->colourRatio = Sample(def->pcr, t, true);
  // Types flagged rgbfe take the emitter's colour, and UpdateParticles then changes only its
  // alpha.
  if (q->type->rgbfe) q->colour = e->colour;

  // Normally the velocity comes from the direction curves; with matchOffset it points along the
  // spawn offset at the sampled speed, and a zero offset gives no velocity.
  if (!def->matchOffset) {
    q->velocity = PFX_SpawnVelocity(e);
    Vec3 offset = PFX_SpawnOffset(e);
    q->position = e->position;
    VEC_Add(&q->position, offset);
  } else {
    Vec3 offset = PFX_SpawnOffset(e);
    q->position = e->position;
    VEC_Add(&q->position, offset);
    q->velocity = offset;
    if (!IsZero(offset)) VEC_SetLength(&q->velocity, Sample(def->ev, t, true));
  }
  q->velocity = RowTimes(q->velocity, Basis(e->direction, e->up));

  const ParticleType* type = q->type;
  // Mode 1 starts at the first frame, since UpdateFrame ties it to life; other modes start on a
  // frame drawn with RAND_Int from the type's range.
  q->frame = type->frameMode == 1 ? type->firstFrame
                                  : RAND_Int(type->firstFrame, type->lastFrame - type->firstFrame + 1);
  for (i32 k = 0; k < type->etypeCount; ++k) {
    // Children with ignition 0 start with the particle and stay bound to it as their parent; later
    // ignitions are started by UpdateParticles. The loop stops at the first child that the full
    // emitter list refuses.
    if (type->ignition[k] != 0.0f) continue;
    EmitterInstance* child = NewEmitter(&d->emitters[type->etypes[k]], q->instanceId);
    if (!child) break;
    child->parent = q;
    child->position = q->position;
    child->colour = q->colour;
  }
}

void UpdatePending(f32 dt) {
  PfxLists* L = PFX_Lists();
  for (i32 i = 0; i < L->pendingCount;) {
    PendingEffect* p = L->pending[i];
    p->delayLeft -= dt;
    if (p->delayLeft <= 0.0f) {
      // With the emitter list full, the firing is skipped but still counted, so repeats keep their
      // schedule; a placement fires repeatCount + 1 times before removal.
      if (L->emitterCount < PFX_MAX_EMITTERS) FireFromPlacement(p);
      if (p->firingsDone < p->placement->repeatCount) {
        ++p->firingsDone;
        p->delayLeft = p->placement->repeatInterval;
      } else {
        Remove(reinterpret_cast<void**>(L->pending), &L->pendingCount, i);
        continue;
      }
    }
    // An effect whose owner is dying is dropped, even with firings left.
    if (OwnerDying(p->owner)) {
      Remove(reinterpret_cast<void**>(L->pending), &L->pendingCount, i);
      continue;
    }
    ++i;
  }
}

void UpdateEmitters(f32 dt) {
  PfxLists* L = PFX_Lists();
  for (i32 i = 0; i < L->emitterCount;) {
    EmitterInstance* e = L->emitters[i];
    // A lifetime of 0 marks a burst; otherwise t is the clamped life fraction.
    if (e->lifetime == 0.0f) {
      e->t = 0.0f;
    } else {
      if (e->age > e->lifetime) e->age = e->lifetime;
      e->t = e->age / e->lifetime;
    }
    // An emitter bound to a particle copies its age and lifetime and so ends with it; other
    // emitters follow their owner's frame.
    if (const Particle* q = e->parent) {
      e->position = q->position;
      AxesFromVelocity(e, q);
      e->colour = q->colour;
      e->age = q->age;
      e->lifetime = q->lifetime;
      e->t = q->t;
    } else {
      OwnerFrame(e->owner, &e->position, &e->direction, &e->up);
    }
    f32 rate = Sample(e->definition->er, e->t, true);
    bool emits = true;
    // A burst always emits at least one particle; a continuous emitter with no positive rate emits
    // none this frame.
    if (e->lifetime == 0.0f && rate < 1.0f) {
      rate = 1.0f;
    } else if (rate <= 0.0f) {
      emits = false;
    }
    if (emits) {
      const f32 interval = 1.0f / rate;
      // A burst steps its clock from age - 1 to age; the slack keeps rounding in the
      // sum of the steps from losing the last particle (a rate of 3 would give 2).
      f32 slack = 0.0f;
      // Example: rate 3 gives an interval of 1/3; at age 0 the clock starts at -1, and spawns
      // happen at clock -1, -2/3 and -1/3 before the clock reaches 0.
      if (e->lifetime == 0.0f) {
        e->emissionClock = e->age - 1.0f;
        slack = interval * 0.001f;
      }
      while (e->emissionClock + interval <= e->age + slack) {
        // For a burst, interval * rate is 1, so t runs 1, 2/3, 1/3 at rate 3; otherwise t is the
        // clock's place in the emitter's life.
        e->t = e->lifetime == 0.0f ? -e->emissionClock / (interval * rate)
                                   : e->emissionClock / e->lifetime;
        // A full particle list ends this emitter's emission for the frame; the
        // particles it could not make are not owed later: the clock moves past them.
        if (L->particleCount >= PFX_MAX_PARTICLES) {
          // Example: age 2.0, clock 1.0 and interval 0.25 give 4 missed steps, so the clock moves
          // to 2.0 and the next frame spawns no backlog.
          const f32 missed = std::floor((e->age + slack - e->emissionClock) / interval);
          if (missed > 0.0f) e->emissionClock += missed * interval;
          break;
        }
        Spawn(e);
        e->emissionClock += interval;
      }
    }
    // A burst's lifetime is 0, so for a positive step it is removed after its first pass; owner
    // death removes any emitter.
    e->age += dt;
    if (e->age > e->lifetime || OwnerDying(e->owner)) {
      Remove(reinterpret_cast<void**>(L->emitters), &L->emitterCount, i);
      continue;
    }
    ++i;
  }
}

// Mode 1 maps life to frames: first 2, last 5 and t 0.5 give 2 + int(4 × 0.5) = 4. Mode 2 steps
// through the range every frameTime and wraps; mode 3 jumps to a random frame, stepping on instead
// if it drew the current one. Other modes keep the frame.
void UpdateFrame(Particle* q, f32 dt) {
  const ParticleType* type = q->type;
  const i32 first = type->firstFrame, last = type->lastFrame;
  switch (type->frameMode) {
    case 1:
      q->frame = first + i32(f32(last - first + 1) * q->t);
      break;
    case 2:
      q->frameTimer += dt;
      if (q->frameTimer > type->frameTime) {
        q->frameTimer -= type->frameTime;
        if (++q->frame > last) q->frame = first;
      }
      break;
    case 3:
      q->frameTimer += dt;
      if (q->frameTimer > type->frameTime) {
        q->frameTimer -= type->frameTime;
        i32 r = RAND_Int(first, last - first + 1);
        if (r != q->frame) {
          q->frame = r;
        } else if (++q->frame > last) {
          q->frame = first;
        }
      }
      break;
    default:
      break;
  }
}

void UpdateParticles(f32 dt) {
  PfxLists* L = PFX_Lists();
  const Vec3 gravity = PFX_GravityDir();
  for (i32 i = 0; i < L->particleCount;) {
    Particle* q = L->particles[i];
    const ParticleType* type = q->type;
    q->age += dt;
    if (q->age < q->lifetime) {
      const f32 oldT = q->t;
      q->t = q->age / q->lifetime;
      // Each child fires once, when its ignition time falls in (old t, new t]; ignition 0 is
      // handled at spawn and 1 at death, since t stays below 1 while alive.
      for (i32 k = 0; k < type->etypeCount; ++k)
        if (type->ignition[k] > oldT && type->ignition[k] <= q->t) FreeChildEmitter(q, k);
      q->angle += Sample(type->pr, q->t, false) * q->spin * dt;
      // Drag removes dt / airRes of the velocity each step: airRes 0.5 and dt 0.05 take away 10%.
      if (type->airRes > 0.0f) {  // no air resistance without a positive time constant
        const f32 k = dt / type->airRes;
        q->velocity.x -= q->velocity.x * k;
        q->velocity.y -= q->velocity.y * k;
        q->velocity.z -= q->velocity.z * k;
      }
      // Gravity is added after drag and before the move, so the position uses this step's
      // velocity.
      const f32 g = type->gravity * dt;
      q->velocity.x += gravity.x * g;
      q->velocity.y += gravity.y * g;
      q->velocity.z += gravity.z * g;
      q->position.x += q->velocity.x * dt;
      q->position.y += q->velocity.y * dt;
      q->position.z += q->velocity.z * dt;
      i32 r, gr, b, a;
      PFX_ParticleColour(q, &r, &gr, &b, &a);
      // rgbfe particles keep their inherited colour and take only their alpha from the curves.
      if (!type->rgbfe)
        q->colour = PackColour(r, gr, b, a);
      else
        q->colour = (q->colour & 0x00FFFFFFu) | (PackColour(0, 0, 0, a) & 0xFF000000u);
      UpdateFrame(q, dt);
      ++i;
      continue;
    }
    // A dead particle starts its ignition-1 children, then releases emitters bound to it: set to
    // the end of their life, they no longer point at the freed particle and are removed in the
    // next emitter pass.
    for (i32 k = 0; k < type->etypeCount; ++k)
      if (type->ignition[k] == 1.0f) FreeChildEmitter(q, k);
    for (i32 e = 0; e < L->emitterCount; ++e) {
      EmitterInstance* em = L->emitters[e];
      if (em->parent == q) {
        em->parent = nullptr;
        em->age = em->lifetime;
      }
    }
    Remove(reinterpret_cast<void**>(L->particles), &L->particleCount, i);
  }
}

}  // namespace

f32 PFX_CurveValue(f32 t, i32 count, const f32* times, const f32* values, const f32* randoms) {
  // Missing data gives 0, and a single key gives its value. Example: times {0, 0.5, 1} and values
  // {10, 20, 40} at t 0.75 pick segment 1 with f 0.5, giving 30; a zero-length segment uses its
  // start.
  if (count <= 0 || !times || !values) return 0.0f;
  if (count == 1) return values[0];
  // The first segment that holds t; times outside 0..1 use the end segments.
  i32 i = 0;
  while (i < count - 2 && t > times[i + 1]) ++i;
  f32 span = times[i + 1] - times[i];
  f32 f = span > 0.0f ? (t - times[i]) / span : 0.0f;
  if (f < 0.0f) f = 0.0f;
  if (f > 1.0f) f = 1.0f;
  f32 v = values[i] + (values[i + 1] - values[i]) * f;
  // With randoms, a second curve is read the same way, and the result lies at a random point
  // between the two.
  if (!randoms) return v;
  f32 w = randoms[i] + (randoms[i + 1] - randoms[i]) * f;
  return v + (w - v) * RAND_Float(0.0f, 1.0f);
}

Vec3 PFX_RandomVector(f32 length) {
  // Each component is drawn from -2048..2047 and the vector is scaled to the length; an all-zero
  // draw stays the zero vector.
  Vec3 v = {f32((RAND_Draw() & 4095) - 2048), f32((RAND_Draw() & 4095) - 2048),
            f32((RAND_Draw() & 4095) - 2048)};
  if (!IsZero(v)) VEC_SetLength(&v, length);
  return v;
}

Vec3 PFX_SpawnOffset(const EmitterInstance* e) {
  const EmitterDef* def = e->definition;
  Vec3 ext = SampleVec(def->eod, e->t);
  // Clustering shrinks all three extents by one shared random factor, pulling spawns towards the
  // emitter.
  if (def->cluster) {
    f32 k = RAND_Float(0.0f, 1.0f);
    ext = {ext.x * k, ext.y * k, ext.z * k};
  }
  // A sphere scales a random direction of random length by the extents, axis by axis; a box draws
  // each axis separately within its extent.
  if (def->type == PFX_SHAPE_SPHERE) {
    Vec3 d = PFX_RandomVector(RAND_Float(0.01f, 0.99f));
    return {d.x * ext.x, d.y * ext.y, d.z * ext.z};
  }
  if (def->type == PFX_SHAPE_BOX) {
    f32 x = RAND_Float(-ext.x, 2.0f * ext.x);
    f32 y = RAND_Float(-ext.y, 2.0f * ext.y);
    f32 z = RAND_Float(-ext.z, 2.0f * ext.z);
    return {x, y, z};
  }
  return {0.0f, 0.0f, 0.0f};  // other shapes spawn at the emitter
}

Vec3 PFX_SpawnVelocity(const EmitterInstance* e) {
  const EmitterDef* def = e->definition;
  // The base direction plus a per-axis random spread is rescaled to a sampled speed, so the curves
  // set only its direction; a zero sum gives no velocity.
  Vec3 v = SampleVec(def->ed, e->t);
  Vec3 s = SampleVec(def->erd, e->t);
  v.x += RAND_Float(-s.x, 2.0f * s.x);
  v.y += RAND_Float(-s.y, 2.0f * s.y);
  v.z += RAND_Float(-s.z, 2.0f * s.z);
  f32 speed = Sample(def->ev, e->t, true);
  if (!IsZero(v)) VEC_SetLength(&v, speed);
  return v;
}

void PFX_ParticleColour(const Particle* q, i32* r, i32* g, i32* b, i32* a) {
  const ParticleType* type = q->type;
  i32* out[4] = {r, g, b, a};
  for (i32 c = 0; c < 4; ++c) {
    f32 c0 = PFX_CurveValue(q->t, type->pc0.count, type->pc0.times, type->pc0.v[c], nullptr);
    f32 c1 = PFX_CurveValue(q->t, type->pc1.count, type->pc1.times, type->pc1.v[c], nullptr);
    // Each channel blends the two colour curves by the particle's colour ratio and scales the
    // result to 0..255.
    f32 v = (c0 + (c1 - c0) * q->colourRatio) * 255.0f;
    // Kept in range of the conversion; packing limits it to a byte.
    if (!(v > -65536.0f)) v = -65536.0f;
    if (v > 65536.0f) v = 65536.0f;
    *out[c] = i32(v);
  }
}

void PFX_Update(f32 dt) {
  // A zero step changes nothing. Otherwise pending effects fire first, so their new emitters, and
  // the particles those spawn, are updated in the same call.
  if (dt == 0.0f) return;
  if (PFX_OwnerHooks()->clearCurrent) PFX_OwnerHooks()->clearCurrent();
  UpdatePending(dt);
  UpdateEmitters(dt);
  UpdateParticles(dt);
}
