// Puppets and puppet animations: PAN content parsed into native key records, bone
// states posed from them every frame, and the private mesh copy skinned from the bones.
#pragma once
#include <string>
#include <vector>

#include "core/maths.h"
#include "core/types.h"

struct SceneObject;
struct MeshBone;

constexpr i32 PAN_ROWS = 500;
constexpr i32 PUP_MAX_BONES = 50;
constexpr i32 PAN_MAX_KEYS = 255;

struct PanBone {
  Vec3 dir, up, scale;
};

struct PanKey {
  f32 time;  // key-time units, rising strictly from above 0
  Vec3 root;
  std::vector<PanBone> bones;
  std::string event;  // script text run when the pose reaches the key; empty none
};

struct PanAnimation {
  f32 timeUnit;  // seconds per key-time unit
  i32 boneCount;
  std::vector<PanKey> keys;
};

struct PuppetBone {
  i32 bone;  // index of the mesh's bone record (so a rebound mesh copy stays valid)
  Vec3 position, dir, up, scale;
  f32 lengthFactor, positionWeight, orientationWeight;
  Vec3 worldPosition, worldDir, worldUp;
  Vec3 savedDir, savedUp;
};

struct PuppetInstance {
  i32 animation;
  const PanAnimation* image;
  PuppetBone* bones;
  i32 boneCount;
  f32 time;
  f32 speed;
  u8 keyIndex, previousKey, boneLock, finished;
  f32 blendRemaining, blendLength;
  Vec3 savedRoot;
};

// Reads a PAN block into a native record; false (and *why) when it breaks the format.
bool PAN_Parse(const u8* data, u32 size, PanAnimation* out, const char** why);
void PAN_Reset();
void PAN_Clear();
i32 PAN_Register(const char* name, const u8* data, u32 size);
i32 PAN_Find(const char* name);
const PanAnimation* PAN_Get(i32 id);
// Accepts PUP content and does nothing with it.
i32 PUP_ContentStub(const char* name, const u8* data);

void PUP_SetPuppet();
void PUP_Free(SceneObject* object);
bool PUP_Play(i32 id, bool keepTime);
void PUP_SetKey(i32 key);
void PUP_BlendFrom(f32 seconds);
void PUP_BlendToKey(i32 id, f32 seconds, f32 factor);
void PUP_SnapToFirstKey();
void PUP_LimitWeights(f32 value);
void PUP_Shake(f32 amount);
void PUP_UpdateAll();
void PUP_Update();
void PUP_PlaceBones(SceneObject* object);
void PUP_BoneFrame(Matrix4* out, const MeshBone* record, const PuppetBone* state);
void PUP_Skin();
void PUP_RenderCurrent();
void PUP_BoneWorldMatrix(Matrix4* out, const PuppetBone* state, bool inverse);
// The bone whose world position is nearest to the point (closer than 1000), or -1.
i32 PUP_NearestBone(SceneObject* object, Vec3 point);
Vec3 PUP_BonePoint(SceneObject* object, i32 bone, f32 fraction);
void PUP_SetBoneFactor(u32 firstWord, f32 value, SceneObject* object);
// The object's bone state, null when it has no puppet or no such bone.
PuppetBone* PUP_Bone(SceneObject* object, i32 bone);
