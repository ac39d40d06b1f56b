// The five material classes, their per-frame queues and vertex batches, and the three
// vertex layouts that batches, quads and meshes share.
#pragma once
#include "core/maths.h"
#include "core/memory.h"
#include "core/types.h"
#include "graphics/material.h"

struct ScreenVertex {  // 28 bytes, FVF 0x144: pre-transformed, pixels
  f32 x, y, z, rhw;
  u32 diffuse;  // ARGB
  f32 u, v;
};
struct WorldVertex {  // 36 bytes, FVF 0x152
  f32 x, y, z, nx, ny, nz;
  u32 diffuse;
  f32 u, v;
};
struct ColourVertex {  // 24 bytes, FVF 0x142
  f32 x, y, z;
  u32 diffuse;
  f32 u, v;
};
static_assert(sizeof(ScreenVertex) == 28 && sizeof(WorldVertex) == 36 && sizeof(ColourVertex) == 24,
              "vertex layouts are packed");

constexpr u32 FVF_SCREEN = 0x144, FVF_WORLD = 0x152, FVF_COLOUR = 0x142;
constexpr i32 CHUNK_COLOUR_CAPACITY = 41, CHUNK_NORMAL_CAPACITY = 27, CHUNK_SCREEN_CAPACITY = 35;

// A run of vertices drawn with one call; header and vertices live in frame scratch.
struct VertexChunk {
  void* vertices;
  i32 used;
  i32 capacity;
  VertexChunk* next;
  Transform* owner;  // source of the chunk's world matrix; null = identity
};

struct MeshNode {
  MeshSubset* subset;
  MeshRecord* mesh;
  Matrix4 world;
  MeshNode* next;
};

class MeshMaterial;
struct ShaderMeshNode {
  MeshMaterial* owner;
  MeshSubset* subset;
  MeshRecord* mesh;
  Matrix4 world;
  ShaderMeshNode* next;
};

// Queues live in frame scratch: one left from an earlier frame (geometry added after
// that frame's material pass) is dropped, never drawn from rewound memory.
struct ScratchStamp {
  u32 generation = 0;
  bool Stale() const { return generation != MEM_F_Generation(); }
  void Renew() { generation = MEM_F_Generation(); }
};

class MeshMaterial : public Material {
 public:
  i32 fxMaterial;  // from #FXMTL
  u8 colour[4];    // blue, green, red, alpha
  MeshNode* queue;
  ScratchStamp stamp;
  void Setup() override;
  void ParseText() override;
  void Render() override;
  void Discard() override { queue = nullptr; }
  void AddMesh(MeshSubset* subset, MeshRecord* mesh, const Matrix4* world, Material* owner) override;
};

class ShaderMeshMaterial : public Material {
 public:
  ShaderMeshNode* queue;
  ScratchStamp stamp;
  i32 mode;  // 0 none, 1 from "N", 2 from "A"
  void Setup() override;
  void ParseText() override;
  void Render() override;
  void Discard() override { queue = nullptr; }
  void AddMesh(MeshSubset* subset, MeshRecord* mesh, const Matrix4* world, Material* owner) override;
};

// The three batch classes differ only in their vertex layout and chunk capacity.
class BatchMaterial : public Material {
 public:
  VertexChunk* head;
  VertexChunk* tail;
  void Setup() override { head = tail = nullptr; }
  void ParseText() override { head = tail = nullptr; }
  void Render() override;
  void Discard() override { head = nullptr; }
  void AddQuad(const void* a, const void* b, const void* c, const void* d) override;
  void AddQuadArray(const void* four) override;
  void AddTri(const void* a, const void* b, const void* c) override;
  void AddTriArray(const void* three) override;
  void AddChunk(VertexChunk* chunk) override;
  // A new chunk of this class's capacity in frame scratch (null when none is left).
  VertexChunk* NewChunk();

 protected:
  void DropStale();
  ScratchStamp stamp_;
  BatchMaterial(u32 stride, i32 capacity, u32 fvf) : stride_(stride), capacity_(capacity), fvf_(fvf) {}
  u8* Reserve(i32 n);
  u32 stride_;
  i32 capacity_;
  u32 fvf_;
};

class ScreenBatchMaterial : public BatchMaterial {
 public:
  ScreenBatchMaterial() : BatchMaterial(sizeof(ScreenVertex), CHUNK_SCREEN_CAPACITY, FVF_SCREEN) {}
};
class NormalBatchMaterial : public BatchMaterial {
 public:
  NormalBatchMaterial() : BatchMaterial(sizeof(WorldVertex), CHUNK_NORMAL_CAPACITY, FVF_WORLD) {}
};
class ColourBatchMaterial : public BatchMaterial {
 public:
  ColourBatchMaterial() : BatchMaterial(sizeof(ColourVertex), CHUNK_COLOUR_CAPACITY, FVF_COLOUR) {}
};

// A new object of the class (1..5), null for another type.
Material* BATCH_NewMaterial(i32 type);
// Frame scratch aligned to 16 bytes (for structures); null when none is left.
void* BATCH_FrameAlloc(i32 size);
// The vertex-shader handles of the two shader modes; no shader is ever created.
extern u32 g_ShaderHandles[3];
