// The puzzle fixture with a recording device current, fixture materials for the link
// trails and the board's drawing switched on.
#pragma once
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/memory.h"
#include "graphics/batch.h"
#include "graphics/camera.h"
#include "graphics/device.h"
#include "graphics/font.h"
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

// A fixture font in slot 0 whose glyphs each sit in their own cell of a texture row no
// board or HUD piece uses, so the texts drawn can be read back from the recorded quads.
// Another set of up to 20 characters may be given to Load and Read alike.
struct ReadableFont {
  static constexpr const char* kChars = " ?0123456789N/A";  // the loader wants a space and a "?"
  bool Load(const char* chars = kChars) {
    std::string glyphs;
    for (i32 k = 0; chars[k]; k++)
      glyphs += std::to_string((int)chars[k]) + ", 5, 5, 0, 5, 5, 0, " + std::to_string(5 * k) + ", 90\n";
    glyphs += "0, 0, 0, 0, 0, 0, 0, 0, -1\n";
    FontRecord* f = TXT_Font(0);
    TXT_FreeFont(f);
    if (!TXT_ParseGlyphs(glyphs.c_str(), (u32)glyphs.size(), 100, 100, 0.0f, false, f)) return false;
    f->scale = 1.0f;
    f->lineHeight = 0.1f;
    TXT_SetFont(0);
    return true;
  }
  static void Free() { TXT_FreeFont(TXT_Font(0)); }
  // The texts drawn, in order, a new one at each change of line.
  static std::vector<std::string> Read(const RecordingDevice& dev, const char* chars = kChars) {
    std::vector<std::string> out;
    f32 lineY = -1;
    for (const RecordedCall& c : dev.calls) {
      if (c.name != "DrawPrimitiveUP" || c.data.size() != 4 * sizeof(ScreenVertex)) continue;
      const ScreenVertex* q = reinterpret_cast<const ScreenVertex*>(c.data.data());
      if (std::fabs(q[0].v - 0.9f) > 1e-5f) continue;
      const i32 k = (i32)std::lround(q[0].u * 20);
      if (k < 0 || k >= (i32)std::strlen(chars) || std::fabs(q[0].u - k * 0.05f) > 1e-5f) continue;
      if (out.empty() || std::fabs(q[0].y - lineY) > 1.0f) out.emplace_back();
      lineY = q[0].y;
      out.back() += chars[k];
    }
    return out;
  }
};
