// Puppet animations and puppets.
#include "scene/puppet.h"

#include <cmath>
#include <cstring>

#include "core/log.h"
#include "core/memory.h"
#include "core/random.h"
#include "core/timing.h"
#include "graphics/mesh.h"
#include "scene/object.h"
#include "scene/script.h"

namespace {

// Row 0 of the table is never filled, so id 0 can mean "none" for every PAN_ function.
struct PanRow {
  char name[32];
  PanAnimation* image;
};
PanRow s_Pan[PAN_ROWS];
// Shared scratch that PUP_Skin refills for each object before use, sized for the largest puppet
// allowed.
Matrix4 s_Skin[PUP_MAX_BONES];

// These read unaligned values in host byte order through memcpy. Callers must check the bounds
// first.
u32 U32(const u8* d, u64 at) {
  u32 v;
  std::memcpy(&v, d + at, 4);
  return v;
}
f32 F32(const u8* d, u64 at) {
  f32 v;
  std::memcpy(&v, d + at, 4);
  return v;
}
Vec3 V3(const u8* d, u64 at) {
  Vec3 v;
  std::memcpy(&v, d + at, 12);
  return v;
}
bool Finite(f32 v) { return std::isfinite(v); }
bool Finite(Vec3 v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }

// With f of 0 the result is a and with 1 it is b. Toward uses the same blend, with k as the
// fraction of the way to the target.
Vec3 Lerp(Vec3 a, Vec3 b, f32 f) { return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f}; }
Vec3 Toward(Vec3 v, Vec3 target, f32 k) { return Lerp(v, target, k); }

const PanAnimation* Anim(const PuppetInstance* p) { return p ? p->image : nullptr; }

// A mesh's bones make a puppet only when each bone's parent comes before it.
bool BonesUsable(i32 mesh) {
  const i32 n = MESH_BoneCount(mesh);
  if (n <= 0) return false;
  if (n > PUP_MAX_BONES) {
    LOG_Print("Puppet refused: %d bones (at most %d)", n, PUP_MAX_BONES);
    return false;
  }
  for (i32 b = 0; b < n; ++b) {
    MeshBone r;
    MESH_Bone(mesh, b, &r);
    // A link of exactly 0x20000 skips the parent check. Any other link's low 16 bits name the
    // parent, which must have a lower index. For example, bone 3 naming parent 3 or 5 is refused.
    if (r.link != 0x20000u && (i32)(r.link & 0xFFFF) >= b) {
      LOG_Print("Puppet refused: bone %d has parent %d", b, (i32)(r.link & 0xFFFF));
      return false;
    }
  }
  return true;
}

void PlaceChildren(SceneObject* o, i32 parent, i32 depth) {
  PuppetInstance* p = o->puppet;
  // Caps the recursion so a bad link chain cannot recurse without end.
  if (depth > PUP_MAX_BONES) return;
  MeshBone pr;
  if (!MESH_Bone(o->mesh, p->bones[parent].bone, &pr)) return;
  const PuppetBone& ps = p->bones[parent];
  // Only later slots are searched, relying on the parent-before-child order that BonesUsable
  // checks.
  for (i32 b = parent + 1; b < p->boneCount; ++b) {
    MeshBone r;
    if (!MESH_Bone(o->mesh, p->bones[b].bone, &r)) continue;
    if (r.link == 0x20000u || (i32)(r.link & 0xFFFF) != parent) continue;
    PuppetBone& s = p->bones[b];
    if (r.link & 0x40000u) {
      // The child sits at the parent's tip. For example, length 2, lengthFactor 1.5 and scale.z 1
      // put it 3 units along the parent's dir.
      const f32 len = pr.length * ps.lengthFactor * ps.scale.z;
      s.position = {ps.position.x + ps.dir.x * len, ps.position.y + ps.dir.y * len, ps.position.z + ps.dir.z * len};
    } else if (r.link & 0x80000u) {
      s.position = ps.position;
    } else if (r.link & 0x200000u) {
      Matrix4 m;
      PUP_BoneFrame(&m, &pr, &ps);
      // A child with none of these three bits keeps the position it already had.
      MATRIX_TransformPoint(&m, r.restPosition, &s.position);
    }
    PlaceChildren(o, b, depth + 1);
  }
}

void FreeRows() {
  // Row 0 is left alone. Names are cleared as well, so PAN_Register fills rows from 1 again.
  for (i32 i = 1; i < PAN_ROWS; ++i) {
    delete s_Pan[i].image;
    s_Pan[i].image = nullptr;
    s_Pan[i].name[0] = 0;
  }
}

}  // namespace

// ---- Animations --------------------------------------------------------------------

bool PAN_Parse(const u8* d, u32 size, PanAnimation* out, const char** why) {
  auto fail = [&](const char* w) {
    if (why) *why = w;
    return false;
  };
  // The header is 20 bytes: key offset at 4, key count at 8, bone count at 12 and time unit at 16.
  if (!d || size < 20) return fail("shorter than its header");
  const u32 keyOff = U32(d, 4);
  const i32 keys = (i32)U32(d, 8), bones = (i32)U32(d, 12);
  const f32 unit = F32(d, 16);
  if (keys < 1 || keys > PAN_MAX_KEYS) return fail("key count outside 1..255");
  if (bones < 0 || bones > PUP_MAX_BONES) return fail("bone count outside 0..50");
  if (!Finite(unit) || unit <= 0.0f) return fail("time unit not above 0");
  // The sums use 64 bits so a huge offset cannot wrap past the size check. For example, keyOff 20
  // with 3 keys of 24 bytes needs at least 92 bytes.
  if ((u64)keyOff + (u64)keys * 24 > size) return fail("keys past the end");
  out->timeUnit = unit;
  out->boneCount = bones;
  out->keys.assign((size_t)keys, PanKey{});
  // previous starts at 0, so the first key time must be above 0, and each later time must be
  // strictly greater than the one before.
  f32 previous = 0.0f;
  for (i32 k = 0; k < keys; ++k) {
    const u64 at = (u64)keyOff + (u64)k * 24;
    PanKey& key = out->keys[(size_t)k];
    key.time = F32(d, at);
    key.root = V3(d, at + 4);
    if (!Finite(key.time) || key.time <= previous) return fail("key times not rising from above 0");
    if (!Finite(key.root)) return fail("root not finite");
    previous = key.time;
    // Each 24-byte key holds its time at 0, its root at 4, a bone-pose offset at 16 and an event
    // offset at 20. Each bone pose is 36 bytes of dir, up and scale.
    const u32 boneOff = U32(d, at + 16), eventOff = U32(d, at + 20);
    if ((u64)boneOff + (u64)bones * 36 > size) return fail("bone poses past the end");
    key.bones.resize((size_t)bones);
    for (i32 b = 0; b < bones; ++b) {
      const u64 bt = (u64)boneOff + (u64)b * 36;
      PanBone& pb = key.bones[(size_t)b];
      pb.dir = V3(d, bt), pb.up = V3(d, bt + 12), pb.scale = V3(d, bt + 24);
      if (!Finite(pb.dir) || !Finite(pb.up) || !Finite(pb.scale)) return fail("bone pose not finite");
    }
    if (eventOff) {
      // The event offset counts from the key table's start, and 0 means no event.
      const u64 et = (u64)keyOff + eventOff;
      if (et >= size) return fail("event text past the end");
      const char* text = reinterpret_cast<const char*>(d + et);
      // strnlen stops at the block's end, so text without a terminating NUL is cut there.
      key.event.assign(text, strnlen(text, (size_t)(size - et)));
    }
  }
  return true;
}

void PAN_Reset() { FreeRows(); }
void PAN_Clear() { FreeRows(); }

i32 PAN_Register(const char* name, const u8* data, u32 size) {
  if (!data || !name) return 0;
  i32 id = 0;
  // The search stops at the first empty row, since rows are filled in order from 1.
  for (i32 i = 1; i < PAN_ROWS; ++i) {
    if (!s_Pan[i].name[0]) break;
    if (std::strcmp(s_Pan[i].name, name) == 0) {
      id = i;
      break;
    }
  }
  // A name already registered returns its id without parsing the new data.
  if (id && s_Pan[id].image) return id;
  PanAnimation* a = new PanAnimation;
  const char* why = "";
  if (!PAN_Parse(data, size, a, &why)) {
    LOG_Print("Puppet animation %s refused: %s", name, why);
    delete a;
    return 0;
  }
  if (!id) {
    for (i32 i = 1; i < PAN_ROWS && !id; ++i)
      if (!s_Pan[i].name[0]) id = i;
    if (!id) {
      LOG_Print("Out of puppet animations : %s", name);
      delete a;
      return 0;
    }
    std::strncpy(s_Pan[id].name, name, 31);
    s_Pan[id].name[31] = 0;
  }
  s_Pan[id].image = a;
  return id;
}

i32 PAN_Find(const char* name) {
  if (!name) return 0;
  for (i32 i = 1; i < PAN_ROWS; ++i)
    if (s_Pan[i].name[0] && std::strcmp(s_Pan[i].name, name) == 0) return i;
  return 0;
}

// Out-of-range ids, including 0, give null.
const PanAnimation* PAN_Get(i32 id) { return id > 0 && id < PAN_ROWS ? s_Pan[id].image : nullptr; }

i32 PUP_ContentStub(const char*, const u8*) { return 0; }

// ---- Puppets -------------------------------------------------------------------------

PuppetBone* PUP_Bone(SceneObject* o, i32 bone) {
  // The index is a puppet slot, not a mesh bone number.
  if (!o || !o->puppet || !o->puppet->bones || bone < 0 || bone >= o->puppet->boneCount) return nullptr;
  return &o->puppet->bones[bone];
}

void PUP_SetPuppet() {
  SceneObject* o = g_CurrentObject;
  // An object that already has a puppet, or whose bones fail BonesUsable, is left unchanged.
  if (!o || (o->renderType == OBJ_RENDER_PUPPET && o->puppet)) return;
  if (o->puppet || !BonesUsable(o->mesh)) return;
  const i32 n = MESH_BoneCount(o->mesh);
  o->renderType = OBJ_RENDER_PUPPET;
  PuppetInstance* p = static_cast<PuppetInstance*>(MEM_AllocZero(sizeof(PuppetInstance), "PUP_SetPuppet"));
  // The bone array is zeroed and has one entry more than the bone count.
  p->bones = static_cast<PuppetBone*>(MEM_AllocZero(sizeof(PuppetBone) * (u32)(n + 1), "Puppet Indys"));
  p->boneCount = n;
  for (i32 b = 0; b < n; ++b) {
    MeshBone r;
    MESH_Bone(o->mesh, b, &r);
    PuppetBone& s = p->bones[b];
    s.bone = b;
    s.position = r.restPosition;
    s.dir = r.restDir;
    s.up = r.restUp;
    s.scale = {1.0f, 1.0f, 1.0f};
    s.lengthFactor = 1.0f;
    // These weights from the mesh are also the ceilings that PUP_Update caps the climbing weights
    // at.
    s.positionWeight = r.positionWeight;
    s.orientationWeight = r.orientationWeight;
  }
  o->puppet = p;
  PUP_PlaceBones(o);
}

void PUP_Free(SceneObject* o) {
  if (!o) return;
  if (o->puppet) {
    if (o->puppet->bones) MEM_Free(o->puppet->bones, "Puppet Indys");
    MEM_Free(o->puppet, "PUP_SetPuppet");
    o->puppet = nullptr;
  }
  if (o->renderType == OBJ_RENDER_PUPPET) o->renderType = OBJ_RENDER_MESH;
}

bool PUP_Play(i32 id, bool keepTime) {
  SceneObject* o = g_CurrentObject;
  PuppetInstance* p = o ? o->puppet : nullptr;
  const PanAnimation* a = PAN_Get(id);
  // Asking for the animation already playing returns false and does not restart it.
  if (!p || id == 0 || id == p->animation || !a || !p->bones) return false;
  p->animation = id;
  p->image = a;
  p->speed = 1.0f;
  p->finished = p->boneLock = 0;
  // Both are set to the last key. When play starts at the first key's time, PUP_Update also picks
  // the last key, so no event fires on the first frame.
  p->keyIndex = p->previousKey = (u8)(a->keys.size() - 1);
  const f32 last = a->keys.back().time;
  if (!keepTime) p->time = a->keys.front().time;
  else if (p->time > last) p->time = last;
  PUP_BlendFrom(0.2f);
  return true;
}

void PUP_SetKey(i32 key) {
  SceneObject* o = g_CurrentObject;
  PuppetInstance* p = o ? o->puppet : nullptr;
  const PanAnimation* a = Anim(p);
  if (!a || key < 0 || key >= (i32)a->keys.size()) return;
  p->keyIndex = (u8)key;
  p->time = a->keys[(size_t)key].time;
}

void PUP_BlendFrom(f32 seconds) {
  SceneObject* o = g_CurrentObject;
  PuppetInstance* p = o ? o->puppet : nullptr;
  if (!p || !p->bones) return;
  // The current pose is saved, and PUP_Update pulls toward it with a weight that falls from 1 to 0
  // over the given seconds.
  p->blendRemaining = p->blendLength = seconds;
  p->savedRoot = p->bones[0].position;
  for (i32 b = 0; b < p->boneCount; ++b) {
    p->bones[b].savedDir = p->bones[b].dir;
    p->bones[b].savedUp = p->bones[b].up;
  }
}

void PUP_BlendToKey(i32 id, f32 seconds, f32 factor) {
  SceneObject* o = g_CurrentObject;
  PuppetInstance* p = o ? o->puppet : nullptr;
  const PanAnimation* a = PAN_Get(id);
  if (!p || !p->bones || !a) return;
  const PanKey& k0 = a->keys.front();
  p->blendRemaining = p->blendLength = seconds;
  // The saved pose is a mix of the current pose and the animation's first key, with factor 0
  // keeping the current pose and 1 taking the key.
  p->savedRoot = Lerp(p->bones[0].position, k0.root, factor);
  // With zero seconds only the root is set, and the saved bone axes keep their old values.
  if (seconds == 0.0f) return;
  // Only bones present in both the puppet and the animation are mixed.
  const i32 n = p->boneCount < a->boneCount ? p->boneCount : a->boneCount;
  for (i32 b = 0; b < n; ++b) {
    PuppetBone& s = p->bones[b];
    s.savedDir = Lerp(s.dir, k0.bones[(size_t)b].dir, factor);
    s.savedUp = Lerp(s.up, k0.bones[(size_t)b].up, factor);
  }
}

void PUP_SnapToFirstKey() {
  SceneObject* o = g_CurrentObject;
  PuppetInstance* p = o ? o->puppet : nullptr;
  const PanAnimation* a = Anim(p);
  if (!a || !p->bones) return;
  // Clears any blend in progress so the snap isn't faded.
  PUP_BlendFrom(0.0f);
  const PanKey& k0 = a->keys.front();
  for (i32 b = 0; b < p->boneCount; ++b) {
    PuppetBone& s = p->bones[b];
    s.positionWeight = s.orientationWeight = 1.0f;
    // Every slot takes the root position. PUP_PlaceBones then moves the children whose links carry
    // a placement bit.
    s.position = k0.root;
    if (b < a->boneCount) s.dir = k0.bones[(size_t)b].dir, s.up = k0.bones[(size_t)b].up;
  }
  PUP_PlaceBones(o);
}

void PUP_LimitWeights(f32 value) {
  SceneObject* o = g_CurrentObject;
  PuppetInstance* p = o ? o->puppet : nullptr;
  if (!p || !p->bones) return;
  for (i32 b = 0; b < p->boneCount; ++b) {
    // These are only caps. PUP_Update raises the weights again at 3.33 per second, up to the mesh
    // values.
    if (p->bones[b].positionWeight > value) p->bones[b].positionWeight = value;
    if (p->bones[b].orientationWeight > value) p->bones[b].orientationWeight = value;
  }
}

void PUP_Shake(f32 amount) {
  SceneObject* o = g_CurrentObject;
  PuppetInstance* p = o ? o->puppet : nullptr;
  if (!p || !p->bones) return;
  // An amount of 0 means the default of 0.2.
  if (amount == 0.0f) amount = 0.2f;
  auto jolt = [&]() {
    // Each axis is drawn from -2048..2047 and divided by 2048, giving [-1, 1). The vector is then
    // scaled to the given length unless all three parts are zero.
    Vec3 v = {(f32)((RAND_Draw() & 4095) - 2048) / 2048.0f, (f32)((RAND_Draw() & 4095) - 2048) / 2048.0f,
              (f32)((RAND_Draw() & 4095) - 2048) / 2048.0f};
    if (v.x != 0.0f || v.y != 0.0f || v.z != 0.0f) VEC_SetLength(&v, amount);
    return v;
  };
  for (i32 b = 0; b < p->boneCount; ++b) {
    VEC_Add(&p->bones[b].dir, jolt());
    VEC_Add(&p->bones[b].up, jolt());
    // Half weights make the next updates move only halfway toward the animated pose, so the jolt
    // fades instead of vanishing at once.
    p->bones[b].positionWeight = p->bones[b].orientationWeight = 0.5f;
  }
}

void PUP_Update() {
  SceneObject* o = g_CurrentObject;
  PuppetInstance* p = o ? o->puppet : nullptr;
  if (!p || !p->bones || !p->image) return;
  const PanAnimation* a = p->image;
  const f32 dt = g_Time.gameSeconds;
  p->blendRemaining -= dt;
  if (p->blendRemaining < 0.0f) p->blendRemaining = 0.0f;
  // The animation, the puppet and the mesh must all have the same bone count. A mismatch is fatal.
  if (a->boneCount != p->boneCount || a->boneCount != MESH_BoneCount(o->mesh)) {
    const MeshRecord* m = MESH_Get(o->mesh);
    const char* animName = "";
    for (i32 i = 1; i < PAN_ROWS; ++i)
      if (s_Pan[i].image == a) animName = s_Pan[i].name;
    LOG_Fatal("%s is mismatched to %s", m ? m->name : "", animName);
    return;
  }
  const i32 keys = (i32)a->keys.size();
  const f32 last = a->keys.back().time;
  // Wraps the time by one period. With a last key at 2.0, a time of 2.3 becomes 0.3 and -0.4
  // becomes 1.6.
  if (p->time < 0.0f) p->time += last;
  else if (p->time >= last) p->time -= last;
  p->finished = 0;

  i32 ka, kb;
  f32 t0, t1;
  // A time at or before the first key blends from the last key to the first. For keys at 0.5, 1.0
  // and 2.0, a time of 0.25 gives keys 2 and 0 with f = 0.5, and a time of 1.5 gives keys 1 and 2
  // with f = 0.5.
  if (a->keys.front().time >= p->time || keys == 1) {
    ka = keys - 1, kb = 0, t0 = 0.0f, t1 = a->keys.front().time;
    p->keyIndex = (u8)(keys - 1);
  } else {
    kb = keys - 1;
    for (i32 k = 1; k < keys; ++k) {
      if (a->keys[(size_t)k].time >= p->time) {
        kb = k;
        break;
      }
    }
    ka = kb - 1, t0 = a->keys[(size_t)ka].time, t1 = a->keys[(size_t)kb].time;
    p->keyIndex = (u8)ka;
  }
  const f32 f = (p->time - t0) / (t1 - t0);
  const PanKey& A = a->keys[(size_t)ka];
  const PanKey& B = a->keys[(size_t)kb];
  const bool blending = p->blendRemaining > 0.0f && p->blendLength > 0.0f;
  // k falls from 1 to 0 as the blend runs out. For example, 0.05 s into a 0.2 s blend gives 0.75.
  const f32 k = blending ? p->blendRemaining / p->blendLength : 0.0f;
  for (i32 b = 0; b < a->boneCount; ++b) {
    PuppetBone& s = p->bones[b];
    const PanBone& pa = A.bones[(size_t)b];
    const PanBone& pb = B.bones[(size_t)b];
    Vec3 td = Lerp(pa.dir, pb.dir, f), tu = Lerp(pa.up, pb.up, f), ts = Lerp(pa.scale, pb.scale, f);
    ts = {ts.x * s.lengthFactor, ts.y * s.lengthFactor, ts.z * s.lengthFactor};
    // dir moves by positionWeight, while up and scale move by orientationWeight. A weight of 1
    // snaps straight to the animated pose.
    s.dir = Toward(s.dir, td, s.positionWeight);
    s.up = Toward(s.up, tu, s.orientationWeight);
    s.scale = Toward(s.scale, ts, s.orientationWeight);
    if (blending) {
      s.dir = Toward(s.dir, s.savedDir, k);
      s.up = Toward(s.up, s.savedUp, k);
    }
    MeshBone r;
    MESH_Bone(o->mesh, s.bone, &r);
    // The weights climb from 0 to 1 in 0.3 s, capped at the mesh bone's own weights.
    s.positionWeight += 3.3333333f * dt;
    s.orientationWeight += 3.3333333f * dt;
    if (s.positionWeight > r.positionWeight) s.positionWeight = r.positionWeight;
    if (s.orientationWeight > r.orientationWeight) s.orientationWeight = r.orientationWeight;
  }
  Vec3 root = Lerp(A.root, B.root, f);
  if (blending) root = Toward(root, p->savedRoot, k);
  p->bones[0].position = root;

  // The advance is in key-time units. For example, 0.016 s at a time unit of 0.1 and speed 1 gives
  // 0.16.
  const f32 advance = dt / a->timeUnit * p->speed;
  // finished is set on the frame whose step would reach the last key. It is cleared again at the
  // start of the next update.
  if (p->time + advance >= last) {
    p->boneLock = 0;
    p->finished = 1;
  }
  if (advance < 0.5f) p->time += advance;

  // An event fires once, on the frame the current key changes.
  if (p->keyIndex != p->previousKey) {
    p->previousKey = p->keyIndex;
    const std::string& event = a->keys[p->keyIndex].event;
    if (!event.empty()) {
      const i32 id = p->animation;
      const std::string text = event;  // the event may switch the animation away
      SCRIPT_RunNow(text.c_str());
      g_CurrentObject = o;
      p = o->puppet;  // the event may have freed the puppet: re-fetch it
      if (!p) return;
      // Reports finished when the event switched to another animation.
      if (p->animation != id) p->finished = 1;
    }
  }
  PUP_PlaceBones(o);
}

void PUP_UpdateAll() {
  SceneObject* head = OBJ_DynamicList();
  if (!head->next) return;
  for (SceneObject* o = head->next; o != head;) {
    // next is taken before the update, so the walk does not read o->next afterwards.
    SceneObject* next = o->next;
    if (o->state == OBJ_STATE_RUNNING && o->renderType == OBJ_RENDER_PUPPET) {
      g_CurrentObject = o;
      PUP_Update();
    }
    o = next;
  }
}

void PUP_PlaceBones(SceneObject* o) {
  if (!o) o = g_CurrentObject;
  if (!o || !o->mesh || !o->puppet || !o->puppet->bones) return;
  PuppetInstance* p = o->puppet;
  // Bones are placed only while the puppet still matches its mesh.
  if (p->boneCount != MESH_BoneCount(o->mesh)) return;
  PlaceChildren(o, 0, 0);
  Matrix4 R;
  Vec3 up = o->transform.up;
  // This rotation comes from the object's dir and up alone, so bone axes turn with the object but
  // are not moved or scaled. Positions go through the full world matrix W.
  MATRIX_FromDirUp(&R, o->transform.dir, &up);
  const Matrix4* W = XFORM_GetMatrix(&o->transform);
  for (i32 b = 0; b < p->boneCount; ++b) {
    PuppetBone& s = p->bones[b];
    MATRIX_TransformPoint(W, s.position, &s.worldPosition);
    Vec3 d, u;
    MATRIX_TransformPoint(&R, s.dir, &d);
    MATRIX_TransformPoint(&R, s.up, &u);
    s.worldDir = d;
    s.worldUp = u;
  }
}

// Combines the rest frame, moved by minus the rest position, with the current axes, scale and
// position into the bone's skinning matrix. BoneFrameHook, PUP_Skin and the 0x200000 placement all
// use it.
void PUP_BoneFrame(Matrix4* out, const MeshBone* r, const PuppetBone* s) {
  Matrix4 a, b;
  Vec3 up = r->restUp;
  MATRIX_FromDirUp2T(&a, r->restDir, &up);
  MATRIX_PreTranslate(&a, {-r->restPosition.x, -r->restPosition.y, -r->restPosition.z});
  up = s->up;
  MATRIX_FromDirUp2(&b, s->dir, &up);
  MATRIX_PostScale(&b, s->scale);
  MATRIX_PostTranslate(&b, s->position);
  MATRIX_Multiply(&b, out, &a);  // a first, then b
}

void PUP_Skin() {
  SceneObject* o = g_CurrentObject;
  PuppetInstance* p = o ? o->puppet : nullptr;
  if (!p || !p->bones || p->boneCount > PUP_MAX_BONES) return;
  const MeshRecord* m = MESH_Get(o->mesh);
  // Skinning needs a loaded mesh image in state 2 with rest positions. Without them the vertices
  // stay as they are.
  if (!m || !m->image || m->state != 2 || !m->layout.restOffset) return;
  for (i32 b = 0; b < p->boneCount; ++b) {
    MeshBone r;
    // A slot without a mesh bone record stops skinning for the whole frame.
    if (!MESH_Bone(o->mesh, p->bones[b].bone, &r)) return;
    PUP_BoneFrame(&s_Skin[b], &r, &p->bones[b]);
  }
  // Each vertex is rebuilt from its rest position as the weighted sum of its bones' transforms.
  // For weights of 0.75 and 0.25, three quarters of the first bone's result is added to a quarter
  // of the second's. Bones past the puppet's count add nothing, and the sum is not renormalized.
  for (u32 v = 0; v < m->layout.vertexCount; ++v) {
    i32 bones[4];
    f32 weights[4];
    const i32 n = MESH_VertexWeights(o->mesh, (i32)v, bones, weights);
    Vec3 rest, sum = {0.0f, 0.0f, 0.0f};
    MESH_RestPosition(o->mesh, (i32)v, &rest);
    for (i32 k = 0; k < n; ++k) {
      if (bones[k] >= p->boneCount) continue;
      Vec3 q;
      MATRIX_TransformPoint(&s_Skin[bones[k]], rest, &q);
      sum = {sum.x + q.x * weights[k], sum.y + q.y * weights[k], sum.z + q.z * weights[k]};
    }
    MESH_SetVertexPosition(o->mesh, (i32)v, sum);
  }
}

void PUP_RenderCurrent() {
  SceneObject* o = g_CurrentObject;
  if (!o || !o->puppet || !o->puppet->bones || !o->mesh) return;
  PUP_Skin();
  // Skinning runs even for hidden objects, so the vertex positions stay current.
  if (!(o->flags & DFG_HIDE)) MESH_Render(o->mesh);
}

void PUP_BoneWorldMatrix(Matrix4* out, const PuppetBone* s, bool inverse) {
  Vec3 up = s->worldUp;
  if (!inverse) {
    MATRIX_FromDirUp(out, s->worldDir, &up);
    MATRIX_PreScale(out, s->scale);
    MATRIX_PostTranslate(out, s->worldPosition);
    return;
  }
  MATRIX_FromDirUpT(out, s->worldDir, &up);
  // A zero scale maps to 0 instead of dividing by zero.
  auto inv = [](f32 v) { return v != 0.0f ? 1.0f / v : 0.0f; };
  MATRIX_PostScale(out, {inv(s->scale.x), inv(s->scale.y), inv(s->scale.z)});
  MATRIX_PreTranslate(out, {-s->worldPosition.x, -s->worldPosition.y, -s->worldPosition.z});
}

i32 PUP_NearestBone(SceneObject* o, Vec3 point) {
  if (!o || !o->puppet || !o->puppet->bones) return -1;
  // Only bones closer than 1000 units count, and -1 means none. On a tie the lower slot wins.
  f32 best = 1000.0f;
  i32 found = -1;
  for (i32 b = 0; b < o->puppet->boneCount; ++b) {
    const Vec3& w = o->puppet->bones[b].worldPosition;
    const f32 dx = w.x - point.x, dy = w.y - point.y, dz = w.z - point.z;
    const f32 d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d < best) best = d, found = b;
  }
  return found;
}

Vec3 PUP_BonePoint(SceneObject* o, i32 bone, f32 fraction) {
  const PuppetBone* s = PUP_Bone(o, bone);
  MeshBone r;
  if (!s || !MESH_Bone(o->mesh, s->bone, &r)) return {0.0f, 0.0f, 0.0f};
  // A fraction of 0 gives the bone's world position and 1 gives its tip. For example, length 2,
  // lengthFactor 1, scale.z 1 and fraction 0.5 give a point 1 unit along worldDir.
  const f32 len = r.length * s->lengthFactor * s->scale.z * fraction;
  return {s->worldPosition.x + s->worldDir.x * len, s->worldPosition.y + s->worldDir.y * len,
          s->worldPosition.z + s->worldDir.z * len};
}

void PUP_SetBoneFactor(u32 firstWord, f32 value, SceneObject* o) {
  if (!o || !o->puppet || !o->puppet->bones) return;
  for (i32 b = 0; b < o->puppet->boneCount; ++b) {
    MeshBone r;
    // Every slot whose mesh bone's firstWord matches gets the new factor, not just the first one.
    if (MESH_Bone(o->mesh, o->puppet->bones[b].bone, &r) && r.firstWord == firstWord)
      o->puppet->bones[b].lengthFactor = value;
  }
}
