// Scene objects: positioned records in two circular lists (fixed and dynamic), each
// with an optional routine that the per-frame scheduler steps; destruction, mesh
// changes, groups, and the render-type, flag and object-type tables.
#pragma once
#include "core/maths.h"
#include "core/types.h"

struct SceneObject;
struct PuppetInstance;
struct LevelEntity;

// A routine runs one step for its object and returns the frames to sleep before the
// next step, or OBJ_ROUTINE_END. It keeps where to go on in the object's resume field.
typedef i32 (*ObjectRoutine)(SceneObject* self);
constexpr i32 OBJ_ROUTINE_END = -1;

enum : i32 { OBJ_STATE_NEW = 1, OBJ_STATE_DYING = 2, OBJ_STATE_RUNNING = 3 };
enum : i32 { OBJ_RENDER_NONE = 0, OBJ_RENDER_MESH = 1, OBJ_RENDER_PUPPET = 2 };
enum : u32 { DFG_HIDE = 1, DFG_PERMINANT = 2, DFG_RENDER = 8 };

struct ObjectGroup {
  SceneObject* leader;
  SceneObject** members;
  i32 memberCount;
};

struct SceneObject {
  Transform transform;
  SceneObject* next;
  SceneObject* prev;
  i32 mesh;
  i32 state;
  i32 sleep;
  ObjectRoutine routine;
  i32 resume;  // the routine's own resume point; 0 before its first step
  PuppetInstance* puppet;
  ObjectGroup* group;
  LevelEntity* source;
  char* text;  // property text, NUL-terminated; null none
  u32 voice;   // the object's own looping voice; 0 none
  u8 colour[4];  // B, G, R, A
  i32 renderType;
  u32 flags;
  void* owned;  // freed with the object
  f32 fvar[3];
  i32 ivar[3];
};

struct DfgFlagRow {
  const char* name;
  u32 objectFlag;
  u32 entityFlag;
};

struct ObjectTypeRow {
  const char* name;
  ObjectRoutine routine;
};

// The object that drawing, script commands and mesh calls work on.
extern SceneObject* g_CurrentObject;

void OBJ_InitLists();
void OBJ_RunRoutines(bool renderOnly);
void OBJ_RenderAll();
// Marks the object dying (null: the current object); a routine that kills itself
// returns OBJ_ROUTINE_END right after.
void OBJ_Kill(SceneObject* object);
void OBJ_Destroy();
void OBJ_DestroyAll();
void OBJ_Reset();
void OBJ_SetMesh(SceneObject* object, i32 mesh, bool makePuppet);
bool OBJ_IsInList(const SceneObject* object, const SceneObject* head);
bool OBJ_NextByEntity(SceneObject* head, SceneObject** cursor, const LevelEntity* entity);
SceneObject* OBJ_FindByEntity(const LevelEntity* entity);
void OBJ_LeaveGroup(SceneObject* object);
// Makes an object in state 1 at the end of a list, with the routine of its type (an
// unknown type has none). Nothing in the game creates objects; tests do.
SceneObject* OBJ_Create(bool dynamic, const char* type, char* text, LevelEntity* source);

SceneObject* OBJ_FixedList();
SceneObject* OBJ_DynamicList();
SceneObject* OBJ_Running();
const DfgFlagRow* OBJ_FindFlag(const char* name);
ObjectRoutine OBJ_FindType(const char* name);
// Position, axes and scale changed: the world matrix is rebuilt on its next use.
inline void OBJ_Touch(SceneObject* o) { o->transform.matrixValid = 0; }
