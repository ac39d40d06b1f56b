// Leeches: one object follows a bone, a face or the bone states of another, kept in a
// pool of 512 records linked in one list sorted by priority.
#pragma once
#include "core/maths.h"
#include "core/types.h"
#include "graphics/mesh.h"

struct SceneObject;

constexpr i32 LEECH_MAX = 512;

struct LeechRecord {
  char kind;  // 'B' bone, 'F' face, 'S' bone states
  LeechRecord* next;
  SceneObject* object;
  SceneObject* target;
  i32 priority;
  u32 follow;  // 1 position, 2 direction and up, 4 scale; 0 free
  Matrix4 offset;
  f32 scaleRatio[3];
  MeshFace face;
  i32 bone;  // the followed bone state ('B'), -1 none
  f32 boneZScale;
  i32 boneIndex;  // first target bone copied ('S')
};

void LEECH_Init();
void LEECH_Attach(SceneObject* object, const char* name, char kind, i32 priority, i32 flags, i32 bone);
void LEECH_AttachFromSlots(SceneObject* object, i32 defaultFlags);
bool LEECH_AttachByProperty(SceneObject* object, i32 defaultFlags);
i32 LEECH_AttachmentRoutine(SceneObject* self);
void LEECH_UpdateAll(bool high);
void LEECH_Update(LeechRecord* leech);
// Unlinks every leech of the object (as follower or target).
void LEECH_RemoveObject(SceneObject* object);
LeechRecord* LEECH_First();
