// Leeches.
#include "scene/leech.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/log.h"
#include "scene/level.h"
#include "scene/object.h"
#include "scene/puppet.h"
#include "scene/script.h"

namespace {

// Fixed pool of records. A slot is free while its follow mask is zero: LEECH_Attach looks for such
// a slot, and Unlink frees one by clearing the mask.
LeechRecord s_Pool[LEECH_MAX];
// Head of the singly linked list of live records, kept in ascending priority order.
LeechRecord* s_Head = nullptr;

// An object with no text or no NAME keyword compares with an empty name. The comparison ignores
// case.
bool NamedAs(const SceneObject* o, const char* name) {
  char n[SCRIPT_WORD_SIZE];
  n[0] = 0;
  const char* p = o->text ? SCRIPT_FindKeyword(o->text, "NAME") : nullptr;
  if (p) SCRIPT_ReadWord(p, n, sizeof n, false);
  return strcasecmp(n, name) == 0;
}

// Searches the dynamic list first, then the fixed list, for an object in the follower's group with
// the given name. A dynamic candidate must also be on the follower's level unless either level is
// 0. Fixed objects get no level check. Both lists are circular around a head node, so each walk
// stops on reaching the head again.
SceneObject* FindTarget(const SceneObject* follower, const char* name) {
  SceneObject* head = OBJ_DynamicList();
  const i32 level = LVL_LevelOf(follower->source);
  for (SceneObject* o = head->next; o && o != head; o = o->next) {
    if (o->group != follower->group || !NamedAs(o, name)) continue;
    const i32 other = LVL_LevelOf(o->source);
    if (level == 0 || other == 0 || level == other) return o;
  }
  head = OBJ_FixedList();
  for (SceneObject* o = head->next; o && o != head; o = o->next)
    if (o->group == follower->group && NamedAs(o, name)) return o;
  return nullptr;
}

// The follower's frame without scale: direction and up, then its position.
Matrix4 Frame(SceneObject* o) {
  Matrix4 m;
  Vec3 up = o->transform.up;
  MATRIX_FromDirUp(&m, o->transform.dir, &up);
  MATRIX_PostTranslate(&m, o->transform.position);
  return m;
}

// Guards the scale ratios against a zero divisor. For example, Ratio(2, 4) is 0.5 and Ratio(2, 0)
// is 1.
f32 Ratio(f32 a, f32 b) { return b != 0.0f ? a / b : 1.0f; }

// Walking the link pointers handles the head and interior records in one path. Clearing follow
// returns the slot to the pool even if the record was not found in the list.
void Unlink(LeechRecord* r) {
  for (LeechRecord** at = &s_Head; *at; at = &(*at)->next) {
    if (*at == r) {
      *at = r->next;
      break;
    }
  }
  r->follow = 0;
  r->next = nullptr;
}

}  // namespace

// Zeroing the pool sets every follow mask to 0, which marks all slots free.
void LEECH_Init() {
  std::memset(s_Pool, 0, sizeof s_Pool);
  s_Head = nullptr;
}

void LEECH_Attach(SceneObject* object, const char* name, char kind, i32 priority, i32 flags, i32 bone) {
  if (!object || !name) return;
  if (kind == '*' || kind == 0) kind = 'F';
  // A zero follow mask would leave the slot free, so nothing is attached.
  if (flags == 0) return;
  LeechRecord* r = nullptr;
  for (LeechRecord& l : s_Pool)
    if (!l.follow) {
      r = &l;
      break;
    }
  if (!r) {
    LOG_Fatal("Failed To Allocate a Leech");
    return;
  }
  SceneObject* target = FindTarget(object, name);
  // A follower whose target cannot be found is killed. LEECH_AttachmentRoutine relies on this
  // dying state.
  if (!target) {
    OBJ_Kill(object);
    return;
  }
  std::memset(r, 0, sizeof *r);
  r->kind = kind;
  r->object = object;
  r->target = target;
  r->priority = priority;
  r->bone = -1;
  r->face.object = target;
  // The follower's current frame is combined with the inverse of the bone or face matrix to form
  // offset. LEECH_Update multiplies the live matrix by offset, which keeps the follower's
  // attach-time placement relative to that bone or face.
  Matrix4 F = Frame(object);
  if (kind == 'B') {
    const i32 b = bone == -1 ? PUP_NearestBone(target, object->transform.position) : bone;
    const PuppetBone* s = PUP_Bone(target, b);
    // Returning here leaves follow at 0, so the slot stays free and is never linked.
    if (!s) {
      LOG_Print(bone == -1 ? "Leech can't find a bone" : "Leech can't find the given bone");
      return;
    }
    Matrix4 inv;
    PUP_BoneWorldMatrix(&inv, s, true);
    MATRIX_Multiply(&inv, &r->offset, &F);
    r->bone = b;
    // Stores the per-axis ratio of follower scale to bone scale. For example, a follower at 2 on a
    // bone at 4 gives 0.5; when the bone later reaches 6, the follower's scale becomes 3.
    for (i32 k = 0; k < 3; ++k) r->scaleRatio[k] = Ratio((&object->transform.scale.x)[k], (&s->scale.x)[k]);
    r->boneZScale = s->scale.z;
  } else if (kind == 'F') {
    MESH_NearestFace(&r->face, target, object->transform.position);
    Matrix4 inv;
    MESH_FaceFrame(&inv, &r->face, true);
    MATRIX_Multiply(&inv, &r->offset, &F);
  } else if (kind == 'S') {
    r->boneIndex = bone < 0 ? 0 : bone;
    for (i32 k = 0; k < 3; ++k)
      r->scaleRatio[k] = Ratio((&object->transform.scale.x)[k], (&target->transform.scale.x)[k]);
  }
  // follow is set only after every failure path, so a half-built record never counts as used.
  r->follow = (u32)flags;
  // Inserts before the first record whose priority is not lower. For example, adding 50 to the
  // list 10, 50, 90 gives 10, 50 (new), 50, 90.
  LeechRecord** at = &s_Head;
  while (*at && (*at)->priority < priority) at = &(*at)->next;
  r->next = *at;
  *at = r;
}

// Reads the argument slots filled by the last keyword lookup: w[0] is the target name, w[1] the
// kind word and w[2] the follow letters. i[0] is the priority, with 0 giving 50. A defaultFlags of
// -1 means 7, which follows position, direction and scale.
void LEECH_AttachFromSlots(SceneObject* object, i32 defaultFlags) {
  if (!object) object = g_CurrentObject;
  ScriptArgs& a = g_ScriptArgs;
  i32 priority = a.i[0] ? a.i[0] : 50;
  i32 flags = defaultFlags == -1 ? 7 : defaultFlags;
  const char* follow = a.w[2];
  // Any follow word other than an empty one or "*" replaces the flags: P adds 1, D adds 2, S adds
  // 4, and other letters add nothing. For example, "PD" gives 3.
  if (follow[0] && std::strcmp(follow, "*") != 0) {
    flags = 0;
    for (const char* c = follow; *c; ++c) flags |= *c == 'P' ? 1 : *c == 'D' ? 2 : *c == 'S' ? 4 : 0;
  }
  const char* kindWord = a.w[1];
  i32 bone = -1;
  // A non-face kind word such as "B(12)" selects bone 12. Without the parenthesis the bone stays
  // -1, which means the nearest bone.
  if (kindWord[0] && kindWord[0] != 'F' && kindWord[1] == '(') std::sscanf(kindWord + 2, "%d", &bone);
  char name[SCRIPT_WORD_SIZE];
  // The name is copied out because lookups made while finding the target may refill the shared
  // argument slots.
  std::memcpy(name, a.w[0], sizeof name);
  LEECH_Attach(object, name, kindWord[0], priority, flags, bone);
}

bool LEECH_AttachByProperty(SceneObject* object, i32 defaultFlags) {
  if (!object || !SCRIPT_FindKeyword(object->text, "LEECH", 4, 5, 10, 6)) return false;
  LEECH_AttachFromSlots(object, defaultFlags);
  return true;
}

// On the first run (resume 0), the routine attaches once. If that attach killed the object, the
// routine ends.
i32 LEECH_AttachmentRoutine(SceneObject* self) {
  if (self->resume == 0) {
    self->resume = 1;
    LEECH_AttachByProperty(self, 7);
    if (self->state == OBJ_STATE_DYING) return OBJ_ROUTINE_END;  // no target: it goes
  }
  return 1;
}

// Priorities of 100 and above run in the high pass and the rest in the other. next is saved first
// because Unlink clears it. A record whose follower or target is dying is unlinked instead of
// updated.
void LEECH_UpdateAll(bool high) {
  for (LeechRecord* r = s_Head; r;) {
    LeechRecord* next = r->next;
    if (high == (r->priority >= 100)) {
      if (r->object->state == OBJ_STATE_DYING || r->target->state == OBJ_STATE_DYING) Unlink(r);
      else LEECH_Update(r);
    }
    r = next;
  }
}

void LEECH_Update(LeechRecord* r) {
  SceneObject* o = r->object;
  SceneObject* t = r->target;
  Matrix4 W;
  bool placed = false;
  // Copies the target's bone states, starting at boneIndex, onto the follower's bones and copies
  // its transform. The follow flags are not consulted here. The length factor is scaled by
  // reference length over first length; for example, 2 / 1 × 1.5 gives 3.
  if (r->kind == 'S') {
    if (o->puppet && t->puppet) {
      MeshBone first, ref;
      const bool haveLengths = MESH_Bone(o->mesh, 0, &first) && MESH_Bone(t->mesh, r->boneIndex, &ref);
      for (i32 i = 0; i < o->puppet->boneCount; ++i) {
        PuppetBone* dst = &o->puppet->bones[i];
        const PuppetBone* src = PUP_Bone(t, r->boneIndex + i);
        // The copy stops once the target runs out of bones.
        if (!src) break;
        dst->position = src->position, dst->dir = src->dir, dst->up = src->up, dst->scale = src->scale;
        if (haveLengths && first.length != 0.0f) dst->lengthFactor = ref.length / first.length * src->lengthFactor;
      }
    }
    for (i32 k = 0; k < 3; ++k) (&o->transform.scale.x)[k] = r->scaleRatio[k] * (&t->transform.scale.x)[k];
    o->transform.position = t->transform.position;
    o->transform.dir = t->transform.dir;
    o->transform.up = t->transform.up;
  } else if (r->kind == 'B') {
    const PuppetBone* s = PUP_Bone(t, r->bone);
    if (s) {
      Matrix4 B;
      PUP_BoneWorldMatrix(&B, s, false);
      MATRIX_Multiply(&B, &W, &r->offset);
      placed = true;
      // A puppet follower has its bone lengths scaled instead of its transform. For example, a
      // bone z scale of 3 against 1.5 at attach time gives a factor of 2.
      if (r->follow & 4) {
        if (!o->puppet) {
          for (i32 k = 0; k < 3; ++k) (&o->transform.scale.x)[k] = (&s->scale.x)[k] * r->scaleRatio[k];
        } else if (r->boneZScale != 0.0f) {
          for (i32 i = 0; i < o->puppet->boneCount; ++i) o->puppet->bones[i].lengthFactor = s->scale.z / r->boneZScale;
        }
      }
    }
  } else if (r->kind == 'F') {
    Matrix4 Fm;
    MESH_FaceFrame(&Fm, &r->face, false);
    MATRIX_Multiply(&Fm, &W, &r->offset);
    placed = true;
  }
  // Direction is read from row 1 of W, up from row 2 and position from row 3.
  if (placed) {
    if (r->follow & 2) {
      o->transform.dir = {W.m[1][0], W.m[1][1], W.m[1][2]};
      o->transform.up = {W.m[2][0], W.m[2][1], W.m[2][2]};
    }
    if (r->follow & 1) o->transform.position = {W.m[3][0], W.m[3][1], W.m[3][2]};
  }
  // The follower is touched even when its bone has vanished or nothing was placed.
  OBJ_Touch(o);
  if (o->puppet) PUP_PlaceBones(o);
}

void LEECH_RemoveObject(SceneObject* object) {
  for (LeechRecord* r = s_Head; r;) {
    LeechRecord* next = r->next;
    // next was saved above because Unlink clears it.
    if (r->object == object || r->target == object) Unlink(r);
    r = next;
  }
}

LeechRecord* LEECH_First() { return s_Head; }
