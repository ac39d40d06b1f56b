// What a mesh load writes to the log, seen in a child process that has the log open
// (opening it fixes the data folder for the rest of a run).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/files.h"
#include "core/log.h"
#include "graphics/material.h"
#include "graphics/mesh.h"
#include "graphics_fixture.h"
#include "support/audio_fixtures.h"
#include "support/scene_images.h"

namespace {

using MeshLogDeathTest = GraphicsTest;

TEST_F(MeshLogDeathTest, AMaterialThatCannotBeMadeIsNamedInTheLog) {
  fixtures::TempDir dir;
  EXPECT_EXIT(
      {
        setenv("XDG_DATA_HOME", (dir.path + "/share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir.path + "/config").c_str(), 1);
        if (chdir(dir.path.c_str()) != 0) _exit(2);
        APP_InitPaths("Zembricks");
        char name[32];
        for (i32 i = 0; i < MTL_MAX; i++) {  // a full table: the mesh's material cannot be made
          std::snprintf(name, sizeof name, "MTL_FILL%d", i);
          MTL_Create(name, MTL_NORMALBATCH, 50);
        }
        MeshImageBuilder square;
        const i32 id = MESH_Load("BFM_SQUARE", square.Heap(), (u32)square.bytes.size());
        LOG_Close(false);
        _exit(id > 0 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
  std::string log;
  if (FILE* f = std::fopen((dir.path + "/share/Ostlewick/Zembricks/Log.txt").c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) log.append(buf, n);
    std::fclose(f);
  }
  const size_t at = log.find(" : Missing Material : TEX_ROCK");
  ASSERT_NE(at, std::string::npos) << log;
  const char after = log[at + 30];
  EXPECT_TRUE(after == '\r' || after == '\n') << "the whole line";
}

}  // namespace
