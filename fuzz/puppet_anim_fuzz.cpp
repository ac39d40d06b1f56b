// Puppet animations of any content through the parser and onto a boned puppet for a
// few frames; the input is laid over a fixture animation.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/maths.h"
#include "core/memory.h"
#include "core/timing.h"
#include "graphics/material.h"
#include "graphics/mesh.h"
#include "scene/object.h"
#include "scene/puppet.h"
#include "scene/script.h"
#include "tests/support/scene_images.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Empty inputs are refused because data[0] is read as the mode byte below.
  if (size < 1 || size > (1u << 16)) return 0;
  static std::vector<u8> fixture;
  static bool started = false;
  // Matrix and frame-memory setup and the fixture are done once per process; every other system is
  // reset on each run.
  if (!started) {
    MATRIX_InitIdentity();
    MEM_F_Init();
    PanBuilder b;
    b.AddKey(0.5f, 1, "SET(IVAR1, 1) PUP(PAFUZZ)").AddKey(1.0f, 2).AddKey(1.5f, 0, "PUP(SNAP)");
    fixture = b.Build();
    started = true;
  }
  std::vector<u8> block;
  // Bit 0 of the first byte XORs the rest over the fixture, wrapping round it; bit 1 also cuts the
  // result to size % (fixture length + 1). For example, 10 bytes with data[0] = 3 over a 40-byte
  // fixture XOR 9 bytes into its start, then keep 10 % 41 = 10 bytes.
  if (data[0] & 1) {
    block = fixture;
    for (size_t i = 1; i < size; ++i) block[(i - 1) % block.size()] ^= data[i];
    if (data[0] & 2) block.resize(size % (block.size() + 1));
  } else {
    block.assign(data + 1, data + size);
  }
  // One byte larger than the block, so the request is never zero bytes.
  u8* heap = static_cast<u8*>(MEM_Alloc((u32)block.size() + 1, "pan fuzz"));
  if (!block.empty()) std::memcpy(heap, block.data(), block.size());
  SCRIPT_Init();
  PAN_Reset();
  MESH_Init();
  MTL_FreeAll();
  OBJ_InitLists();
  const i32 id = PAN_Register("PAFUZZ", heap, (u32)block.size());
  MEM_Free(heap, "pan fuzz");
  MeshImageBuilder boned(true);
  const i32 mesh = MESH_Load("BFM_FUZZ", boned.Heap(), (u32)boned.bytes.size());
  SceneObject* o = OBJ_Create(true, "DYNAMIC", nullptr, nullptr);
  OBJ_SetMesh(o, mesh, true);
  g_CurrentObject = o;
  PUP_Play(id, false);
  // With 0.05 as the frame time, 30 frames reach 1.5, the time of the fixture's last key.
  g_Time.gameSeconds = 0.05f;
  for (int f = 0; f < 30; ++f) {
    OBJ_RunRoutines(false);
    PUP_UpdateAll();
    // Set again before skinning, since the routines run just before may leave another object
    // current.
    g_CurrentObject = o;
    if (o->puppet) PUP_Skin();
  }
  OBJ_DestroyAll();
  SCRIPT_Reset();
  PAN_Clear();
  // Every mesh row is freed, not only the one loaded here.
  for (i32 i = 0; i < MESH_ROWS; ++i) MESH_Free(i);
  return 0;
}
