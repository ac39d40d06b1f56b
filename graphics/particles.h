// Particle effect definitions in 50 named slots (slot 0 = none), and the operations
// that load, find, recolour, start and stop effects. Definitions are read from the
// archive's packed records into native records; every count, index, curve and length
// is checked against the block first, and a bad effect is refused with a log line.
#pragma once
#include "core/maths.h"
#include "core/types.h"

struct SceneObject;
struct EffectDefinition;

enum {
  PFX_SLOTS = 50,
  PFX_MAX_DEF_EMITTERS = 20,
  PFX_MAX_DEF_TYPES = 20,
  PFX_MAX_DEF_PLACEMENTS = 20,
  PFX_MAX_PTYPES = 10,
  PFX_MAX_ETYPES = 4,
  PFX_MAX_PENDING = 49,
  PFX_MAX_EMITTERS = 100,
  PFX_MAX_PARTICLES = 2000,
  PFX_MAX_FRAME = 65535,  // highest frame number of a texture's cells
};

// Sizes of the packed records.
enum {
  PFX_HEADER_SIZE = 252,
  PFX_PLACEMENT_SIZE = 100,
  PFX_EMITTER_SIZE = 256,
  PFX_TYPE_SIZE = 220,
};

// A curve sampled at a normalised time 0..1: key times and up to four value arrays
// (values and randoms; x, y, z; or r, g, b, a).
struct PfxCurve {
  i32 count;
  const f32* times;
  const f32* v[4];
};

struct EffectPlacement {
  EffectDefinition* definition;
  f32 delay;
  i32 emitterIndex;
  f32 repeatInterval;
  i32 repeatCount;
  Vec3 offset, direction, up;
  u8 red, green, blue;
};

enum { PFX_SHAPE_SPHERE = 0, PFX_SHAPE_BOX = 1 };

struct EmitterDef {
  EffectDefinition* definition;
  i32 type;  // spawn shape
  f32 lifeBase, lifeRange;
  i32 ptypeCount;
  i32 ptypes[PFX_MAX_PTYPES];
  u8 matchOffset;
  u8 cluster;
  PfxCurve er, plt, psm, prm, pcr;  // values, randoms
  PfxCurve eod, ed, erd;            // x, y, z
  PfxCurve ev;                      // values, randoms
  u32 scriptLength;
};

struct ParticleType {
  EffectDefinition* definition;
  i32 etypeCount;
  i32 etypes[PFX_MAX_ETYPES];
  f32 ignition[PFX_MAX_ETYPES];
  f32 gravity;
  f32 airRes;
  u8 rgbfe;
  PfxCurve ps, pr;    // values
  PfxCurve pc0, pc1;  // r, g, b, a
  char texture[32];
  i32 material;       // material index made from the texture name
  f32 cellWidth, cellHeight;
  i32 firstFrame, lastFrame;
  i32 frameMode;      // 0 random at birth, 1 over the life, 2 cycle, 3 random changes
  f32 frameTime;
  u32 scriptLength;
};

struct EffectDefinition {
  i32 emitterCount, typeCount, placementCount;
  EmitterDef emitters[PFX_MAX_DEF_EMITTERS];
  ParticleType types[PFX_MAX_DEF_TYPES];
  EffectPlacement placements[PFX_MAX_DEF_PLACEMENTS];
  f32* curveData;  // every curve's arrays, owned
};

struct EffectSlot {
  char name[32];
  EffectDefinition* definition;
};

struct PendingEffect {
  i32 instanceId;
  const EffectPlacement* placement;
  f32 delayLeft;
  i32 firingsDone;
  Vec3 position, direction, up;
  SceneObject* owner;
};

struct Particle;

struct EmitterInstance {
  i32 instanceId;
  const EmitterDef* definition;
  f32 age;
  f32 lifetime;
  f32 t;
  f32 emissionClock;
  u32 colour;
  Vec3 position, direction, up;
  SceneObject* owner;
  Particle* parent;
};

struct Particle {
  const ParticleType* type;
  i32 instanceId;
  SceneObject* attached;
  Vec3 position, velocity;
  f32 angle;
  f32 age, lifetime;
  f32 t;
  f32 size;
  f32 spin;
  f32 colourRatio;
  i32 frame;
  f32 frameTimer;
  u32 colour;
};

void PFX_Init();
void PFX_FreeInstances();
void PFX_Clear();
i32 PFX_Load(const char* name, const u8* data, u32 size);
i32 PFX_LoadCID(const char* cid, const char* slotName);
// Reads a packed definition into native records without touching materials; false
// (and *why set) when the block breaks the format. Tools use it as the loader does.
bool PFX_Parse(const u8* data, u32 size, EffectDefinition* out, const char** why);
// Turns each particle type's texture name into its material.
EffectDefinition* PFX_FixUp(EffectDefinition* definition);
void PFX_FreeDefinition(EffectDefinition* definition);
i32 PFX_Find(const char* name);
void PFX_SwapMaterial(i32 slot, i32 oldMaterial, i32 newMaterial);
i32 PFX_StartSlot(i32 slot, const Vec3* position, const Vec3* direction, const Vec3* up);
i32 PFX_Start(const EffectDefinition* definition, const Vec3* position, const Vec3* direction,
              const Vec3* up);
void PFX_Kill(i32 instanceId, bool keepParticles);
// Kills the pending effects and emitters that follow the object.
void PFX_KillByOwner(SceneObject* owner);
// Makes the pending placements of an instance follow an object (and end with it).
void PFX_SetOwner(i32 instanceId, SceneObject* owner);
// What the simulation needs to know of an owner; the scene layer installs it.
struct PfxOwnerHooks {
  void (*clearCurrent)();
  bool (*dying)(SceneObject* owner);
  void (*frame)(SceneObject* owner, Vec3* position, Vec3* direction, Vec3* up);
};
void PFX_SetOwnerHooks(const PfxOwnerHooks* hooks);
const PfxOwnerHooks* PFX_OwnerHooks();
void PFX_SetGravityDir(const Vec3* direction);

// Read access for the simulation, the drawing and tests.
const EffectSlot* PFX_Slot(i32 slot);
Vec3 PFX_GravityDir();

// The three running lists (unordered arrays of pointers; removal moves the last in).
struct PfxLists {
  PendingEffect* pending[PFX_MAX_PENDING];
  i32 pendingCount;
  EmitterInstance* emitters[PFX_MAX_EMITTERS];
  i32 emitterCount;
  Particle* particles[PFX_MAX_PARTICLES];
  i32 particleCount;
};
PfxLists* PFX_Lists();
