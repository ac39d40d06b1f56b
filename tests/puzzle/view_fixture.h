// The puzzle fixture with a recording device current, fixture materials for the link
// trails and the board's drawing switched on.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/memory.h"
#include "graphics/batch.h"
#include "graphics/camera.h"
#include "graphics/device.h"
#include "graphics/material.h"
#include "graphics/render.h"
#include "graphics/texture.h"
#include "platform/d3d/recording.h"
#include "puzzle/view_board.h"
#include "puzzle/view_bolt.h"
#include "puzzle/view_cursor.h"
#include "puzzle/view_hud.h"
#include "puzzle_fixture.h"

class ViewTest : public PuzzleTest {
 protected:
  RecordingDevice dev;

  void SetUp() override {
    PuzzleTest::SetUp();
    static bool frameReady = false;
    if (!frameReady) MEM_F_Init();
    frameReady = true;
    MEM_F_Reset();
    MATRIX_InitIdentity();
    g_Display = {1, 800, 600, 0, 0};
    TEX_Reset();
    MTL_FreeAll();
    DEV_SetDeviceForTests(&dev);
    RND_ResetCache();
    for (i32 t = 1; GRID_CubeTypes[t].name; t++)
      if (GRID_CubeTypes[t].linkMaterial && !MTL_Find(GRID_CubeTypes[t].linkMaterial))
        MTL_Create(GRID_CubeTypes[t].linkMaterial, MTL_NORMALBATCH, 50);
    dev.ClearLog();
  }
  void TearDown() override {
    GRID_SetDrawing(false);
    MTL_FreeAll();
    TEX_ReleaseAll();
    DEV_SetDeviceForTests(nullptr);
    PuzzleTest::TearDown();
  }
  // Ends a drawn frame: batches emptied, frame scratch released.
  static void EndFrame() {
    MTL_RenderAll(true);
    MEM_F_Reset();
  }
  // World quads drawn (four vertices each) in call order.
  std::vector<std::vector<WorldVertex>> WorldQuads() const {
    std::vector<std::vector<WorldVertex>> out;
    for (const RecordedCall& c : dev.calls) {
      if (c.name != "DrawPrimitiveUP" || c.data.size() != 4 * sizeof(WorldVertex)) continue;
      std::vector<WorldVertex> q(4);
      std::memcpy(q.data(), c.data.data(), c.data.size());
      out.push_back(q);
    }
    return out;
  }
};
