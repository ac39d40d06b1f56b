// The mesh table, the checks of mesh images and the mesh drawing.
#include "graphics/mesh.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/error.h"
#include "core/log.h"
#include "core/memory.h"
#include "graphics/batch.h"
#include "graphics/device.h"
#include "graphics/material.h"

namespace {

// Row 0 is never filled, so id 0 can mean none; s_count is one past the highest row filled since
// MESH_Init, and the table's loops stop there.
MeshRecord s_rows[MESH_ROWS];
i32 s_count = 0;

// Bounds-checked little-endian reads from an image.
bool Rd32(const u8* image, u32 size, u64 offset, u32* v) {
  // The offset is 64-bit, so offset + 4 cannot wrap for any 32-bit offset taken from the image.
  if (offset + 4 > size) return false;
  std::memcpy(v, image + offset, 4);
  return true;
}
// Unchecked read: it is used only on header fields, which lie below MESH_HEADER_SIZE once the size
// test in MESH_CheckImage has passed, or on bytes that a RangeOk test has already placed inside
// the block.
u32 Get32(const u8* image, u64 offset) {
  u32 v;
  std::memcpy(&v, image + offset, 4);
  return v;
}
bool RangeOk(u32 size, u64 offset, u64 count, u64 each) {
  // The product cannot overflow because the counts passed in are capped by the block size, and the
  // subtraction happens only after offset <= size, so it cannot wrap. Example: size 1000, offset
  // 900 and 3 records of 36 need 108 bytes, but only 100 remain, so the test fails.
  return offset <= size && count * each <= size - offset;
}
// Reads an i32 count that must lie in 0..limit.
bool Count(const u8* image, u64 offset, u32 limit, u32* out) {
  // The field is read as signed, so a value with the top bit set fails as negative instead of
  // passing as a huge unsigned count.
  i32 v = (i32)Get32(image, offset);
  if (v < 0 || (u32)v > limit) return false;
  *out = (u32)v;
  return true;
}

// Registration writes the material indices over bytes 384..423, so nothing the check
// reads may lie there: an image must still pass the check after its load.
constexpr u64 kIndexSlotsAt = 384, kIndexSlotsEnd = 424;
bool ClearOfIndexSlots(u64 offset, u64 length) {
  // A zero length never clashes. Example: offset 380 with length 8 ends at 388, past 384, and
  // starts before 424, so it overlaps the slots and fails.
  return length == 0 || offset >= kIndexSlotsEnd || offset + length <= kIndexSlotsAt;
}

// The header word at `at` holds an optional record offset, where 0 means absent. The record must
// fit inner2 + 4 bytes and stay off the index slots. This covers both reads, since inner1 is the
// smaller in each call. The u32 values at inner1 and inner2 may not exceed the bytes left after
// the record's start. Example: at 424 with 16 and 24, the record needs 28 bytes.
bool CheckSubRecord(const u8* image, u32 size, u64 at, u32 inner1, u32 inner2) {
  u32 off = Get32(image, at);
  if (!off) return true;
  if (!RangeOk(size, off, 1, inner2 + 4) || !ClearOfIndexSlots(off, inner2 + 4)) return false;
  u32 a = Get32(image, (u64)off + inner1), b = Get32(image, (u64)off + inner2);
  return a <= size - off && b <= size - off;
}

// Vertices are 36 bytes with the position in their first 12; rest positions are packed at 12 bytes
// each, so the same index picks from either array.
Vec3 VertexPos(const MeshRecord* m, u32 i, bool rest) {
  Vec3 p;
  u64 at = rest ? (u64)m->layout.restOffset + i * 12ull : (u64)m->layout.vertexOffset + i * 36ull;
  // Indices come from the file: one past the vertices reads as the origin, never past the block.
  if (at + 12 > m->size) return Vec3{0, 0, 0};
  std::memcpy(&p, m->image + at, 12);
  return p;
}

u16 IndexAt(const MeshRecord* m, u32 i) {
  u16 v;
  // A subset's range comes from the file: past the block it reads as vertex 0.
  u64 at = (u64)m->layout.indexOffset + (u64)i * 2;
  if (at + 2 > m->size) return 0;
  std::memcpy(&v, m->image + at, 2);
  return v;
}

const MeshSubset* SubsetAt(const MeshRecord* m, u32 i) {
  // There is no bound here: callers pass s below layout.subsetCount, and MESH_CheckImage placed
  // that many 24-byte records inside the block. The record is read only by copying, in
  // MESH_SubsetInfo.
  return reinterpret_cast<const MeshSubset*>(m->image + m->layout.subsetOffset + (u64)i * MESH_SUBSET_SIZE);
}

// The first row from id 1 without a name; 0 when the table is full. Row 0 is "none"
// and never takes a mesh.
i32 FreeRow() {
  i32 id = 1;
  while (id < MESH_LIMIT && s_rows[id].name[0]) ++id;
  // MESH_LIMIT is 600, so ids run 1..599 and row 600 of the array is never handed out; callers
  // treat the 0 that follows the fatal log as failure.
  if (id >= MESH_LIMIT) {
    LOG_Fatal("Ran out of MeshIDs");
    return 0;
  }
  return id;
}


void Grow(i32 id) {
  // The count only grows: freeing a row never lowers s_count, so loops still pass over freed rows
  // and skip them by their state or image.
  if (id + 1 > s_count) s_count = id + 1;
}

}  // namespace

bool MESH_CheckImage(const u8* image, u32 size, MeshLayout* out) {
  // This rejects a null image, a block smaller than the 464-byte header that holds every fixed
  // field read below (the last at 460), or byte 3 other than 8. Counts are checked first, then
  // that each array fits, and only then are the arrays' contents read.
  if (!image || size < MESH_HEADER_SIZE || image[3] != 8) return false;
  MeshLayout l = {};
  l.vertexOffset = Get32(image, 40);
  l.indexOffset = Get32(image, 48);
  l.subsetOffset = Get32(image, 56);
  // The vertex count may be at most 0x10000, the number of 16-bit index values; the other counts
  // are capped by how many of their records the block could hold, which keeps RangeOk's products
  // small.
  if (!Count(image, 44, 0x10000, &l.vertexCount) || !Count(image, 52, size / 2, &l.indexCount) ||
      !Count(image, 60, size / MESH_SUBSET_SIZE, &l.subsetCount) ||
      !Count(image, 432, size / MESH_BONE_SIZE, &l.boneCount))
    return false;
  if (!RangeOk(size, l.vertexOffset, l.vertexCount, 36) || !RangeOk(size, l.indexOffset, l.indexCount, 2) ||
      !RangeOk(size, l.subsetOffset, l.subsetCount, MESH_SUBSET_SIZE))
    return false;
  // The index and subset arrays are read both here and while drawing, so they must not overlap the
  // bytes that registration overwrites.
  if (!ClearOfIndexSlots(l.indexOffset, (u64)l.indexCount * 2) ||
      !ClearOfIndexSlots(l.subsetOffset, (u64)l.subsetCount * MESH_SUBSET_SIZE))
    return false;
  // Every index names a vertex.
  for (u32 i = 0; i < l.indexCount; ++i) {
    u16 v;
    std::memcpy(&v, image + l.indexOffset + (u64)i * 2, 2);
    if (v >= l.vertexCount) return false;
  }
  // Material names end inside their 32 bytes.
  for (i32 s = 0; s < MESH_MATERIAL_SLOTS; ++s)
    if (!std::memchr(image + 64 + s * 32, 0, 32)) return false;
  // Subsets: a slot 0..9, ranges inside the arrays, indices inside the vertex span.
  for (u32 s = 0; s < l.subsetCount; ++s) {
    MeshSubsetInfo si;
    std::memcpy(&si, image + l.subsetOffset + (u64)s * MESH_SUBSET_SIZE, sizeof si);
    // Example: a subset with primitiveCount 4 must have indexCount 12; with startIndex 30 the
    // index array needs at least 42 entries, and with minIndex 5 and vertexCount 10 it covers
    // vertices 5..14.
    if (si.materialSlot < 0 || si.materialSlot >= MESH_MATERIAL_SLOTS || si.primitiveCount < 0 ||
        si.minIndex < 0 || si.vertexCount < 0 || si.startIndex < 0 ||
        (i64)si.indexCount != (i64)si.primitiveCount * 3 ||
        (u64)si.startIndex + (u64)si.indexCount > l.indexCount ||
        (u64)si.minIndex + (u64)si.vertexCount > l.vertexCount)
      return false;
    for (i32 i = 0; i < si.indexCount; ++i) {
      u16 v;
      std::memcpy(&v, image + l.indexOffset + ((u64)si.startIndex + i) * 2, 2);
      // Continuing the example, every one of those 12 indices must lie in 5..14.
      if (v < (u32)si.minIndex || v >= (u32)(si.minIndex + si.vertexCount)) return false;
    }
  }
  // These are the optional records whose offsets sit in header words 424 and 428.
  if (!CheckSubRecord(image, size, 424, 16, 24) || !CheckSubRecord(image, size, 428, 8, 16)) return false;
  // Bones, weights and rest positions come together.
  u32 bones = Get32(image, 444);
  // A bone count needs a bone array; a bone array with zero bones is allowed, and its weight and
  // rest arrays are still checked.
  if (l.boneCount && !bones) return false;
  if (bones) {
    // The word at 440 only has to not exceed the block size; nothing here reads through it.
    u32 weights = Get32(image, 448), rest = Get32(image, 452), extra = Get32(image, 440);
    if (!RangeOk(size, bones, l.boneCount, MESH_BONE_SIZE) || extra > size) return false;
    if (weights && !RangeOk(size, weights, l.vertexCount, MESH_WEIGHT_SIZE)) return false;
    if (!ClearOfIndexSlots(bones, (u64)l.boneCount * MESH_BONE_SIZE) ||
        (weights && !ClearOfIndexSlots(weights, (u64)l.vertexCount * MESH_WEIGHT_SIZE)))
      return false;
    if (rest && !RangeOk(size, rest, l.vertexCount, 12)) return false;
    if (l.boneCount && !weights) return false;
    // The low 16 bits of each bone's link word at byte 100 name its parent and must be a bone of
    // this image; the higher flag bits are not checked.
    for (u32 b = 0; b < l.boneCount; ++b) {
      u32 link = Get32(image, (u64)bones + b * MESH_BONE_SIZE + 100);
      if ((link & 0xFFFF) >= l.boneCount) return false;
    }
    // Each 32-byte weight record starts with up to four bone indices; -1 ends the list early, and
    // any other value must name a bone. The weights at byte 16 are not checked.
    for (u32 v = 0; weights && v < l.vertexCount; ++v) {
      for (int k = 0; k < 4; ++k) {
        i32 bone = (i32)Get32(image, (u64)weights + v * MESH_WEIGHT_SIZE + k * 4);
        if (bone == -1) break;
        if (bone < 0 || (u32)bone >= l.boneCount) return false;
      }
    }
    // These are set only when a bone array exists, so an image without bones reports 0 for all
    // three offsets, and later readers test the offset before using it.
    l.boneOffset = bones, l.weightOffset = weights, l.restOffset = rest;
  }
  // Table C: records inside the block, each with an offset inside the block.
  u32 cOffset = Get32(image, 460), cCount;
  // The count is at 456 and the offset at 460; the count is checked even when the offset is 0 and
  // the table is absent.
  if (!Count(image, 456, size / MESH_TABLEC_SIZE, &cCount)) return false;
  if (cOffset) {
    if (!RangeOk(size, cOffset, cCount, MESH_TABLEC_SIZE) ||
        !ClearOfIndexSlots(cOffset, (u64)cCount * MESH_TABLEC_SIZE))
      return false;
    for (u32 i = 0; i < cCount; ++i) {
      u32 v;
      // Each 36-byte record's word at byte 32 must not exceed the block size.
      if (!Rd32(image, size, (u64)cOffset + i * MESH_TABLEC_SIZE + 32, &v) || v > size) return false;
    }
  }
  // out may be null, to check an image without keeping its layout.
  if (out) *out = l;
  return true;
}

bool MESH_SubsetInfo(const MeshSubset* subset, MeshSubsetInfo* out) {
  if (!subset) return false;
  // The record is copied out by bytes because a subset record inside the image need not be
  // aligned; the null test is the only check, so callers pass subsets from SubsetAt.
  std::memcpy(out, subset, sizeof *out);
  return true;
}

void MESH_Init() {
  // Zeroing every row makes each one free, with no image, no buffer pointers and an empty name.
  std::memset(s_rows, 0, sizeof s_rows);
  s_count = 0;
}

i32 MESH_Load(const char* name, u8* image, u32 size) {
  if (!name || !image) {
    ERROR_Fatal("MESH_Load : MS1");
    return 0;
  }
  i32 id = -1;
  // This looks for a live row with the same first 31 characters, the most a row's 32-byte name
  // keeps; a live match still holds its image, so loading a name twice returns 0 below.
  for (i32 i = 1; i < s_count; ++i)
    if (s_rows[i].state != 0 && std::strncmp(s_rows[i].name, name, 31) == 0) {
      id = i;
      break;
    }
  if (id < 0) {
    id = FreeRow();
    if (!id) return 0;
    // Longer names are cut to 31 characters.
    std::snprintf(s_rows[id].name, sizeof s_rows[id].name, "%s", name);
  }
  MeshRecord& row = s_rows[id];
  if (row.image) return 0;
  MeshLayout layout;
  // A rejected image leaves the row in state 0 with no image, and s_count unchanged.
  if (!MESH_CheckImage(image, size, &layout)) {
    ERROR_Fatal("Incorrect Version (%s) : MS2", row.name);
    return 0;
  }
  // The caller's block is kept, not copied, and is written in place by the loop below; the row is
  // dirty so its first draw fills new buffers.
  row.image = image;
  row.size = size;
  row.state = 1;
  row.layout = layout;
  row.dirty = 1;
  Grow(id);
  // Each named slot is resolved once to a material index and stored over bytes 384 + 4 * slot,
  // which the image check kept clear of anything it reads. A missing material stores 0, which
  // MESH_MaterialIndex reports as none.
  for (i32 s = 0; s < MESH_MATERIAL_SLOTS; ++s) {
    const char* mat = reinterpret_cast<const char*>(image + 64 + s * 32);
    if (!mat[0]) continue;
    i32 index = MTL_AutoMaterial(mat, MTL_MESH, nullptr, nullptr);
    if (!index) LOG_Print("Missing Material : %s", mat);
    std::memcpy(image + 384 + s * 4, &index, 4);
  }
  return id;
}

i32 MESH_Find(const char* name) {
  // Null or empty names find nothing. The match is exact and full-length; when several rows share
  // a name, such as a copy made without a new one, the lowest id wins.
  if (!name || !name[0]) return 0;
  for (i32 i = 1; i < s_count; ++i)
    if (std::strcmp(s_rows[i].name, name) == 0) return i;
  return 0;
}

i32 MESH_Copy(i32 source, const char* newName) {
  // Only a row that holds an image can be copied. The copy gets its own block from MEM_Alloc but
  // reuses the layout, since all its offsets are relative to the block.
  if (source < 0 || source >= MESH_ROWS || !s_rows[source].image) return 0;
  i32 id = FreeRow();
  if (!id) return 0;
  MeshRecord copy = s_rows[source];
  // The source's buffers stay with the source; the copy makes its own on first draw, since dirty
  // is set below.
  copy.vertexBuffer = nullptr;
  copy.indexBuffer = nullptr;
  copy.image = static_cast<u8*>(MEM_Alloc(copy.size, "MESH_Copy : Allocating New MESH"));
  if (!copy.image) return 0;
  std::memcpy(copy.image, s_rows[source].image, copy.size);
  // Without a new name, the copy keeps the source's name.
  if (newName) std::snprintf(copy.name, sizeof copy.name, "%s", newName);
  // State 2 marks a private copy: only such rows accept MESH_SetVertexPosition and are freed by
  // MESH_FreeCopy and MESH_ReleaseAllCopies.
  copy.state = 2;
  copy.dirty = 1;
  s_rows[id] = copy;
  Grow(id);
  return id;
}

void MESH_Free(i32 id) {
  if (id < 0 || id >= MESH_ROWS || s_rows[id].state == 0) return;
  // Buffers are released before the image is freed, because MESH_ReleaseBuffersOf does nothing
  // once a row's image is null.
  MESH_ReleaseBuffersOf(id);
  MEM_Free(s_rows[id].image, "MESH_Free");
  s_rows[id].image = nullptr;
  s_rows[id].name[0] = 0;
  s_rows[id].state = 0;
}

void MESH_FreeCopy(i32 id) {
  // Only private copies are freed; loaded rows and row 0 are left alone.
  if (id != 0 && id > 0 && id < MESH_ROWS && s_rows[id].state == 2) MESH_Free(id);
}

void MESH_ReleaseBuffersOf(i32 id) {
  // Both pointers are cleared, so the next PrepareBuffers makes new buffers and refills them from
  // the image.
  if (id < 0 || id >= MESH_ROWS || !s_rows[id].image) return;
  MeshRecord& r = s_rows[id];
  if (r.vertexBuffer) r.vertexBuffer->Release();
  if (r.indexBuffer) r.indexBuffer->Release();
  r.vertexBuffer = nullptr;
  r.indexBuffer = nullptr;
}

void MESH_ReleaseBuffers() {
  // Row 0 never holds an image, so the test inside skips it.
  for (i32 i = 0; i < s_count; ++i) MESH_ReleaseBuffersOf(i);
}

void MESH_ReleaseAllCopies() {
  for (i32 i = 1; i < s_count; ++i)
    if (s_rows[i].state == 2) MESH_Free(i);
}

void MESH_Reset() {
  // Only copies are freed before every row is cleared; loaded rows' blocks are not passed to
  // MEM_Free here.
  MESH_ReleaseAllCopies();
  MESH_Init();
}

namespace {

// Makes the row's buffers and fills them from the image when needed; false when the
// mesh cannot be drawn.
bool PrepareBuffers(i32 id) {
  // The two buffers are made together, keyed on the index buffer alone: 36 bytes per vertex in the
  // world vertex format, and 16-bit indices. A mesh with no vertices or no indices is never drawn.
  MeshRecord& r = s_rows[id];
  D3dDevice* d = DEV_Device();
  if (!d || !r.layout.vertexCount || !r.layout.indexCount) return false;
  if (!r.indexBuffer) {
    HRESULT hr = d->CreateVertexBuffer(r.layout.vertexCount * 36, D3DUSAGE_WRITEONLY, FVF_WORLD,
                                       D3DPOOL_DEFAULT, &r.vertexBuffer);
    if (D3D_Failed(hr)) {
      r.vertexBuffer = nullptr;
      ERROR_Fatal("CreateVertexBuffer : MH%d", (int)hr);
      return false;
    }
    hr = d->CreateIndexBuffer(r.layout.indexCount * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                              D3DPOOL_DEFAULT, &r.indexBuffer);
    if (D3D_Failed(hr)) {
      r.indexBuffer = nullptr;
      r.vertexBuffer->Release();  // its pair could not be made
      r.vertexBuffer = nullptr;
      ERROR_Fatal("CreateIndexBuffer : MH%d", (int)hr);
      return false;
    }
    // New buffers hold no mesh data yet, so they are always filled.
    r.dirty = 1;
  }
  if (r.dirty) {
    u8* p = nullptr;
    // Whole-buffer locks (offset and size 0) take a plain copy of the vertex and index arrays
    // straight from the image; edits made by MESH_SetVertexPosition reach the buffers through this
    // refill.
    HRESULT hr = r.vertexBuffer->Lock(0, 0, &p, D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK);
    if (D3D_Failed(hr)) return ERROR_Fatal("VertexLock : MH%d", (int)hr);
    std::memcpy(p, r.image + r.layout.vertexOffset, (size_t)r.layout.vertexCount * 36);
    u8* q = nullptr;
    hr = r.indexBuffer->Lock(0, 0, &q, D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK);
    if (D3D_Failed(hr)) {
      // The vertex buffer is unlocked before failing, so it is not left locked.
      r.vertexBuffer->Unlock();
      return ERROR_Fatal("IndexLock : MH%d", (int)hr);
    }
    std::memcpy(q, r.image + r.layout.indexOffset, (size_t)r.layout.indexCount * 2);
    hr = r.vertexBuffer->Unlock();
    if (D3D_Failed(hr)) return ERROR_Fatal("VertexUnLock : MH%d", (int)hr);
    hr = r.indexBuffer->Unlock();
    if (D3D_Failed(hr)) return ERROR_Fatal("IndexUnLock : MH%d", (int)hr);
    // Dirty is cleared only after both unlocks succeed, so a failed fill is tried again on the
    // next draw.
    r.dirty = 0;
  }
  return true;
}

}  // namespace

void MESH_RenderWith(i32 id, Transform* transform) {
  // Nothing is drawn here: each subset whose slot has a material is queued on that material for
  // the material pass, and other subsets are skipped.
  if (id < 0 || id >= MESH_ROWS || !s_rows[id].image || !transform) return;
  if (!PrepareBuffers(id)) return;
  MeshRecord& r = s_rows[id];
  for (u32 s = 0; s < r.layout.subsetCount; ++s) {
    const MeshSubset* subset = SubsetAt(&r, s);
    MeshSubsetInfo info;
    MESH_SubsetInfo(subset, &info);
    Material* m = MTL_Get(MESH_MaterialIndex(&r, info.materialSlot));
    if (!m) continue;
    // The owner argument is null for meshes queued this way.
    m->AddMesh(const_cast<MeshSubset*>(subset), &r, XFORM_GetMatrix(transform), nullptr);
  }
}

bool MESH_NearestFaceOf(i32 id, Transform* transform, Vec3 point, i32 face[3]) {
  if (id < 0 || id >= MESH_ROWS || !s_rows[id].image || !transform) return false;
  const MeshRecord& r = s_rows[id];
  const Matrix4* world = XFORM_GetMatrix(transform);
  // With rest positions, the search uses the rest pose placed by the transform; otherwise it uses
  // the vertex array as it stands, which a copy may have edited.
  bool rest = r.layout.restOffset != 0;
  // A face whose first vertex lies 10000 units or more from the point is never chosen; when every
  // face does, the result is false and face is left as given.
  f32 best = 10000.0f;
  bool found = false;
  for (u32 s = 0; s < r.layout.subsetCount; ++s) {
    MeshSubsetInfo info;
    MESH_SubsetInfo(SubsetAt(&r, s), &info);
    // Each subset's own indices, a triangle at a time.
    for (i32 i = info.startIndex; i + 2 < info.startIndex + info.indexCount; i += 3) {
      u32 i0 = IndexAt(&r, (u32)i);
      Vec3 p;
      MATRIX_TransformPoint(world, VertexPos(&r, i0, rest), &p);
      f32 dx = p.x - point.x, dy = p.y - point.y, dz = p.z - point.z;
      f32 d = std::sqrt(dx * dx + dy * dy + dz * dz);
      // On a tie, the earlier face is kept.
      if (d < best) {
        best = d;
        face[0] = (i32)i0;
        face[1] = IndexAt(&r, (u32)i + 1);
        face[2] = IndexAt(&r, (u32)i + 2);
        found = true;
      }
    }
  }
  return found;
}

Vec3* MESH_VertexWorldOf(Vec3* out, i32 id, Transform* transform, i32 vertex) {
  *out = {0, 0, 0};
  // Every early return gives the origin, since out is zeroed first; positions come from the vertex
  // array, never from the rest pose.
  if (id < 0 || id >= MESH_ROWS || !s_rows[id].image || !transform) return out;
  const MeshRecord& r = s_rows[id];
  if (vertex < 0 || (u32)vertex >= r.layout.vertexCount) return out;
  MATRIX_TransformPoint(XFORM_GetMatrix(transform), VertexPos(&r, (u32)vertex, false), out);
  return out;
}

namespace {
// The frame of a triangle: x along its first edge, z its normal, origin its first point
// (or the inverse of that frame).
Matrix4* FrameOfPoints(Matrix4* out, const Vec3 p[3], bool inverse) {
  // n is the cross product of the two unit edges, so its length is the sine of the angle at p[0];
  // it is not normalised here.
  Vec3 e1 = {p[1].x - p[0].x, p[1].y - p[0].y, p[1].z - p[0].z};
  Vec3 e2 = {p[2].x - p[0].x, p[2].y - p[0].y, p[2].z - p[0].z};
  VEC_Normalise(&e1);
  VEC_Normalise(&e2);
  Vec3 n = {e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
  // The forward frame applies the basis and then moves to p[0]; the inverse form moves by -p[0]
  // first and then applies the transposed basis.
  if (!inverse) {
    MATRIX_FromDirUp(out, e1, &n);
    MATRIX_PostTranslate(out, p[0]);
  } else {
    MATRIX_FromDirUpT(out, e1, &n);
    MATRIX_PreTranslate(out, {-p[0].x, -p[0].y, -p[0].z});
  }
  return out;
}
}  // namespace

Matrix4* MESH_FaceFrameOf(Matrix4* out, i32 id, Transform* transform, const i32 face[3], bool inverse) {
  Vec3 p[3];
  // A vertex index outside the mesh gives the origin for that point.
  for (int k = 0; k < 3; ++k) MESH_VertexWorldOf(&p[k], id, transform, face[k]);
  return FrameOfPoints(out, p, inverse);
}

// Free rows are returned too, so callers test the image or state.
MeshRecord* MESH_Get(i32 id) { return id >= 0 && id < MESH_ROWS ? &s_rows[id] : nullptr; }
i32 MESH_Count() { return s_count; }

i32 MESH_MaterialIndex(const MeshRecord* mesh, i32 slot) {
  if (!mesh || !mesh->image || slot < 0 || slot >= MESH_MATERIAL_SLOTS) return 0;
  i32 v;
  std::memcpy(&v, mesh->image + 384 + slot * 4, 4);
  // Only 1..255 count as materials; a stored 0, a negative value or a larger one reads as none.
  return v > 0 && v < MTL_MAX ? v : 0;
}

// ---- Bones -----------------------------------------------------------------------

i32 MESH_BoneCount(i32 id) {
  const MeshRecord* r = MESH_Get(id);
  // The result is 0 for a free row or an image without bones.
  return r && r->image ? (i32)r->layout.boneCount : 0;
}

bool MESH_Bone(i32 id, i32 bone, MeshBone* out) {
  const MeshRecord* r = MESH_Get(id);
  if (!r || !r->image || bone < 0 || (u32)bone >= r->layout.boneCount) return false;
  // Fields sit at fixed byte offsets in the 156-byte bone record; bytes 4 to 51 are not read.
  const u8* b = r->image + r->layout.boneOffset + (u64)bone * MESH_BONE_SIZE;
  std::memcpy(&out->firstWord, b, 4);
  std::memcpy(&out->restPosition, b + 52, 12);
  std::memcpy(&out->restDir, b + 64, 12);
  std::memcpy(&out->restUp, b + 76, 12);
  std::memcpy(&out->positionWeight, b + 88, 4);
  std::memcpy(&out->orientationWeight, b + 92, 4);
  std::memcpy(&out->length, b + 96, 4);
  std::memcpy(&out->link, b + 100, 4);
  return true;
}

i32 MESH_VertexWeights(i32 id, i32 vertex, i32 bones[4], f32 weights[4]) {
  const MeshRecord* r = MESH_Get(id);
  if (!r || !r->image || !r->layout.weightOffset || vertex < 0 || (u32)vertex >= r->layout.vertexCount)
    return 0;
  // Each 32-byte record holds four bone indices, then four float weights at byte 16; a weight is
  // read only for a listed bone.
  const u8* w = r->image + r->layout.weightOffset + (u64)vertex * MESH_WEIGHT_SIZE;
  i32 n = 0;
  for (; n < 4; ++n) {
    std::memcpy(&bones[n], w + n * 4, 4);
    if (bones[n] < 0) break;  // the image check accepted only -1 or a bone index
    std::memcpy(&weights[n], w + 16 + n * 4, 4);
  }
  // The result is 0..4, and 0 when the image has no weights or the first entry is -1.
  return n;
}

bool MESH_RestPosition(i32 id, i32 vertex, Vec3* out) {
  const MeshRecord* r = MESH_Get(id);
  if (!r || !r->image || !r->layout.restOffset || vertex < 0 || (u32)vertex >= r->layout.vertexCount)
    return false;
  *out = VertexPos(r, (u32)vertex, true);
  return true;
}

void MESH_SetVertexPosition(i32 id, i32 vertex, Vec3 position) {
  MeshRecord* r = MESH_Get(id);
  // Only private copies can be edited. The position is the first 12 bytes of the 36-byte vertex,
  // and the whole vertex buffer is refilled on the next draw.
  if (!r || !r->image || r->state != 2 || vertex < 0 || (u32)vertex >= r->layout.vertexCount) return;
  std::memcpy(r->image + r->layout.vertexOffset + (u64)vertex * 36, &position, 12);
  r->dirty = 1;
}

// ---- Calls on scene objects --------------------------------------------------------

namespace {
// All hooks start null, so object calls find no current object, no transform and mesh 0 until the
// scene layer installs them.
MeshObjectHooks s_hooks = {};
Transform* ObjectTransform(SceneObject* o) { return o && s_hooks.transform ? s_hooks.transform(o) : nullptr; }
i32 ObjectMesh(SceneObject* o) { return o && s_hooks.mesh ? s_hooks.mesh(o) : 0; }
SceneObject* Current() { return s_hooks.current ? s_hooks.current() : nullptr; }
}  // namespace

// The table is copied; a null pointer removes every hook.
void MESH_SetObjectHooks(const MeshObjectHooks* hooks) { s_hooks = hooks ? *hooks : MeshObjectHooks{}; }

// Without a current object or a transform hook, the transform is null and MESH_RenderWith queues
// nothing.
void MESH_Render(i32 id) { MESH_RenderWith(id, ObjectTransform(Current())); }

void MESH_RenderCurrent() {
  i32 id = ObjectMesh(Current());
  const MeshRecord* r = MESH_Get(id);
  // Mesh id 0 means the object has no mesh.
  if (id && r && r->image) MESH_Render(id);
}

bool MESH_IsNamed(const char* name, SceneObject* object) {
  if (!object) object = Current();
  const MeshRecord* r = MESH_Get(ObjectMesh(object));
  // Row 0 has state 0, so an object without a mesh is never named.
  return name && r && r->state != 0 && std::strcmp(r->name, name) == 0;
}

bool MESH_NearestFace(MeshFace* out, SceneObject* object, Vec3 point) {
  // The object and zeroed indices are written first, so a failed search still leaves a defined
  // face.
  out->object = object;
  out->index[0] = out->index[1] = out->index[2] = 0;
  return MESH_NearestFaceOf(ObjectMesh(object), ObjectTransform(object), point, out->index);
}

Vec3* MESH_VertexWorld(Vec3* out, SceneObject* object, i32 vertex) {
  i32 id = ObjectMesh(object);
  Transform* t = ObjectTransform(object);
  const MeshRecord* r = MESH_Get(id);
  i32 bones[4];
  f32 weights[4];
  Vec3 rest;
  Matrix4 frame;
  // The posed path needs a bone array, at least one weight, a rest position and a bone frame from
  // the hook. It moves the rest position by the first listed bone's frame only, ignoring the
  // weights, then places it by the object's transform.
  if (r && r->image && t && r->layout.boneCount && MESH_VertexWeights(id, vertex, bones, weights) > 0 &&
      MESH_RestPosition(id, vertex, &rest) && s_hooks.boneFrame && s_hooks.boneFrame(object, bones[0], &frame)) {
    Vec3 posed;
    MATRIX_TransformPoint(&frame, rest, &posed);
    MATRIX_TransformPoint(XFORM_GetMatrix(t), posed, out);
    return out;
  }
  // Otherwise, the vertex array's position is placed by the transform.
  return MESH_VertexWorldOf(out, id, t, vertex);
}

Matrix4* MESH_FaceFrame(Matrix4* out, const MeshFace* face, bool inverse) {
  // The face's points through the object's puppet where it has one.
  Vec3 p[3];
  for (int k = 0; k < 3; ++k) MESH_VertexWorld(&p[k], face->object, face->index[k]);
  return FrameOfPoints(out, p, inverse);
}
