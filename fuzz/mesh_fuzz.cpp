// Mesh images of any content through the check, the registration and the queries that
// walk them: an image either is refused or every read stays inside it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/memory.h"
#include "graphics/material.h"
#include "graphics/mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  if (!MESH_CheckImage(data, (u32)size, nullptr)) return 0;
  static bool started = false;
  if (!started) {
    MATRIX_InitIdentity();
    started = true;
  }
  MESH_Init();
  MTL_FreeAll();
  // An exact-size heap copy, so that any read past the block is caught.
  u8* image = static_cast<u8*>(MEM_Alloc((u32)size, "mesh fuzz"));
  std::memcpy(image, data, size);
  i32 id = MESH_Load("BFM_FUZZ", image, (u32)size);
  if (!id) {
    MEM_Free(image, "mesh fuzz");
    return 0;
  }
  Transform t = {{1, 2, 3}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, 0, {}};
  i32 face[3];
  MESH_NearestFaceOf(id, &t, {0, 0, 0}, face);
  const MeshRecord* m = MESH_Get(id);
  Vec3 v;
  for (u32 i = 0; i < m->layout.vertexCount && i < 256; ++i) MESH_VertexWorldOf(&v, id, &t, (i32)i);
  for (i32 s = 0; s < MESH_MATERIAL_SLOTS; ++s) MESH_MaterialIndex(m, s);
  i32 copy = MESH_Copy(id, nullptr);
  MESH_FreeCopy(copy);
  MESH_Free(id);
  return 0;
}
