// Material classes: queued mesh subsets and chunked vertex batches, drawn in the pass.
#include "graphics/batch.h"

#include <cstdint>
#include <cstring>

#include "core/memory.h"
#include "core/token.h"
#include "graphics/camera.h"
#include "graphics/device.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "platform/d3d/d3dx.h"

// Each entry starts as 0xFFFFFFFF; entries 1 and 2 are passed to RND_SetFVF as the layouts of
// shader modes 1 and 2.
u32 g_ShaderHandles[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};

// Asks for 15 extra bytes and moves the pointer up to the next multiple of 16; an address ending
// in 9 gets 7 added and an aligned one gets 0, so size bytes always remain behind the result.
void* BATCH_FrameAlloc(i32 size) {
  u8* p = static_cast<u8*>(MEM_F_Alloc(size + 15));
  if (!p) return nullptr;
  return p + ((16 - (reinterpret_cast<std::uintptr_t>(p) & 15)) & 15);
}

// Any type outside the five classes gives null, which the caller must handle.
Material* BATCH_NewMaterial(i32 type) {
  switch (type) {
    case MTL_MESH: return new MeshMaterial;
    case MTL_SHADERMESH: return new ShaderMeshMaterial;
    case MTL_SCREENBATCH: return new ScreenBatchMaterial;
    case MTL_NORMALBATCH: return new NormalBatchMaterial;
    case MTL_COLOURBATCH: return new ColourBatchMaterial;
    default: return nullptr;
  }
}

// ---- MeshMaterial ----
void MeshMaterial::Setup() {
  queue = nullptr;
  fxMaterial = 0;
  // Mid grey with full alpha until FXCOLOR overrides it.
  colour[0] = colour[1] = colour[2] = 128;
  colour[3] = 255;
}

void MeshMaterial::ParseText() {
  if (!text) return;
  char word[TOK_WORD_SIZE];
  // fxMaterial changes only when both the keyword and a following word are found; otherwise it
  // keeps the 0 from Setup.
  if (TOK_FindKeyword(text, "FXMTL") && TOK_Word(word)) fxMaterial = MTL_Find(word);
  if (TOK_FindKeyword(text, "FXCOLOR")) {
    i32 r = TOK_Int(), g = TOK_Int(), b = TOK_Int();
    // The text gives red, green, blue, but the array stores blue first; each value is cut to 8
    // bits and alpha is forced to 255.
    colour[0] = (u8)b, colour[1] = (u8)g, colour[2] = (u8)r, colour[3] = 255;
  }
}

void MeshMaterial::AddMesh(MeshSubset* subset, MeshRecord* mesh, const Matrix4* world, Material*) {
  // A queue from an earlier frame points into rewound scratch, so it is dropped before pushing;
  // Renew then marks the queue as this frame's.
  if (stamp.Stale()) queue = nullptr;
  stamp.Renew();
  // When scratch runs out, the subset is not drawn this frame. Nodes are pushed at the head, so
  // Render draws them in reverse order of adding.
  MeshNode* n = static_cast<MeshNode*>(BATCH_FrameAlloc(sizeof(MeshNode)));
  if (!n) return;
  n->subset = subset;
  n->mesh = mesh;
  n->world = *world;
  n->next = queue;
  queue = n;
}

namespace {
// One queued subset drawn from its mesh's buffers.
void DrawSubset(D3dDevice* d, MeshRecord* mesh, MeshSubset* subset) {
  MeshSubsetInfo s;
  // Skips subsets the mesh can't describe and meshes missing either buffer.
  if (!MESH_SubsetInfo(subset, &s) || !mesh->vertexBuffer || !mesh->indexBuffer) return;
  d->SetStreamSource(0, mesh->vertexBuffer, sizeof(WorldVertex));
  d->SetIndices(mesh->indexBuffer, 0);
  d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, (u32)s.minIndex, (u32)s.vertexCount,
                          (u32)s.startIndex, (u32)s.primitiveCount);
}
}  // namespace

void MeshMaterial::Render() {
  // Only this frame's queue is drawn, and it is cleared afterwards, so each added subset is drawn
  // at most once.
  if (stamp.Stale()) queue = nullptr;
  if (!queue) return;
  D3dDevice* d = DEV_Device();
  MTL_Apply(this, 0);
  RND_SetFVF(FVF_WORLD);
  // The world matrix is set per node because each queued subset carries its own.
  for (MeshNode* n = queue; n && d; n = n->next) {
    d->SetTransform(D3DTS_WORLD, &n->world.m[0][0]);
    DrawSubset(d, n->mesh, n->subset);
  }
  queue = nullptr;
}

// ---- ShaderMeshMaterial ----
void ShaderMeshMaterial::Setup() {
  queue = nullptr;
  mode = 0;
}

void ShaderMeshMaterial::ParseText() {
  if (!text) return;
  char word[TOK_WORD_SIZE];
  if (TOK_FindKeyword(text, "FXTYPE") && TOK_Word(word)) {
    // Only the first letter counts: a word starting with 'A' picks mode 2 and one starting with
    // 'N' picks mode 1; any other word leaves mode 0.
    if (word[0] == 'A') mode = 2;
    else if (word[0] == 'N') mode = 1;
  }
}

void ShaderMeshMaterial::AddMesh(MeshSubset* subset, MeshRecord* mesh, const Matrix4* world,
                                 Material* owner) {
  if (stamp.Stale()) queue = nullptr;
  stamp.Renew();
  ShaderMeshNode* n = static_cast<ShaderMeshNode*>(BATCH_FrameAlloc(sizeof(ShaderMeshNode)));
  if (!n) return;
  // Only a MeshMaterial owner is kept, because mode 2 reads its texture and colour; any other
  // owner is stored as null.
  n->owner = owner && owner->type == MTL_MESH ? static_cast<MeshMaterial*>(owner) : nullptr;
  n->subset = subset;
  n->mesh = mesh;
  n->world = *world;
  n->next = queue;
  queue = n;
}

void ShaderMeshMaterial::Render() {
  if (stamp.Stale()) queue = nullptr;
  D3dDevice* d = DEV_Device();
  if (!queue || !d || mode == 0) {  // mode 0 has no shader to draw with
    queue = nullptr;
    return;
  }
  if (mode == 1) {
    MTL_Apply(this, 0);
    RND_SetFVF(g_ShaderHandles[1]);
  } else {
    // Mode 2 sets stage 0 to the texture's replicated alpha times diffuse, and stage 1 multiplies
    // in the texture again; these states are undone after the loop.
    MTL_Apply(this, 1);
    RND_SetFVF(g_ShaderHandles[2]);
    RND_SetTSS(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    RND_SetTSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE);
    RND_SetTSS(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    RND_SetTSS(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    RND_SetTSS(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    RND_SetTSS(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    RND_SetTSS(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    RND_SetTSS(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    RND_SetTSS(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    RND_SetTSS(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    RND_SetTSS(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    RND_SetTSS(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
  }
  const f32 c8[4] = {0.0f, 0.5f, 1.0f, 0.0125f};
  d->SetVertexShaderConstant(8, c8, 1);
  const f32* view = &CAM_GetView()->m[0][0];
  const f32* proj = &CAM_GetProjection()->m[0][0];
  for (ShaderMeshNode* n = queue; n; n = n->next) {
    f32 wv[16], wvp[16];
    D3DXMatrixMultiply(wv, &n->world.m[0][0], view);
    D3DXMatrixMultiply(wvp, wv, proj);
    // World-view-projection goes to constants 0 to 3 and world-view to 4 to 7, each transposed
    // after multiplying.
    D3DXMatrixTranspose(wvp, wvp);
    D3DXMatrixTranspose(wv, wv);
    d->SetVertexShaderConstant(0, wvp, 4);
    d->SetVertexShaderConstant(4, wv, 4);
    if (mode == 2 && n->owner) {
      RND_SetTexture(n->owner->texture, 0);
      const u8* c = n->owner->colour;
      // The colour is stored blue first, so it is reordered to red, green, blue, alpha and scaled
      // to 0..1; for example, 128 becomes about 0.502.
      const f32 c9[4] = {c[2] / 255.0f, c[1] / 255.0f, c[0] / 255.0f, c[3] / 255.0f};
      d->SetVertexShaderConstant(9, c9, 1);
    }
    DrawSubset(d, n->mesh, n->subset);
  }
  if (mode == 2) {
    // Undoes the mode 2 setup: stage 1 is turned off and stage 0 goes back to texture times
    // diffuse, doubled.
    RND_SetTSS(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    RND_SetTSS(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    RND_SetTSS(0, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
    RND_SetTSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    RND_SetTSS(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    RND_SetTSS(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    RND_SetTSS(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    RND_SetTSS(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  }
  queue = nullptr;
}

// ---- Batches ----
VertexChunk* BatchMaterial::NewChunk() {
  // The header and the vertex space are two separate scratch allocations; if the second fails,
  // null is returned and the header stays unused in scratch.
  VertexChunk* c = static_cast<VertexChunk*>(BATCH_FrameAlloc(sizeof(VertexChunk)));
  if (!c) return nullptr;
  c->vertices = BATCH_FrameAlloc((i32)(stride_ * (u32)capacity_));
  if (!c->vertices) return nullptr;
  c->used = 0;
  c->capacity = capacity_;
  c->next = nullptr;
  c->owner = nullptr;
  return c;
}

// Every batch entry point calls this first, so a chain left in an earlier frame's scratch is
// forgotten before use.
void BatchMaterial::DropStale() {
  if (stamp_.Stale()) head = tail = nullptr;
  stamp_.Renew();
}

// Returns room for n consecutive vertices in the tail chunk, chaining a fresh chunk when the tail
// is too full; with capacity 35, a tail with 29 used can't take a quad (29 + 6 reaches 35), so the
// quad goes to a new chunk.
u8* BatchMaterial::Reserve(i32 n) {
  DropStale();
  if (!head) {
    VertexChunk* c = NewChunk();
    if (!c) return nullptr;
    head = tail = c;
  } else if (tail->used + n >= tail->capacity) {
    VertexChunk* c = NewChunk();
    if (!c) return nullptr;
    tail->next = c;
    tail = c;
  }
  tail->used += n;
  // used - n is the index of the first of the n vertices just counted.
  return static_cast<u8*>(tail->vertices) + (size_t)(tail->used - n) * stride_;
}

void BatchMaterial::AddQuad(const void* a, const void* b, const void* c, const void* d) {
  u8* p = Reserve(6);
  if (!p) return;
  // Two triangles, a-b-c and c-b-d, share the edge b-c; each of the six vertices is copied whole.
  const void* order[6] = {a, b, c, c, b, d};
  for (int i = 0; i < 6; ++i) std::memcpy(p + i * stride_, order[i], stride_);
}

void BatchMaterial::AddQuadArray(const void* four) {
  const u8* v = static_cast<const u8*>(four);
  AddQuad(v, v + stride_, v + 2 * stride_, v + 3 * stride_);
}

void BatchMaterial::AddTri(const void* a, const void* b, const void* c) {
  u8* p = Reserve(3);
  if (!p) return;
  std::memcpy(p, a, stride_);
  std::memcpy(p + stride_, b, stride_);
  std::memcpy(p + 2 * stride_, c, stride_);
}

void BatchMaterial::AddTriArray(const void* three) {
  const u8* v = static_cast<const u8*>(three);
  AddTri(v, v + stride_, v + 2 * stride_);
}

// A prebuilt chunk goes in at the head, ahead of any reserved chunks, so Reserve keeps appending
// to the existing tail.
void BatchMaterial::AddChunk(VertexChunk* chunk) {
  if (!chunk) return;
  DropStale();
  chunk->next = head;
  head = chunk;
  if (!tail) tail = chunk;
}

void BatchMaterial::Render() {
  DropStale();
  if (!head) return;
  D3dDevice* d = DEV_Device();
  MTL_Apply(this, 0);
  RND_SetFVF(fvf_);
  for (VertexChunk* c = head; c && d; c = c->next) {
    // A chunk with no owner is drawn with the identity matrix.
    const Matrix4* world = c->owner ? XFORM_GetMatrix(c->owner) : &g_IdentityMatrix;
    d->SetTransform(D3DTS_WORLD, &world->m[0][0]);
    // Chunks with fewer than three vertices are skipped; used / 3 whole triangles are drawn from
    // each of the others.
    if (c->used >= 3) d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, (u32)c->used / 3, c->vertices, stride_);
  }
  // Cleared after drawing, so anything added later in the frame starts a new list.
  head = tail = nullptr;
}
