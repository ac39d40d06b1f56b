// A recording device made current, with the graphics tables cleared.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "core/app.h"
#include "core/config.h"
#include "core/memory.h"
#include "graphics/device.h"
#include "graphics/material.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "graphics/texture.h"
#include "platform/d3d/recording.h"

// Gives each test a recording device installed as the current device, with the texture, material
// and mesh tables cleared. SetUp initialises frame memory once per process and resets it for every
// test. It saves the names of the fixed texture rows, resets the tables and render states, then
// clears the log so a test sees only its own calls. TearDown releases textures, puts the saved
// names back and detaches the device; Calls filters the log by call name.
class GraphicsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Static, so MEM_F_Init runs only for the first test in the process and later tests only
    // reset.
    static bool frameReady = false;
    if (!frameReady) MEM_F_Init();
    frameReady = true;
    MEM_F_Reset();
    // Named rows keep their names through TEX_Reset; a test may rename one.
    for (i32 i = 0; i < TEX_FIRST_FREE; ++i) std::memcpy(names_[i], TEX_Get(i)->name, TEX_NAME_SIZE);
    MATRIX_InitIdentity();
    g_Display = {1, 800, 600, 0, 0};
    g_App.quit = 0;
    TEX_Reset();
    MTL_FreeAll();
    MESH_Init();
    // The device is installed before the RND_ state calls, and ClearLog then drops what setup
    // itself recorded.
    DEV_SetDeviceForTests(&dev);
    RND_SetBlend(0);
    RND_SetClamp(0);
    RND_SetCull(true);
    RND_ResetCache();
    dev.ClearLog();
  }
  void TearDown() override {
    TEX_ReleaseAll();
    // Puts back the names saved in SetUp, undoing any rename a test made to a fixed row.
    for (i32 i = 0; i < TEX_FIRST_FREE; ++i) TEX_SetName(i, names_[i]);
    MTL_FreeAll();
    DEV_SetDeviceForTests(nullptr);
  }
  // Calls of that name, in order.
  std::vector<RecordedCall> Calls(const char* name) const { return CallsOf(dev, name); }
  // Keeps the log's order; a name that was never called gives an empty vector.
  static std::vector<RecordedCall> CallsOf(const RecordingDevice& d, const char* name) {
    std::vector<RecordedCall> out;
    for (const RecordedCall& c : d.calls)
      if (c.name == name) out.push_back(c);
    return out;
  }
  RecordingDevice dev;

 private:
  // One name buffer for each row below TEX_FIRST_FREE, filled in SetUp.
  char names_[TEX_FIRST_FREE][TEX_NAME_SIZE];
};
