// The scene layer on a recording device: every table cleared, a seeded generator and a
// fixed game frame time; Frame() runs the game screen's update passes once.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/random.h"
#include "core/timing.h"
#include "graphics/batch.h"
#include "graphics/graphics_fixture.h"
#include "graphics/particles.h"
#include "graphics/screenfx.h"
#include "scene/cloth.h"
#include "scene/leech.h"
#include "scene/level.h"
#include "scene/object.h"
#include "scene/puppet.h"
#include "scene/script.h"
#include "scene/strand.h"
#include "scene/trans.h"
#include "support/scene_images.h"

class SceneTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    SCRIPT_Init();
    PAN_Reset();
    OBJ_InitLists();
    PFX_Init();
    LEECH_Init();
    FX_Init();
    GLOW_Reset();
    TRANS_Reset();
    LVL_Reset();
    RAND_Seed(1);
    g_Time.gameSeconds = 0.02f;
    g_Time.gameClock = 0.0f;
    for (f32& t : g_ScriptTimers) t = 0.0f;
  }
  void TearDown() override {
    OBJ_DestroyAll();
    SCRIPT_Reset();
    LEECH_Init();
    FX_ResetAll();
    PFX_Clear();
    PAN_Clear();
    LVL_Reset();
    for (i32 i = 0; i < MESH_ROWS; ++i) MESH_Free(i);
    g_CurrentObject = nullptr;
    GraphicsTest::TearDown();
  }
  // The update passes of one game frame, in the game screen's order.
  void Frame() {
    SCRIPT_Update();
    TRANS_UpdateAll();
    LEECH_UpdateAll(true);
    OBJ_RunRoutines(false);
    LEECH_UpdateAll(false);
    PUP_UpdateAll();
    g_Time.gameClock += g_Time.gameSeconds;
  }
  // A dynamic object with a property text kept alive by the fixture.
  SceneObject* Make(const std::string& text, const char* type = "DYNAMIC", bool dynamic = true) {
    texts.push_back(new std::string(text));
    return OBJ_Create(dynamic, type, &(*texts.back())[0], nullptr);
  }
  // Runs a routine named "R" of the object's text from now on.
  ScriptRoutine* Start(SceneObject* o, const char* name = "R") { return SCRIPT_StartRoutine(name, o, nullptr); }
  // A normal batch material, to count the quads drawn into it.
  i32 BatchMaterial(const char* name) { return MTL_Create(name, MTL_NORMALBATCH, 50); }
  // Triangles the material pass draws.
  u32 TrianglesDrawn() {
    dev.ClearLog();
    MTL_RenderAll(false);
    u32 n = 0;
    for (const RecordedCall& c : Calls("DrawPrimitiveUP")) n += c.b;
    return n;
  }
  ~SceneTest() override {
    for (std::string* s : texts) delete s;
  }
  std::vector<std::string*> texts;
};
