// A mesh whose materials cannot be made: each slot's name is logged, and its subsets
// are not drawn. Runs in a fresh child process that writes the game's log.
#include <algorithm>
#include <cstring>

#include "core/config.h"
#include "core/maths.h"
#include "core/memory.h"
#include "graphics/device.h"
#include "graphics/material.h"
#include "graphics/mesh.h"
#include "graphics/texture.h"
#include "platform/d3d/recording.h"
#include "support/child_log.h"
#include "support/scene_images.h"
#include "support/test_images.h"

namespace {

using MissingMaterialDeathTest = ChildLogDeathTest;

// In a child process, fills the material table until MTL_Create fails, then loads a mesh whose two
// material slots name TEX_GRANITE and TEX_SLATE, so neither slot can get a material. The child
// checks that the mesh still loads with material index 0 in both slots and that rendering issues
// no DrawIndexedPrimitive. The parent then keeps the log lines mentioning "Material" and expects
// one line per slot, in slot order. TEX_GRANITE is loaded but still reported, because the table
// has no room for a material made from it.
TEST_F(MissingMaterialDeathTest, FullMaterialTableLogsEachSlotsName) {
  Run(
      [] {
        MEM_F_Init();
        MATRIX_InitIdentity();
        g_Display = {1, 800, 600, 0, 0};
        TEX_Reset();
        MTL_FreeAll();
        MESH_Init();
        RecordingDevice dev;
        DEV_SetDeviceForTests(&dev);
        const std::vector<u8> img = TEST_Bmp24(2, 2, 0, 0, 0);
        TEX_Load("TEX_GRANITE", img.data(), (u32)img.size());
        // Empty body: creation repeats until it returns 0, which means the table is full.
        while (MTL_Create("MTL_FILL", MTL_MESH, 50)) {
        }
        MeshImageBuilder b;
        std::strcpy(reinterpret_cast<char*>(&b.bytes[64]), "TEX_GRANITE");  // slot 0, used by the subset
        // The second slot's name starts 32 bytes after the first, at byte 96.
        std::strcpy(reinterpret_cast<char*>(&b.bytes[64 + 32]), "TEX_SLATE");
        const i32 id = MESH_Load("BFM_SQUARE", b.Heap(), (u32)b.bytes.size());
        // Index 0 in each slot means no material was attached.
        bool ok = id != 0 && MESH_MaterialIndex(MESH_Get(id), 0) == 0 && MESH_MaterialIndex(MESH_Get(id), 1) == 0;
        Transform t = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, 0, {}};
        MESH_RenderWith(id, &t);
        // Even after the queued materials are rendered, there must be no indexed draw.
        MTL_RenderAll(false);
        ok = ok && dev.Count("DrawIndexedPrimitive") == 0;
        DEV_SetDeviceForTests(nullptr);
        return ok;
      },
      false);
  std::vector<std::string> missing;
  for (const std::string& line : LogLines())
    if (line.find("Material") != std::string::npos) missing.push_back(line);
  EXPECT_EQ(missing, std::vector<std::string>({"Missing Material : TEX_GRANITE", "Missing Material : TEX_SLATE"}));
}

}  // namespace
