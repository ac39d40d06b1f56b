// The OpenGL device on the headless driver for tests that draw for real: started once a
// suite, 800 x 600 windowed, and emptied of textures and materials before each test.
#pragma once
#include <gtest/gtest.h>

#include "core/config.h"
#include "core/maths.h"
#include "core/memory.h"
#include "graphics/device.h"
#include "graphics/material.h"
#include "graphics/quad.h"
#include "graphics/render.h"
#include "graphics/texture.h"

class GlDeviceTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool frameReady = false;  // the frame buffer is made once a process
    if (!frameReady) MEM_F_Init();
    frameReady = true;
    MATRIX_InitIdentity();
    QUAD_Reset();
    g_Display = {1, 800, 600, 0, 0};
    D3D_SetObjectForTests(nullptr);
    ASSERT_EQ(DEV_GameInit(), D3D_OK);
  }
  // The next suite makes a device of its own: nothing made on this one may outlive it.
  static void TearDownTestSuite() {
    TEX_ReleaseAll();
    TEX_Reset();
    MTL_FreeAll();
  }
  // Call under ASSERT_NO_FATAL_FAILURE: the device back in its test mode, no content.
  static void ResetDevice() {
    ASSERT_NE(DEV_Device(), nullptr);
    g_Display = {1, 800, 600, 0, 0};
    ASSERT_EQ(DEV_ModeChange(true), D3D_OK);
    // The render modes a test left set, and the cache of what the device holds.
    RND_ResetCache();
    RND_SetBlend(0);
    RND_SetClamp(0);
    RND_SetCull(true);
    MEM_F_Reset();
    TEX_ReleaseAll();
    TEX_Reset();
    MTL_FreeAll();
  }
  // Default render states and the whole screen cleared to one colour.
  static void ClearScreen(i32 r, i32 g, i32 b) {
    RND_SetDefaults();
    DEV_SetViewport(-1, -1);
    DEV_Clear(true, r, g, b);
  }
};
