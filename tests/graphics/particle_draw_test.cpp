// Particles drawn as camera-facing squares into their type's batch material.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/random.h"
#include "graphics/batch.h"
#include "graphics/camera.h"
#include "graphics/particle_draw.h"
#include "graphics/particle_update.h"
#include "graphics/particles.h"
#include "graphics_fixture.h"
#include "pfx_fixture.h"

namespace {

class ParticleDrawTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    PFX_Init();
    RAND_Seed(7);
    g_Camera.direction = {0, 0, 1};
    g_Camera.up = {0, 1, 0};
  }
  void TearDown() override {
    PFX_Clear();
    GraphicsTest::TearDown();
  }
  // One particle of the builder's effect, spawned and moved for a moment.
  i32 SpawnOne(PfxBuilder b) {
    b.emitters[0].er = 1;
    b.emitters[0].ev = 0;
    b.emitters[0].eod = 0;
    bytes_ = b.Build();
    const i32 slot = PFX_Load("PFX_DRAW", bytes_.data(), u32(bytes_.size()));
    const Vec3 p = {1, 2, 3}, dir = {0, 1, 0}, up = {0, 0, 1};
    PFX_StartSlot(slot, &p, &dir, &up);
    PFX_Update(0.01f);
    EXPECT_EQ(PFX_Lists()->particleCount, 1);
    return slot;
  }
  static std::vector<WorldVertex> Batched(i32 material) {
    std::vector<WorldVertex> out;
    for (VertexChunk* c = static_cast<BatchMaterial*>(MTL_Get(material))->head; c; c = c->next)
      for (i32 i = 0; i < c->used; ++i) out.push_back(static_cast<WorldVertex*>(c->vertices)[i]);
    return out;
  }
  std::vector<unsigned char> bytes_;
};

TEST_F(ParticleDrawTest, SquareOfTheSizeSquaredAndTheFrameCell) {
  PfxBuilder b;
  b.emitters[0].psm = 2;
  b.types[0].ps = 0.5f;
  b.types[0].cell[0] = b.types[0].cell[1] = 0.25f;
  b.types[0].frames[0] = b.types[0].frames[1] = 5;
  const i32 slot = SpawnOne(b);
  PFX_DrawBillboards();
  // The material made for a texture that does not exist still draws.
  const i32 material = PFX_Slot(slot)->definition->types[0].material;
  std::vector<WorldVertex> v = Batched(material);
  ASSERT_EQ(v.size(), 6u);
  const WorldVertex& a = v[0];
  const WorldVertex& d = v[5];
  // Half size 0.5 x 2 x 2 = 2: the diagonal of a square 4 wide, whatever the turn.
  const f32 diag = std::sqrt((d.x - a.x) * (d.x - a.x) + (d.y - a.y) * (d.y - a.y) + (d.z - a.z) * (d.z - a.z));
  EXPECT_NEAR(diag, 4.0f * std::sqrt(2.0f), 1e-3);
  EXPECT_NEAR((a.z + d.z) * 0.5f, 3.0f, 1e-3);  // in the plane facing the camera
  EXPECT_FLOAT_EQ(a.u, 0.25f);
  EXPECT_FLOAT_EQ(a.v, 0.25f);
  EXPECT_FLOAT_EQ(d.u, 0.5f);
  EXPECT_FLOAT_EQ(d.v, 0.5f);
  EXPECT_FLOAT_EQ(a.nz, -1.0f);
  EXPECT_EQ(a.diffuse, PFX_Lists()->particles[0]->colour);
}

TEST_F(ParticleDrawTest, MaterialOfAnotherClassIsNotDrawn) {
  const i32 slot = SpawnOne(PfxBuilder());
  const i32 own = PFX_Slot(slot)->definition->types[0].material;
  const i32 screen = MTL_Create("MTL_SCREEN", MTL_SCREENBATCH, 50);
  PFX_SwapMaterial(slot, own, screen);
  PFX_DrawBillboards();
  EXPECT_TRUE(Batched(screen).empty());
  EXPECT_TRUE(Batched(own).empty());
}

}  // namespace
