// Materials: the unit in which 3-D and batched 2-D geometry is drawn. The table of all
// materials (index 0 = none, at most 255), their list in render order, the material
// text, and the material pass. The five classes are in graphics/batch.h.
#pragma once
#include "core/maths.h"
#include "core/types.h"

struct MeshSubset;
struct MeshRecord;
struct VertexChunk;

constexpr i32 MTL_MAX = 256;
constexpr i32 MTL_NAME_SIZE = 32;

// Material classes.
enum : i32 {
  MTL_MESH = 1, MTL_SHADERMESH = 2, MTL_SCREENBATCH = 3, MTL_NORMALBATCH = 4, MTL_COLOURBATCH = 5,
};

class Material {
 public:
  virtual ~Material() {}
  char name[MTL_NAME_SIZE];
  const char* text;  // the definition (kept by the archive); null for a texture's material
  i32 type;          // MTL_MESH .. MTL_COLOURBATCH
  i32 order;         // render order, lower first; default 50
  i32 texture;       // texture slot; 0 binds "TEX_FX_WHITE"
  i32 blend;         // BlendMode
  Material* next;    // the order-sorted list
  i32 clamp;         // bit 0 clamps U, bit 1 V
  i32 zbias;
  u8 unlit, nofog, nocull;

  virtual void Setup() = 0;
  virtual void ParseText() = 0;
  virtual void Render() = 0;
  virtual void Discard() = 0;
  // Mesh classes: queues a subset with its world matrix (copied).
  virtual void AddMesh(MeshSubset*, MeshRecord*, const Matrix4*, Material* /*owner*/) {}
  // Batch classes, on their own vertex type (ScreenVertex, WorldVertex, ColourVertex):
  // a quad a, b, c, d is written as the triangles a-b-c and c-b-d.
  virtual void AddQuad(const void*, const void*, const void*, const void*) {}
  virtual void AddQuadArray(const void* /*four vertices*/) {}
  virtual void AddTri(const void*, const void*, const void*) {}
  virtual void AddTriArray(const void* /*three vertices*/) {}
  virtual void AddChunk(VertexChunk*) {}
};

void MTL_ResetTable();
void MTL_FreeAll();
i32 MTL_Load(const char* cid, const char* text);
i32 MTL_Create(const char* name, i32 type, i32 order);
i32 MTL_Insert(Material* m);
i32 MTL_AutoMaterial(const char* textureName, i32 type, const char* suffix, const char* orderName);
i32 MTL_OrderFromName(const char* name);
void MTL_ParseAll();
void MTL_ParseCommon(Material* m, const char* text);
i32 MTL_Find(const char* name);
Material* MTL_Get(i32 index);
void MTL_Apply(Material* m, i32 stage);
void MTL_RenderAll(bool discardOnly);
void MTL_LogAll();
void MTL_AllowLighting(bool on);
void MTL_AllowFog(bool on);

// The head of the order-sorted list (tests and the log).
Material* MTL_First();
