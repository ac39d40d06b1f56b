// Scene objects, their two lists and the routine scheduler.
#include "scene/object.h"

#include <cstring>
#include <strings.h>

#include "audio/sound.h"
#include "core/log.h"
#include "core/memory.h"
#include "graphics/mesh.h"
#include "graphics/particles.h"
#include "graphics/screenfx.h"
#include "scene/cloth.h"
#include "scene/leech.h"
#include "scene/level.h"
#include "scene/puppet.h"
#include "scene/script.h"
#include "scene/strand.h"
#include "scene/trans.h"

// The object that drawing, mesh hooks, puppet calls and OBJ_Destroy act on. The scheduler and
// OBJ_RenderAll set it before each call, and OBJ_RunRoutines and OBJ_Destroy leave it null.
SceneObject* g_CurrentObject = nullptr;

namespace {

// Sentinel head of the fixed list. An empty list points to itself. A null next means OBJ_InitLists
// has not run yet, and OBJ_Create, OBJ_DestroyAll, OBJ_IsInList and OBJ_NextByEntity each test for
// that.
SceneObject s_Fixed;
SceneObject s_Dynamic;
// The object whose routine step is under way. OBJ_Kill(null) prefers it over g_CurrentObject, and
// OBJ_Destroy clears it so it never names a freed record.
SceneObject* s_Running = nullptr;

// Maps each flag name to its object bit and its entity bit. The null row ends the table for
// OBJ_FindFlag.
const DfgFlagRow kFlags[] = {
    {"DFG_HIDE", DFG_HIDE, 0},
    {"DFG_PERMINANT", DFG_PERMINANT, 0x10000000u},
    {"DFG_RENDER", DFG_RENDER, 0},
    {nullptr, 0, 0},
};

// DYNAMIC maps to a null routine, so such an object gets no routine, the same as an unknown type.
const ObjectTypeRow kTypes[] = {
    {"ATTACHMENT", LEECH_AttachmentRoutine},
    {"CLOTH", CLOTH_Create},
    {"DYNAMIC", nullptr},
    {"WATER", WATER_Create},
    {nullptr, nullptr},
};

// Indexed by renderType. Slot 0 is empty, and OBJ_RenderAll only calls slots 1 and 2.
void (*const kRenderTypes[3])() = {nullptr, MESH_RenderCurrent, PUP_RenderCurrent};

// ---- What the graphics layer needs to know of objects --------------------------------

SceneObject* CurrentHook() { return g_CurrentObject; }
Transform* TransformHook(SceneObject* o) { return &o->transform; }
i32 MeshHook(SceneObject* o) { return o->mesh; }
// Gives the mesh layer a bone's skinning matrix: the puppet slot is mapped to its mesh bone
// record, then PUP_BoneFrame builds the matrix. It returns false when there is no puppet slot or
// no record.
bool BoneFrameHook(SceneObject* o, i32 bone, Matrix4* out) {
  PuppetBone* state = PUP_Bone(o, bone);
  MeshBone record;
  if (!state || !MESH_Bone(o->mesh, state->bone, &record)) return false;
  PUP_BoneFrame(out, &record, state);
  return true;
}
void ClearCurrentHook() { g_CurrentObject = nullptr; }
bool DyingHook(SceneObject* o) { return o->state == OBJ_STATE_DYING; }
void FrameHook(SceneObject* o, Vec3* p, Vec3* d, Vec3* u) {
  *p = o->transform.position;
  *d = o->transform.dir;
  *u = o->transform.up;
}
// The strand colour index lives in ivar[0] and its offset in ivar[1], so these slots are not free
// for other uses on such objects.
void SetColourIndexHook(SceneObject* o, i32 index) { o->ivar[0] = index; }
i32 ColourOffsetHook(SceneObject* o) { return o->ivar[1]; }

void InstallHooks() {
  // The hook tables are static so the pointers handed to the graphics layer stay valid after this
  // returns.
  static const MeshObjectHooks mesh = {CurrentHook, TransformHook, MeshHook, BoneFrameHook};
  static const PfxOwnerHooks pfx = {ClearCurrentHook, DyingHook, FrameHook};
  static const FxSceneHooks fx = {CLOTH_ClearAll,     WATER_InitAlphaTable, CLOTH_FreeAll,
                                  BEAM_ClearAll,      STRAND_ClearAll,      STRAND_Add,
                                  STRAND_SetMaterial, STRAND_SetColour,     STRAND_SetFlag,
                                  STRAND_SetSegments, SetColourIndexHook,   ColourOffsetHook};
  MESH_SetObjectHooks(&mesh);
  PFX_SetOwnerHooks(&pfx);
  FX_SetSceneHooks(&fx);
}

// Only the neighbours are relinked. The object's own next and prev still point into the list, so
// nothing may walk from it after this.
void Unlink(SceneObject* o) {
  o->next->prev = o->prev;
  o->prev->next = o->next;
}

// One step of an object's routine; the routine's answer sets the sleep.
void StepRoutine(SceneObject* o) {
  // The dying check comes before the END check. A routine that calls OBJ_Kill and returns
  // OBJ_ROUTINE_END therefore keeps the kill's sleep of 4 instead of losing its routine. A routine
  // returning 3 sleeps 3 and is pre-decremented to 2, 1, then 0, so it runs again on the third
  // frame. A return of 0 or 1 runs on the next frame.
  i32 frames = o->routine(o);
  if (o->state == OBJ_STATE_DYING) return;  // killed itself: the kill's sleep stands
  if (frames == OBJ_ROUTINE_END) {
    o->routine = nullptr;  // ended without dying: the object stays, routine-less
    return;
  }
  o->sleep = frames;
}

void DestroyList(SceneObject* head) {
  // OBJ_Destroy unlinks g_CurrentObject, so each pass removes the first node, and the loop ends
  // once the head points to itself.
  while (head->next != head) {
    g_CurrentObject = head->next;
    OBJ_Destroy();
  }
}

}  // namespace

// Must run before any list is walked or appended to. OBJ_Create calls it on first use.
void OBJ_InitLists() {
  s_Fixed.next = s_Fixed.prev = &s_Fixed;
  s_Dynamic.next = s_Dynamic.prev = &s_Dynamic;
  InstallHooks();
}

// With renderOnly, only dynamic objects carrying DFG_RENDER are visited, and the fixed list is
// skipped. The next pointer is taken first because OBJ_Destroy frees o.
void OBJ_RunRoutines(bool renderOnly) {
  for (SceneObject* o = s_Dynamic.next; o != &s_Dynamic;) {
    SceneObject* next = o->next;
    if (renderOnly && !(o->flags & DFG_RENDER)) {
      o = next;
      continue;
    }
    // Skipped objects do not count down. A due object is one whose pre-decremented sleep reaches 0
    // or below.
    if (--o->sleep > 0) {
      o = next;
      continue;
    }
    g_CurrentObject = s_Running = o;
    // A killed object (sleep 4) passes through 3, 2 and 1, then is destroyed on the fourth
    // scheduler pass.
    if (o->state == OBJ_STATE_DYING) {
      OBJ_Destroy();
    } else if (o->state == OBJ_STATE_NEW || o->state == OBJ_STATE_RUNNING) {
      // A new object turns RUNNING on its first due pass and steps in that same pass.
      o->state = OBJ_STATE_RUNNING;
      if (o->routine) StepRoutine(o);
    }
    o = next;
  }
  if (!renderOnly) {
    // Fixed objects are never stepped. Their sleep only times the NEW to RUNNING change and the
    // destruction of dying objects.
    for (SceneObject* o = s_Fixed.next; o != &s_Fixed;) {
      SceneObject* next = o->next;
      if (--o->sleep <= 0) {
        g_CurrentObject = o;
        if (o->state == OBJ_STATE_NEW) o->state = OBJ_STATE_RUNNING;
        else if (o->state == OBJ_STATE_DYING) OBJ_Destroy();
      }
      o = next;
    }
  }
  s_Running = nullptr;
  g_CurrentObject = nullptr;
}

void OBJ_RenderAll() {
  SceneObject* heads[2] = {&s_Fixed, &s_Dynamic};
  for (SceneObject* head : heads) {
    for (SceneObject* o = head->next; o != head; o = o->next) {
      // Only RUNNING objects that are not hidden are drawn, fixed list first. An out-of-range
      // renderType is skipped instead of indexing past the table.
      if (o->state != OBJ_STATE_RUNNING || (o->flags & DFG_HIDE)) continue;
      if (o->renderType <= 0 || o->renderType > 2) continue;
      g_CurrentObject = o;
      kRenderTypes[o->renderType]();
    }
  }
}

// Only marks the object. The scheduler destroys it when the sleep of 4 runs out, so the record
// stays valid for the rest of this frame.
void OBJ_Kill(SceneObject* object) {
  if (!object) object = s_Running ? s_Running : g_CurrentObject;
  if (!object) return;
  object->state = OBJ_STATE_DYING;
  object->sleep = 4;
}

void OBJ_Destroy() {
  SceneObject* o = g_CurrentObject;
  // The list heads are static sentinels and must never be freed.
  if (!o || o == &s_Fixed || o == &s_Dynamic) return;
  // Every subsystem that can hold the object is detached before Unlink and MEM_Free.
  PUP_Free(o);
  TRANS_RemoveObject(o);
  PFX_KillByOwner(o);
  OBJ_LeaveGroup(o);
  SCRIPT_KillObjectRoutines(o);
  // Nothing else may keep pointing at the record once it is freed.
  LEECH_RemoveObject(o);
  STRAND_RemoveOwner(o);
  BEAM_RemoveObject(o);
  GLOW_RemoveObject(o);
  if (o->voice) SND_Stop(o->voice);
  MESH_FreeCopy(o->mesh);
  if (o->owned) MEM_Free(o->owned, "Object buffer");
  Unlink(o);
  // Stops OBJ_Kill(null) from picking the freed record later in the same pass.
  if (s_Running == o) s_Running = nullptr;
  MEM_Free(o, "SceneObject");
  g_CurrentObject = nullptr;
}

void OBJ_DestroyAll() {
  // Routines keep their place in the object, not on a stack of their own.
  LOG_Print("Maximum Stack Used : %d", 0);
  // Lists never initialized hold nothing. Dynamic objects are destroyed before fixed ones.
  if (s_Fixed.next == nullptr) return;
  DestroyList(&s_Dynamic);
  DestroyList(&s_Fixed);
}

void OBJ_Reset() { OBJ_DestroyAll(); }

void OBJ_SetMesh(SceneObject* object, i32 mesh, bool makePuppet) {
  if (!object) return;
  const i32 old = object->mesh;
  // An equal id, or an old and new record with the same state and name, count as the same mesh,
  // and the object keeps its current copy.
  if (mesh == old) return;
  const MeshRecord* a = MESH_Get(old);
  const MeshRecord* b = MESH_Get(mesh);
  if (old && a && b && a->state == b->state && std::strcmp(a->name, b->name) == 0) return;
  object->mesh = mesh;
  if (!mesh || !b) return;
  const i32 oldBones = MESH_BoneCount(old);
  // A boned mesh gets a private copy from MESH_Copy, so the puppet's pose changes don't touch the
  // shared mesh. The old copy is freed only after the switch.
  if (MESH_BoneCount(mesh)) {
    i32 copy = MESH_Copy(mesh, nullptr);
    object->mesh = copy;
    if (makePuppet) {
      // A new puppet is built only when there was no old mesh or the bone count changed. Otherwise
      // the existing puppet is kept.
      if (!old || oldBones != MESH_BoneCount(copy)) {
        PUP_Free(object);
        // PUP_SetPuppet works on g_CurrentObject, so the target is swapped in and the caller's
        // current object is put back afterwards.
        SceneObject* keep = g_CurrentObject;
        g_CurrentObject = object;
        PUP_SetPuppet();
        g_CurrentObject = keep;
      }
      // A kept puppet names its bones by index, so it is bound to the new copy as it is.
    }
    object->renderType = OBJ_RENDER_PUPPET;
    MESH_FreeCopy(old);
  } else {
    // A bone-less mesh drops any puppet left from a boned old mesh and falls back to plain mesh
    // drawing.
    if (oldBones) PUP_Free(object);
    object->renderType = OBJ_RENDER_MESH;
    MESH_FreeCopy(old);
  }
}

bool OBJ_IsInList(const SceneObject* object, const SceneObject* head) {
  // An uninitialized list (null next) counts as empty.
  if (!object || !head || !head->next) return false;
  for (const SceneObject* o = head->next; o != head; o = o->next)
    if (o == object) return true;
  return false;
}

bool OBJ_NextByEntity(SceneObject* head, SceneObject** cursor, const LevelEntity* entity) {
  if (!head->next) return false;
  // A null cursor starts at the list's first node, and any other cursor resumes after the last
  // match. On a miss the cursor is reset to null, so repeated calls return each match once and
  // then restart.
  SceneObject* o = *cursor ? (*cursor)->next : head->next;
  for (; o != head; o = o->next) {
    if (o->source == entity) {
      *cursor = o;
      return true;
    }
  }
  *cursor = nullptr;
  return false;
}

SceneObject* OBJ_FindByEntity(const LevelEntity* entity) {
  if (!entity) return nullptr;
  SceneObject* cursor = nullptr;
  // The fixed list is searched before the dynamic one, and the first object from that entity wins.
  if (OBJ_NextByEntity(&s_Fixed, &cursor, entity)) return cursor;
  cursor = nullptr;
  if (OBJ_NextByEntity(&s_Dynamic, &cursor, entity)) return cursor;
  return nullptr;
}

void OBJ_LeaveGroup(SceneObject* object) {
  if (!object || !object->group) return;
  ObjectGroup* g = object->group;
  // A leader only clears the leader slot. A member is removed by moving the last member into its
  // place, so member order is not kept, and every duplicate entry is removed.
  if (g->leader == object) {
    g->leader = nullptr;
  } else {
    for (i32 i = g->memberCount - 1; i >= 0; --i) {
      if (g->members[i] == object) {
        g->members[i] = g->members[g->memberCount - 1];
        --g->memberCount;
      }
    }
  }
  // The group record is freed once it has neither a leader nor members.
  if (!g->leader && g->memberCount == 0) MEM_Free(g, "Group");
  object->group = nullptr;
}

SceneObject* OBJ_Create(bool dynamic, const char* type, char* text, LevelEntity* source) {
  if (!s_Fixed.next) OBJ_InitLists();
  // The allocation is zeroed, so sleep starts at 0 and the first scheduler pass already finds the
  // object due.
  SceneObject* o = static_cast<SceneObject*>(MEM_AllocZero(sizeof(SceneObject), "SceneObject"));
  if (!o) return nullptr;
  o->transform.dir = {0.0f, 1.0f, 0.0f};
  o->transform.up = {0.0f, 0.0f, 1.0f};
  o->transform.scale = {1.0f, 1.0f, 1.0f};
  // Mid-grey, fully opaque, in B, G, R, A order.
  o->colour[0] = o->colour[1] = o->colour[2] = 128;
  o->colour[3] = 255;
  o->state = OBJ_STATE_NEW;
  // The text pointer is stored as given, not copied.
  o->routine = type ? OBJ_FindType(type) : nullptr;
  o->text = text;
  o->source = source;
  // A source entity's frame replaces the defaults set just above.
  if (source) {
    o->transform.position = source->position;
    o->transform.dir = source->dir;
    o->transform.up = source->up;
    o->transform.scale = source->scale;
  }
  SceneObject* head = dynamic ? &s_Dynamic : &s_Fixed;
  // Appended at the tail, just before the head, so the scheduler visits objects in creation order.
  o->prev = head->prev;
  o->next = head;
  head->prev->next = o;
  head->prev = o;
  return o;
}

SceneObject* OBJ_FixedList() { return &s_Fixed; }
SceneObject* OBJ_DynamicList() { return &s_Dynamic; }
SceneObject* OBJ_Running() { return s_Running; }

const DfgFlagRow* OBJ_FindFlag(const char* name) {
  if (!name) return nullptr;
  // The name match ignores case.
  for (const DfgFlagRow* r = kFlags; r->name; ++r)
    if (strcasecmp(r->name, name) == 0) return r;
  return nullptr;
}

ObjectRoutine OBJ_FindType(const char* name) {
  // The name match is case-exact, and name must not be null.
  for (const ObjectTypeRow* r = kTypes; r->name; ++r)
    if (std::strcmp(r->name, name) == 0) return r->routine;
  return nullptr;
}
