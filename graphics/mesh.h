// Meshes: binary mesh images (content type BFM) registered in a table of 601 rows
// (ids 1..599 in use, 0 none), with vertex and index buffers made on first draw.
// Images keep their 32-bit offsets; everything in them is read through bounds-checked
// accessors after MESH_CheckImage has accepted the whole block.
#pragma once
#include "core/maths.h"
#include "core/types.h"

class D3dVertexBuffer;
class D3dIndexBuffer;

constexpr i32 MESH_ROWS = 601;
constexpr i32 MESH_LIMIT = 600;  // the first id that is never given
constexpr u32 MESH_HEADER_SIZE = 464;
constexpr u32 MESH_SUBSET_SIZE = 24;
constexpr u32 MESH_BONE_SIZE = 156;
constexpr u32 MESH_WEIGHT_SIZE = 32;
constexpr u32 MESH_TABLEC_SIZE = 36;
constexpr i32 MESH_MATERIAL_SLOTS = 10;

// A subset record inside an image (24 bytes, not necessarily aligned).
struct MeshSubset;

struct MeshSubsetInfo {
  i32 materialSlot, primitiveCount, minIndex, vertexCount, startIndex, indexCount;
};

// Where the parts of an accepted image lie.
struct MeshLayout {
  u32 vertexOffset, vertexCount;
  u32 indexOffset, indexCount;
  u32 subsetOffset, subsetCount;
  u32 boneCount;
  u32 boneOffset, weightOffset, restOffset;  // 0 = none
};

struct MeshRecord {
  char name[32];
  i32 state;  // 0 free, 1 loaded, 2 private copy
  u8* image;
  u32 size;
  u8 dirty;
  D3dVertexBuffer* vertexBuffer;
  D3dIndexBuffer* indexBuffer;
  MeshLayout layout;
};

// Checks every count, offset, range, index, slot, bone index and name of an image of
// `size` bytes; false when anything lies outside the block or breaks the format, or
// when a part it reads lies on the material indices that registration writes.
bool MESH_CheckImage(const u8* image, u32 size, MeshLayout* out);
bool MESH_SubsetInfo(const MeshSubset* subset, MeshSubsetInfo* out);

void MESH_Init();
i32 MESH_Load(const char* name, u8* image, u32 size);
i32 MESH_Find(const char* name);
i32 MESH_Copy(i32 source, const char* newName);
void MESH_Free(i32 id);
void MESH_FreeCopy(i32 id);
void MESH_ReleaseBuffersOf(i32 id);
void MESH_ReleaseBuffers();
void MESH_ReleaseAllCopies();
void MESH_Reset();

// Drawing and queries on a mesh placed by a transform (the scene object's).
void MESH_RenderWith(i32 id, Transform* transform);
// The face whose first vertex lies nearest to the point: its three vertex indices.
bool MESH_NearestFaceOf(i32 id, Transform* transform, Vec3 point, i32 face[3]);
Vec3* MESH_VertexWorldOf(Vec3* out, i32 id, Transform* transform, i32 vertex);
// A frame on a face: forward along its first edge, up along its normal, origin at its
// first vertex; with inverse, the exact inverse of that frame.
Matrix4* MESH_FaceFrameOf(Matrix4* out, i32 id, Transform* transform, const i32 face[3], bool inverse);

MeshRecord* MESH_Get(i32 id);  // null outside 0..600
i32 MESH_Count();
// The material index of a slot of the image (0 when none).
i32 MESH_MaterialIndex(const MeshRecord* mesh, i32 slot);

// Bones of an image (puppets read them by index, so a private copy can be rebound).
struct MeshBone {
  u32 firstWord;
  Vec3 restPosition, restDir, restUp;
  f32 positionWeight, orientationWeight, length;
  u32 link;  // bits 0..15 parent; 0x20000 root, 0x40000 tip, 0x80000 base, 0x200000 fixed
};
i32 MESH_BoneCount(i32 id);
bool MESH_Bone(i32 id, i32 bone, MeshBone* out);
// A vertex's weight list: up to four bones (the count returned), each below the bone count.
i32 MESH_VertexWeights(i32 id, i32 vertex, i32 bones[4], f32 weights[4]);
// The rest-pose position of a vertex; false when the image has no rest positions.
bool MESH_RestPosition(i32 id, i32 vertex, Vec3* out);
// Rewrites a vertex position of a private copy and marks its buffers for refilling.
void MESH_SetVertexPosition(i32 id, i32 vertex, Vec3 position);

// Calls on scene objects. The scene layer installs what they need to know of an object;
// without hooks they find nothing.
struct SceneObject;
struct MeshFace {
  SceneObject* object;
  i32 index[3];
};
struct MeshObjectHooks {
  SceneObject* (*current)();
  Transform* (*transform)(SceneObject* object);
  i32 (*mesh)(SceneObject* object);
  // The skin matrix of a bone of the object's puppet; false without one.
  bool (*boneFrame)(SceneObject* object, i32 bone, Matrix4* out);
};
void MESH_SetObjectHooks(const MeshObjectHooks* hooks);
void MESH_Render(i32 id);  // for the current object
void MESH_RenderCurrent();
bool MESH_IsNamed(const char* name, SceneObject* object);  // null: the current object
bool MESH_NearestFace(MeshFace* out, SceneObject* object, Vec3 point);
Vec3* MESH_VertexWorld(Vec3* out, SceneObject* object, i32 vertex);
Matrix4* MESH_FaceFrame(Matrix4* out, const MeshFace* face, bool inverse);
