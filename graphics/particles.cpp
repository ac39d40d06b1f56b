// Particle effect definitions, slots and starting/stopping effects.
#include "graphics/particles.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/archive.h"
#include "core/log.h"
#include "core/memory.h"
#include "graphics/material.h"

namespace {

EffectSlot s_Slots[PFX_SLOTS];
// Instance ids start at 1, so 0 is free to mean that no effect was started.
i32 s_InstanceCounter = 1;
Vec3 s_Gravity = {0.0f, 0.0f, -1.0f};
PfxLists s_Lists;

// Bounds-checked little-endian reads from the block.
struct Reader {
  const u8* data;
  u32 size;

  // Comparing bytes with size - offset, rather than summing offset + bytes, keeps the test from
  // wrapping around for large values.
  bool Has(u32 offset, u32 bytes) const { return offset <= size && bytes <= size - offset; }
  // memcpy reads the four bytes at any alignment.
  i32 I32(u32 offset) const {
    i32 v;
    std::memcpy(&v, data + offset, 4);
    return v;
  }
  u32 U32(u32 offset) const {
    u32 v;
    std::memcpy(&v, data + offset, 4);
    return v;
  }
  f32 F32(u32 offset) const {
    f32 v;
    std::memcpy(&v, data + offset, 4);
    return v;
  }
  Vec3 V3(u32 offset) const { return {F32(offset), F32(offset + 4), F32(offset + 8)}; }
};

// Walks the variable part: curves and script blocks, in record order.
struct VariableCursor {
  const Reader* r;
  u32 cursor;
  f32* out;        // where curve arrays are copied (null in the sizing pass)
  // Running count of floats; the sizing pass's final value sets how big the owned curve array is.
  u32 floatsUsed;
  const char* why;

  // recordOffset points inside a fixed record that ParseFixed already bounds-checked. `arrays`
  // counts the times array too, so 3 means times, values and randoms. For example, n=3 and
  // arrays=3 take 9 floats (36 bytes): times at dst, v[0] at dst+3, v[1] at dst+6.
  bool Curve(u32 recordOffset, i32 arrays, PfxCurve* curve) {
    i32 n = r->I32(recordOffset);
    if (n < 2) return Fail("a curve has fewer than two keys");
    const u32 bytes = u32(n) * u32(arrays) * 4u;
    // A key count larger than the block's float count cannot fit, and Has rejects a short tail,
    // both before any key is read.
    if (u32(n) > r->size / 4 || !r->Has(cursor, bytes)) return Fail("a curve runs past the block");
    curve->count = n;
    curve->times = nullptr;
    for (i32 a = 0; a < 4; ++a) curve->v[a] = nullptr;
    // Times: from 0 to 1, increasing.
    f32 prev = 0.0f;
    for (i32 k = 0; k < n; ++k) {
      f32 t = r->F32(cursor + u32(k) * 4u);
      // The first key must be exactly 0 and each later key strictly greater. {0, 0.5, 1} passes,
      // while {0, 0.5, 0.5, 1} fails at the repeated 0.5.
      bool ok = k == 0 ? t == 0.0f : t > prev;
      if (!ok) return Fail("curve keys are not increasing from 0");
      prev = t;
    }
    if (prev != 1.0f) return Fail("a curve does not end at 1");
    for (i32 a = 0; a < arrays; ++a) {
      for (i32 k = 0; k < n; ++k) {
        f32 v = r->F32(cursor + (u32(a) * u32(n) + u32(k)) * 4u);
        if (!std::isfinite(v)) return Fail("a curve value is not a number");
      }
    }
    // In the sizing pass out is null, so the pointers stay null and only floatsUsed and cursor
    // move.
    if (out) {
      f32* dst = out + floatsUsed;
      std::memcpy(dst, r->data + cursor, bytes);
      curve->times = dst;
      for (i32 a = 1; a < arrays; ++a) curve->v[a - 1] = dst + a * n;
    }
    floatsUsed += u32(n) * u32(arrays);
    cursor += bytes;
    return true;
  }
  // A length-prefixed block that is skipped; only its length is kept, and its bytes are not
  // copied.
  bool Script(u32* length) {
    if (!r->Has(cursor, 4)) return Fail("a script length runs past the block");
    u32 l = r->U32(cursor);
    cursor += 4;
    if (!r->Has(cursor, l)) return Fail("a script block runs past the block");
    cursor += l;
    *length = l;
    return true;
  }
  bool Fail(const char* reason) {
    why = reason;
    return false;
  }
};

// Variable parts follow the fixed records: for each emitter, nine curves and a script; then for
// each type, four curves and a script. Both passes must walk in this same order for the copy to
// match the sizing.
bool ReadVariableParts(u32 start, EffectDefinition* d, VariableCursor* c) {
  c->cursor = start;
  // Fixed records lie as header, placements, emitters, then types, which is the same order
  // ParseFixed steps through.
  const u32 emitterBase = PFX_HEADER_SIZE + u32(d->placementCount) * PFX_PLACEMENT_SIZE;
  const u32 typeBase = emitterBase + u32(d->emitterCount) * PFX_EMITTER_SIZE;
  for (i32 i = 0; i < d->emitterCount; ++i) {
    const u32 o = emitterBase + u32(i) * PFX_EMITTER_SIZE;
    EmitterDef& e = d->emitters[i];
    if (!c->Curve(o + 96, 3, &e.er) || !c->Curve(o + 112, 3, &e.plt) ||
        !c->Curve(o + 128, 3, &e.psm) || !c->Curve(o + 144, 3, &e.prm) ||
        !c->Curve(o + 160, 3, &e.pcr) || !c->Curve(o + 176, 4, &e.eod) ||
        !c->Curve(o + 196, 4, &e.ed) || !c->Curve(o + 216, 4, &e.erd) ||
        !c->Curve(o + 236, 3, &e.ev) || !c->Script(&e.scriptLength))
      return false;
  }
  for (i32 i = 0; i < d->typeCount; ++i) {
    const u32 o = typeBase + u32(i) * PFX_TYPE_SIZE;
    ParticleType& t = d->types[i];
    if (!c->Curve(o + 88, 2, &t.ps) || !c->Curve(o + 100, 2, &t.pr) ||
        !c->Curve(o + 112, 5, &t.pc0) || !c->Curve(o + 136, 5, &t.pc1) ||
        !c->Script(&t.scriptLength))
      return false;
  }
  return true;
}

bool Finite(std::initializer_list<f32> values);

// The counts at header offsets 240 to 248 are capped at 20 each. That keeps fixedEnd at most
// 252+2000+5120+4400 = 11772, so the sum cannot wrap.
bool ParseFixed(const Reader& r, EffectDefinition* d, const char** why) {
  auto fail = [why](const char* reason) {
    *why = reason;
    return false;
  };
  if (!r.Has(0, PFX_HEADER_SIZE)) return fail("the block is shorter than the header");
  d->emitterCount = r.I32(240);
  d->typeCount = r.I32(244);
  d->placementCount = r.I32(248);
  if (d->emitterCount < 0 || d->emitterCount > PFX_MAX_DEF_EMITTERS || d->typeCount < 0 ||
      d->typeCount > PFX_MAX_DEF_TYPES || d->placementCount < 0 ||
      d->placementCount > PFX_MAX_DEF_PLACEMENTS)
    return fail("a record count is out of range");
  const u32 fixedEnd = PFX_HEADER_SIZE + u32(d->placementCount) * PFX_PLACEMENT_SIZE +
                       u32(d->emitterCount) * PFX_EMITTER_SIZE + u32(d->typeCount) * PFX_TYPE_SIZE;
  if (!r.Has(0, fixedEnd)) return fail("the records run past the block");

  // o carries on across all three loops, so each record starts where the previous one ended.
  u32 o = PFX_HEADER_SIZE;
  for (i32 i = 0; i < d->placementCount; ++i, o += PFX_PLACEMENT_SIZE) {
    EffectPlacement& p = d->placements[i];
    p.definition = d;
    p.delay = r.F32(o + 36);
    p.emitterIndex = r.I32(o + 40);
    p.repeatInterval = r.F32(o + 44);
    p.repeatCount = r.I32(o + 48);
    p.offset = r.V3(o + 52);
    p.direction = r.V3(o + 64);
    p.up = r.V3(o + 76);
    // Only the low byte of each stored colour int is kept.
    p.red = u8(r.I32(o + 88));
    p.green = u8(r.I32(o + 92));
    p.blue = u8(r.I32(o + 96));
    if (p.emitterIndex < 0 || p.emitterIndex >= d->emitterCount)
      return fail("a placement names a missing emitter");
    if (!Finite({p.delay, p.repeatInterval, p.offset.x, p.offset.y, p.offset.z, p.direction.x,
                 p.direction.y, p.direction.z, p.up.x, p.up.y, p.up.z}))
      return fail("a placement value is not a number");
  }
  for (i32 i = 0; i < d->emitterCount; ++i, o += PFX_EMITTER_SIZE) {
    EmitterDef& e = d->emitters[i];
    e.definition = d;
    e.type = r.I32(o + 36);
    e.lifeBase = r.F32(o + 40);
    e.lifeRange = r.F32(o + 44);
    e.ptypeCount = r.I32(o + 48);
    if (e.ptypeCount < 1 || e.ptypeCount > PFX_MAX_PTYPES)
      return fail("an emitter's particle-type count is out of range");
    // All ten slots at offsets 52 to 88 are read, but only the first ptypeCount slots must name a
    // real type.
    for (i32 k = 0; k < PFX_MAX_PTYPES; ++k) {
      e.ptypes[k] = r.I32(o + 52 + u32(k) * 4);
      if (k < e.ptypeCount && (e.ptypes[k] < 0 || e.ptypes[k] >= d->typeCount))
        return fail("an emitter names a missing particle type");
    }
    if (!Finite({e.lifeBase, e.lifeRange})) return fail("an emitter's life is not a number");
    e.matchOffset = r.data[o + 92];
    e.cluster = r.data[o + 93];
  }
  for (i32 i = 0; i < d->typeCount; ++i, o += PFX_TYPE_SIZE) {
    ParticleType& t = d->types[i];
    t.definition = d;
    t.etypeCount = r.I32(o + 40);
    if (t.etypeCount < 0 || t.etypeCount > PFX_MAX_ETYPES)
      return fail("a particle type's child-emitter count is out of range");
    // Child emitter indices sit at 44 to 56 and their ignition values at 60 to 72; only the first
    // etypeCount indices are checked.
    for (i32 k = 0; k < PFX_MAX_ETYPES; ++k) {
      t.etypes[k] = r.I32(o + 44 + u32(k) * 4);
      t.ignition[k] = r.F32(o + 60 + u32(k) * 4);
      if (k < t.etypeCount && (t.etypes[k] < 0 || t.etypes[k] >= d->emitterCount))
        return fail("a particle type names a missing emitter");
    }
    t.gravity = r.F32(o + 76);
    t.airRes = r.F32(o + 80);
    t.rgbfe = r.data[o + 84];
    std::memcpy(t.texture, r.data + o + 160, 32);
    // Forces a terminator so that a 32-byte name with no zero stays a string.
    t.texture[31] = 0;
    t.material = 0;
    t.cellWidth = r.F32(o + 192);
    t.cellHeight = r.F32(o + 196);
    t.firstFrame = r.I32(o + 200);
    t.lastFrame = r.I32(o + 204);
    t.frameMode = r.I32(o + 208);
    t.frameTime = r.F32(o + 212);
    // The drawing divides by the cell size: a frame cell must lie inside the texture.
    if (!(t.cellWidth > 0.0f && t.cellWidth <= 1.0f && t.cellHeight > 0.0f && t.cellHeight <= 1.0f))
      return fail("a frame cell size is out of range");
    if (t.firstFrame < 0 || t.lastFrame < t.firstFrame || t.lastFrame > PFX_MAX_FRAME)
      return fail("a frame range is out of range");
    if (!Finite({t.gravity, t.airRes, t.frameTime, t.ignition[0], t.ignition[1], t.ignition[2],
                 t.ignition[3]}))
      return fail("a particle-type value is not a number");
  }
  return true;
}

bool Finite(std::initializer_list<f32> values) {
  for (f32 v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// Frees the item and moves the last pointer into its place, so the order is not kept. Callers walk
// backwards, so the moved item has already been visited.
void RemoveAt(void** list, i32* count, i32 index) {
  MEM_Free(list[index], "PFX Instance");
  list[index] = list[*count - 1];
  --*count;
}

}  // namespace

// why is optional. Zeroing d first means that on any failure, curveData and every curve pointer
// are null and nothing is allocated.
bool PFX_Parse(const u8* data, u32 size, EffectDefinition* d, const char** why) {
  const char* unused;
  if (!why) why = &unused;
  *why = "";
  std::memset(d, 0, sizeof(*d));
  if (!data) {
    *why = "no data";
    return false;
  }
  Reader r = {data, size};
  if (!ParseFixed(r, d, why)) return false;
  // Equal to ParseFixed's fixedEnd, the point where the variable parts begin.
  const u32 varStart = PFX_HEADER_SIZE + u32(d->placementCount) * PFX_PLACEMENT_SIZE +
                       u32(d->emitterCount) * PFX_EMITTER_SIZE + u32(d->typeCount) * PFX_TYPE_SIZE;
  // Sizing pass, then the copy into one owned array.
  VariableCursor sizing = {&r, 0, nullptr, 0, ""};
  if (!ReadVariableParts(varStart, d, &sizing)) {
    *why = sizing.why;
    return false;
  }
  // The extra 4 bytes keep the request non-zero when the effect has no curves at all.
  d->curveData = static_cast<f32*>(MEM_Alloc(sizing.floatsUsed * 4u + 4u, "PFX Curves"));
  if (!d->curveData) {
    *why = "out of memory";
    return false;
  }
  VariableCursor copy = {&r, 0, d->curveData, 0, ""};
  // Walks the same bytes as the sizing pass, so it takes the same path and fills exactly
  // sizing.floatsUsed floats.
  ReadVariableParts(varStart, d, &copy);
  return true;
}

// A missing texture is only logged; the material index from MTL_AutoMaterial is kept either way.
EffectDefinition* PFX_FixUp(EffectDefinition* d) {
  for (i32 i = 0; i < d->typeCount; ++i) {
    ParticleType& t = d->types[i];
    t.material = MTL_AutoMaterial(t.texture, 4, nullptr, nullptr);
    Material* m = MTL_Get(t.material);
    if (!m || m->texture == 0) LOG_Print("PFX : Missing Texture : %s", t.texture);
  }
  return d;
}

void PFX_FreeDefinition(EffectDefinition* d) {
  if (!d) return;
  MEM_Free(d->curveData, "PFX Curves");
  MEM_Free(d, "PFX Definition");
}

// Slot 0 is reserved for none. Names are only cleared all at once, so slots fill in order from 1
// and the first empty slot ends the search. Names are compared on their first 31 characters. A
// failed parse leaves the name claimed with no definition, so a later load under that name parses
// again.
i32 PFX_Load(const char* name, const u8* data, u32 size) {
  if (!name) return 0;
  i32 slot = 0;
  for (i32 i = 1; i < PFX_SLOTS; ++i) {
    if (s_Slots[i].name[0] == 0) {
      std::strncpy(s_Slots[i].name, name, sizeof(s_Slots[i].name) - 1);
      slot = i;
      break;
    }
    if (std::strncmp(s_Slots[i].name, name, sizeof(s_Slots[i].name) - 1) == 0) {
      slot = i;
      break;
    }
  }
  if (slot == 0) {
    LOG_Print("PFX : No free effect slot for %s", name);
    return 0;
  }
  // Loading a name that already has a definition returns its slot without reading the new data.
  if (s_Slots[slot].definition) return slot;  // the first definition stays
  EffectDefinition* d = static_cast<EffectDefinition*>(MEM_Alloc(sizeof(EffectDefinition), "PFX Definition"));
  if (!d) return slot;
  const char* why = "";
  if (!PFX_Parse(data, size, d, &why)) {
    LOG_Print("PFX : Bad effect %s : %s", name, why);
    MEM_Free(d, "PFX Definition");
    return slot;
  }
  s_Slots[slot].definition = PFX_FixUp(d);
  return slot;
}

i32 PFX_LoadCID(const char* cid, const char* slotName) {
  LMO_ClearLoadedFlag(cid);
  u8* data = LMO_LoadCID(cid, true);
  if (!data) return 0;
  return PFX_Load(slotName, data, g_Content.size);
}

// Zeroes the slots without freeing anything; PFX_Clear frees definitions and instances.
void PFX_Init() {
  std::memset(s_Slots, 0, sizeof(s_Slots));
  s_Lists.pendingCount = s_Lists.emitterCount = s_Lists.particleCount = 0;
  s_InstanceCounter = 1;
}

void PFX_FreeInstances() {
  for (i32 i = 0; i < s_Lists.pendingCount; ++i) MEM_Free(s_Lists.pending[i], "PFX Instance");
  for (i32 i = 0; i < s_Lists.emitterCount; ++i) MEM_Free(s_Lists.emitters[i], "PFX Instance");
  for (i32 i = 0; i < s_Lists.particleCount; ++i) MEM_Free(s_Lists.particles[i], "PFX Instance");
  s_Lists.pendingCount = s_Lists.emitterCount = s_Lists.particleCount = 0;
  s_InstanceCounter = 1;
}

void PFX_Clear() {
  // PFX_FreeDefinition returns early on null, so empty slots are passed in as they are.
  for (i32 i = 0; i < PFX_SLOTS; ++i) PFX_FreeDefinition(s_Slots[i].definition);
  std::memset(s_Slots, 0, sizeof(s_Slots));
  PFX_FreeInstances();
}

i32 PFX_Find(const char* name) {
  if (!name) return 0;
  for (i32 i = 1; i < PFX_SLOTS; ++i)
    if (s_Slots[i].name[0] && std::strcmp(s_Slots[i].name, name) == 0) return i;
  return 0;
}

void PFX_SwapMaterial(i32 slot, i32 oldMaterial, i32 newMaterial) {
  if (slot <= 0 || slot >= PFX_SLOTS || !s_Slots[slot].definition) return;
  EffectDefinition* d = s_Slots[slot].definition;
  for (i32 i = 0; i < d->typeCount; ++i)
    if (d->types[i].material == oldMaterial) d->types[i].material = newMaterial;
}

// Slot 0 and empty slots start nothing and return 0.
i32 PFX_StartSlot(i32 slot, const Vec3* position, const Vec3* direction, const Vec3* up) {
  if (slot <= 0 || slot >= PFX_SLOTS || !s_Slots[slot].definition) return 0;
  return PFX_Start(s_Slots[slot].definition, position, direction, up);
}

// Queues one pending effect per placement, all under one instance id, and moves the counter on
// once per call. With the counter at 7 and three placements, three entries get id 7, 7 is returned
// and the counter becomes 8. Returns 0 when the pending list is full or allocation fails.
i32 PFX_Start(const EffectDefinition* d, const Vec3* position, const Vec3* direction,
              const Vec3* up) {
  if (!d) return 0;
  for (i32 i = 0; i < d->placementCount; ++i) {
    if (s_Lists.pendingCount >= PFX_MAX_PENDING) return 0;
    PendingEffect* p = static_cast<PendingEffect*>(MEM_Alloc(sizeof(PendingEffect), "PFX Instance"));
    if (!p) return 0;
    p->placement = &d->placements[i];
    p->delayLeft = d->placements[i].delay;
    p->firingsDone = 0;
    p->owner = nullptr;
    p->position = *position;
    p->direction = *direction;
    p->up = *up;
    VEC_Normalise(&p->up);
    VEC_MakePerpendicular(&p->up, &p->direction);
    p->instanceId = s_InstanceCounter;
    s_Lists.pending[s_Lists.pendingCount++] = p;
  }
  return s_InstanceCounter++;
}

// Lists are walked from the end because RemoveAt moves the last entry into the freed place.
// keepParticles leaves an instance's particles flying after its pending effects and emitters are
// gone.
void PFX_Kill(i32 instanceId, bool keepParticles) {
  for (i32 i = s_Lists.pendingCount - 1; i >= 0; --i)
    if (s_Lists.pending[i]->instanceId == instanceId)
      RemoveAt(reinterpret_cast<void**>(s_Lists.pending), &s_Lists.pendingCount, i);
  for (i32 i = s_Lists.emitterCount - 1; i >= 0; --i)
    if (s_Lists.emitters[i]->instanceId == instanceId)
      RemoveAt(reinterpret_cast<void**>(s_Lists.emitters), &s_Lists.emitterCount, i);
  if (keepParticles) return;
  for (i32 i = s_Lists.particleCount - 1; i >= 0; --i) {
    Particle* q = s_Lists.particles[i];
    if (q->instanceId != instanceId) continue;
    // Emitters started by this particle lose their parent before it is freed, so none keeps
    // pointing at freed memory.
    for (i32 e = 0; e < s_Lists.emitterCount; ++e)
      if (s_Lists.emitters[e]->parent == q) s_Lists.emitters[e]->parent = nullptr;
    RemoveAt(reinterpret_cast<void**>(s_Lists.particles), &s_Lists.particleCount, i);
  }
}

void PFX_KillByOwner(SceneObject* owner) {
  if (!owner) return;
  // Each kill removes every pending entry with that id and reorders the list, so the scan restarts
  // from 0 until no entry has this owner.
  for (i32 i = 0; i < s_Lists.pendingCount;) {
    if (s_Lists.pending[i]->owner == owner) {
      i32 id = s_Lists.pending[i]->instanceId;
      PFX_Kill(id, false);
      i = 0;  // the list changed under us
    } else {
      ++i;
    }
  }
  // Emitters already fired keep a pointer to the owner too; their particles live on.
  for (i32 i = s_Lists.emitterCount - 1; i >= 0; --i)
    if (s_Lists.emitters[i]->owner == owner)
      RemoveAt(reinterpret_cast<void**>(s_Lists.emitters), &s_Lists.emitterCount, i);
}

// Only pending entries take the owner; emitters that have already fired keep the owner they fired
// with.
void PFX_SetOwner(i32 instanceId, SceneObject* owner) {
  for (i32 i = 0; i < s_Lists.pendingCount; ++i)
    if (s_Lists.pending[i]->instanceId == instanceId) s_Lists.pending[i]->owner = owner;
}

namespace {
PfxOwnerHooks s_OwnerHooks = {};
}
// Null installs all-null hooks.
void PFX_SetOwnerHooks(const PfxOwnerHooks* hooks) { s_OwnerHooks = hooks ? *hooks : PfxOwnerHooks{}; }
const PfxOwnerHooks* PFX_OwnerHooks() { return &s_OwnerHooks; }

// The direction is stored as given; the default is straight down the z axis.
void PFX_SetGravityDir(const Vec3* direction) { s_Gravity = *direction; }
Vec3 PFX_GravityDir() { return s_Gravity; }
// Unlike PFX_StartSlot, this accepts slot 0 and returns null only outside 0 to 49.
const EffectSlot* PFX_Slot(i32 slot) { return slot >= 0 && slot < PFX_SLOTS ? &s_Slots[slot] : nullptr; }
PfxLists* PFX_Lists() { return &s_Lists; }
