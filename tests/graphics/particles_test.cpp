// Particle definitions, slots, starting and the seeded simulation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/random.h"
#include "graphics/material.h"
#include "graphics/particle_update.h"
#include "graphics/particles.h"
#include "pfx_fixture.h"

namespace {

// Every start places its effect at the origin, facing +y with +z up.
const Vec3 kOrigin = {0, 0, 0}, kDir = {0, 1, 0}, kUp = {0, 0, 1};

// The fixed seed 1234 makes the random counts and the choice of particle type repeat from run to
// run.
class ParticleTest : public testing::Test {
 protected:
  void SetUp() override {
    // Resetting the table means material ids and names start over in every test.
    MTL_ResetTable();
    PFX_Init();
    RAND_Seed(1234);
  }
  void TearDown() override {
    PFX_Clear();
    MTL_FreeAll();  // the materials the effects made; the next SetUp only forgets them
  }

  // The built bytes go into the static data_ and stay there for the whole run, since PFX_Load is
  // given a pointer into them.
  static i32 Load(const char* name, const PfxBuilder& b) {
    data_.push_back(b.Build());
    return PFX_Load(name, data_.back().data(), u32(data_.back().size()));
  }
  // Returns the new instance id, or 0 when nothing starts.
  static i32 Start(i32 slot) { return PFX_StartSlot(slot, &kOrigin, &kDir, &kUp); }
  static std::vector<std::vector<unsigned char>> data_;
};
std::vector<std::vector<unsigned char>> ParticleTest::data_;

TEST_F(ParticleTest, SlotsLoadFindAndKeepTheFirstDefinition) {
  PfxBuilder a, b;
  b.types[0].texture = "TEX_OTHER";
  const i32 slot = Load("PFX_A", a);
  ASSERT_GE(slot, 1);
  const EffectDefinition* first = PFX_Slot(slot)->definition;
  ASSERT_NE(first, nullptr);
  // Loading under a taken name returns the same slot and keeps the first definition. Builder b's
  // other texture is never used.
  EXPECT_EQ(Load("PFX_A", b), slot);  // the same name keeps its first definition
  EXPECT_EQ(PFX_Slot(slot)->definition, first);
  EXPECT_EQ(PFX_Find("PFX_A"), slot);
  // Lookup is case-sensitive.
  EXPECT_EQ(PFX_Find("pfx_a"), 0);
  EXPECT_EQ(PFX_Find("PFX_B"), 0);
  // Slot 0 is no effect, so starting it gives 0.
  EXPECT_EQ(Start(0), 0);

  // 49 named slots; a 50th name finds no room and never runs past the table.
  for (i32 i = 2; i <= 49; ++i) EXPECT_EQ(Load(("PFX_" + std::to_string(i)).c_str(), a), i);
  // Slots 1..49 are all named, so the 50th name gets 0.
  EXPECT_EQ(Load("PFX_FULL", a), 0);
}

TEST_F(ParticleTest, CloneWithSwappedMaterial) {
  PfxBuilder red;
  const i32 original = Load("PFX_GONE_RED", red);
  // The same bytes under a second name make a second slot with its own definition.
  const i32 clone = Load("PFX_GONE_GREEN", red);
  // The load made MTL_PFX_RED for the builder's default texture, TEX_PFX_RED.
  const i32 redMaterial = MTL_Find("MTL_PFX_RED");
  const i32 greenMaterial = MTL_Create("MTL_PFX_GREEN", MTL_NORMALBATCH, 50);
  ASSERT_GT(redMaterial, 0);
  ASSERT_GT(greenMaterial, 0);
  PFX_SwapMaterial(clone, redMaterial, greenMaterial);
  EXPECT_EQ(PFX_Slot(clone)->definition->types[0].material, greenMaterial);
  // The swap changes the clone's definition only.
  EXPECT_EQ(PFX_Slot(original)->definition->types[0].material, redMaterial);
}

TEST_F(ParticleTest, BadEffectsAreRefused) {
  struct Case {
    const char* what;
    void (*spoil)(PfxBuilder*);
  };
  const Case cases[] = {
      {"placement emitter index", [](PfxBuilder* b) { b->placements[0].emitter = 1; }},
      {"particle-type index", [](PfxBuilder* b) { b->emitters[0].ptypes = {3}; }},
      {"no particle types", [](PfxBuilder* b) { b->emitters[0].ptypes = {}; }},
      {"eleven particle types", [](PfxBuilder* b) { b->emitters[0].ptypes.assign(11, 0); }},
      {"child emitter index", [](PfxBuilder* b) { b->types[0].etypes = {2}; }},
      {"five child emitters", [](PfxBuilder* b) { b->types[0].etypes.assign(5, 0); }},
      {"curve not from 0", [](PfxBuilder* b) { b->erTimes = {0.1f, 1}; }},
      {"curve not to 1", [](PfxBuilder* b) { b->erTimes = {0, 0.5f}; }},
      {"curve not increasing", [](PfxBuilder* b) { b->erTimes = {0, 0.5f, 0.5f, 1}; }},
      {"one-key curve", [](PfxBuilder* b) { b->erTimes = {0}; }},
      {"zero cell width", [](PfxBuilder* b) { b->types[0].cell[0] = 0; }},
      {"21 placements", [](PfxBuilder* b) { b->placements.resize(21); }},
  };
  for (const Case& c : cases) {
    PfxBuilder b;
    // Each case spoils a single field of the default effect.
    c.spoil(&b);
    std::vector<unsigned char> bytes = b.Build();
    EffectDefinition d;
    const char* why = nullptr;
    EXPECT_FALSE(PFX_Parse(bytes.data(), u32(bytes.size()), &d, &why)) << c.what;
    // Every refusal must also give a reason.
    EXPECT_NE(why, nullptr);
  }
  // Every truncation of a good effect is refused without reading past the block.
  std::vector<unsigned char> good = PfxBuilder().Build();
  EffectDefinition d;
  ASSERT_TRUE(PFX_Parse(good.data(), u32(good.size()), &d, nullptr));
  // A successful parse allocates the curve data, and the caller frees it.
  MEM_Free(d.curveData, "PFX Curves");
  // Lengths 0, 7, 14 and so on are tried, each one short of the whole effect.
  for (size_t n = 0; n < good.size(); n += 7) {
    std::vector<unsigned char> cut(good.begin(), good.begin() + long(n));
    EXPECT_FALSE(PFX_Parse(cut.data(), u32(cut.size()), &d, nullptr)) << n;
  }
  // A refused effect leaves its slot empty: starting it starts nothing.
  PfxBuilder bad;
  // Emitter 5 does not exist; the builder has only one.
  bad.placements[0].emitter = 5;
  const i32 slot = Load("PFX_BAD", bad);
  // The slot is still handed out, but with no definition.
  EXPECT_EQ(PFX_Slot(slot)->definition, nullptr);
  EXPECT_EQ(Start(slot), 0);
}

TEST_F(ParticleTest, StartQueuesPlacementsUpToTheCap) {
  PfxBuilder three;
  // Each start queues three pending entries, one per placement.
  three.placements.resize(3);
  const i32 slot = Load("PFX_THREE", three);
  EXPECT_EQ(Start(slot), 1);
  EXPECT_EQ(PFX_Lists()->pendingCount, 3);
  // All three entries carry the instance id of the start that queued them.
  for (i32 i = 0; i < 3; ++i) EXPECT_EQ(PFX_Lists()->pending[i]->instanceId, 1);
  EXPECT_EQ(Start(slot), 2);
  PFX_FreeInstances();
  // 16 starts × 3 placements = 48 pending entries.
  for (i32 i = 0; i < 16; ++i) Start(slot);
  EXPECT_EQ(PFX_Lists()->pendingCount, 48);
  // The 17th start adds one entry and returns 0. The pending list therefore holds at most 49, and
  // a start that cannot queue all its placements reports failure.
  EXPECT_EQ(Start(slot), 0);  // one more fits, then the list is full
  EXPECT_EQ(PFX_Lists()->pendingCount, 49);
  // Killing instance 1 drops its three entries: 49 − 3 = 46.
  PFX_Kill(1, false);
  EXPECT_EQ(PFX_Lists()->pendingCount, 46);
}

TEST_F(ParticleTest, DelaysAndRepeats) {
  PfxBuilder b;
  b.placements[0].delay = 0.5f;
  b.placements[0].repeat = 2;
  b.placements[0].interval = 0.25f;
  b.emitters[0].er = 1;
  // A life of 10 s means no particle dies during the 2.5 s tested. Every rise in the count is
  // therefore a firing.
  b.emitters[0].plt = 10;
  Start(Load("PFX_REPEAT", b));
  std::vector<i32> firedAt;
  for (i32 frame = 1; frame <= 20; ++frame) {
    const i32 before = PFX_Lists()->particleCount;
    PFX_Update(0.125f);
    if (PFX_Lists()->particleCount > before) firedAt.push_back(frame);
  }
  // 0.5 s passed in frame 4; then 0.25 s after each firing frame: frames 6 and 8.
  EXPECT_EQ(firedAt, (std::vector<i32>{4, 6, 8}));
  // After the last repeat nothing stays queued.
  EXPECT_EQ(PFX_Lists()->pendingCount, 0);
}

TEST_F(ParticleTest, BurstsEmitTheirRateAtOnce) {
  const struct {
    float er;
    i32 expected;
  } cases[] = {{5, 5}, {0.2f, 1}, {1, 1}, {3, 3}, {12, 12}};
  // A fractional rate such as 0.2 still emits one particle at once.
  for (const auto& c : cases) {
    // Re-initialising clears the lists between cases.
    PFX_Init();
    PfxBuilder b;
    b.emitters[0].er = c.er;
    Start(Load("PFX_BURST", b));
    PFX_Update(0.016f);
    EXPECT_EQ(PFX_Lists()->particleCount, c.expected) << c.er;
    // After its burst the emitter is gone; its life defaults to 0.
    EXPECT_EQ(PFX_Lists()->emitterCount, 0);
    PFX_Clear();
  }
}

TEST_F(ParticleTest, TwoParticleTypesBothAppear) {
  PfxBuilder b;
  b.types.resize(2);
  b.types[1].texture = "TEX_OTHER";
  b.emitters[0].ptypes = {0, 1};
  // 40 particles give both types a chance under the fixed seed. The counts must also sum to
  // exactly 40.
  b.emitters[0].er = 40;
  const i32 slot = Load("PFX_TWO", b);
  Start(slot);
  PFX_Update(0.016f);
  const EffectDefinition* d = PFX_Slot(slot)->definition;
  i32 seen[2] = {0, 0};
  for (i32 i = 0; i < PFX_Lists()->particleCount; ++i)
    ++seen[PFX_Lists()->particles[i]->type == &d->types[0] ? 0 : 1];
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
  EXPECT_EQ(seen[0] + seen[1], 40);
}

TEST_F(ParticleTest, PausedGameMovesNothing) {
  Start(Load("PFX_P", PfxBuilder()));
  // A zero step does not even fire a zero-delay placement: it stays pending.
  PFX_Update(0.0f);
  EXPECT_EQ(PFX_Lists()->pendingCount, 1);
  EXPECT_EQ(PFX_Lists()->particleCount, 0);
}

TEST_F(ParticleTest, GravityAndFramesOverTheLife) {
  PfxBuilder b;
  b.emitters[0].er = 1;
  b.emitters[0].plt = 4;
  b.emitters[0].ev = 0;
  b.emitters[0].eod = 0;
  b.types[0].gravity = 2;
  b.types[0].airRes = 1e9f;  // next to no air resistance
  b.types[0].frameMode = 1;
  // Frames 4..7 are spread over the 4 s life. At 0.5 s the ratio is 0.125, so frame 4; at 3 s it
  // is 0.75, so frame 7.
  b.types[0].frames[0] = 4;
  b.types[0].frames[1] = 7;
  const Vec3 g = {0, 1, 0};
  PFX_SetGravityDir(&g);
  Start(Load("PFX_G", b));
  PFX_Update(0.5f);
  ASSERT_EQ(PFX_Lists()->particleCount, 1);
  const Particle* q = PFX_Lists()->particles[0];
  EXPECT_NEAR(q->velocity.y, 1.0f, 1e-3);  // 2 units/s^2 for half a second
  EXPECT_EQ(q->frame, 4);                  // first quarter of the life
  for (i32 i = 0; i < 5; ++i) PFX_Update(0.5f);
  EXPECT_EQ(q->frame, 7);                  // last quarter
  EXPECT_EQ(q->colour, 0xFFFF7F3Fu);       // colour 0 at ratio 0
}

TEST_F(ParticleTest, ChildEmitterAtDeathTakesTheParticleColour) {
  PfxBuilder b;
  b.emitters.resize(2);
  b.emitters[0].er = 1;
  // The parent lives 0.2 s, so it is alive after 0.1 s and dead after 0.25 s.
  b.emitters[0].plt = 0.2f;
  b.emitters[1].er = 3;
  b.types[0].etypes = {1};
  // An ignition of 1.0 starts the child emitter at the end of the parent's life.
  b.types[0].ignition = {1.0f};
  // rgbfe 1 makes the child emitter take the dying particle's colour.
  b.types[0].rgbfe = 1;
  Start(Load("PFX_CHILD", b));
  PFX_Update(0.1f);
  ASSERT_EQ(PFX_Lists()->particleCount, 1);
  const u32 colour = PFX_Lists()->particles[0]->colour;
  PFX_Update(0.15f);  // the particle dies and its child emitter starts
  ASSERT_EQ(PFX_Lists()->emitterCount, 1);
  EXPECT_EQ(PFX_Lists()->emitters[0]->colour, colour);
  PFX_Update(0.016f);
  // The child's rate of 3 gives three particles in one step; the parent is already gone.
  EXPECT_EQ(PFX_Lists()->particleCount, 3);
}

TEST_F(ParticleTest, EmissionStopsWhenTheParticleListIsFull) {
  PfxBuilder b;
  // A rate of 1e9 tries to overflow the list, but the count stops at PFX_MAX_PARTICLES.
  b.emitters[0].er = 1e9f;
  b.emitters[0].plt = 100;
  Start(Load("PFX_FLOOD", b));
  PFX_Update(0.016f);
  EXPECT_EQ(PFX_Lists()->particleCount, PFX_MAX_PARTICLES);
}

TEST_F(ParticleTest, AnEmitterBlockedByAFullListOwesNothingAfterwards) {
  PfxBuilder flood;  // fills the list at once with particles that live 2.5 s
  flood.emitters[0].er = 1e9f;
  flood.emitters[0].plt = 2.5f;
  PfxBuilder steady;  // ten a second for ten seconds
  steady.emitters[0].er = 10;
  steady.emitters[0].life[0] = steady.emitters[0].life[1] = 10;
  steady.emitters[0].plt = 100;
  Start(Load("PFX_FLOOD", flood));
  PFX_Update(0.1f);
  ASSERT_EQ(PFX_Lists()->particleCount, PFX_MAX_PARTICLES);
  Start(Load("PFX_STEADY", steady));
  // most is the largest rise in one frame, counted only while the list is not full.
  i32 most = 0;
  for (i32 frame = 0; frame < 40; ++frame) {
    const i32 before = PFX_Lists()->particleCount;
    PFX_Update(0.1f);
    if (PFX_Lists()->particleCount < PFX_MAX_PARTICLES) most = std::max(most, PFX_Lists()->particleCount - before);
  }
  ASSERT_LT(PFX_Lists()->particleCount, 100);  // the flood is gone and the steady one runs
  EXPECT_GT(PFX_Lists()->particleCount, 5);
  // At 10 a second and 0.1 s a frame, 1 is the normal rise. Emitting the backlog from the blocked
  // time would show a larger jump.
  EXPECT_LE(most, 2);  // never a clump of the missed ones
}

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Ten seconds of every effect compiled from the content sources stay finite.
TEST_F(ParticleTest, ContentEffectsStayFinite) {
  // The directory comes from ZB_CONTENT_BUILD_DIR.
  const std::string dir = std::string(ZB_CONTENT_BUILD_DIR) + "/content/particles/";
  const char* names[] = {"PFX_COMP_RED", "PFX_GONE_RED", "PFX_BADDIESEXPLO01"};
  i32 loaded = 0;
  for (const char* name : names) {
    std::ifstream f(dir + name + ".pfx", std::ios::binary);
    ASSERT_TRUE(f) << "the build made no " << dir << name << ".pfx";
    // The file's bytes are kept in data_ as well, since the slot is given a pointer into them.
    data_.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    const i32 slot = PFX_Load(name, data_.back().data(), u32(data_.back().size()));
    ASSERT_NE(PFX_Slot(slot)->definition, nullptr) << name;
    ++loaded;
    Start(slot);
    // 600 steps of 1/60 s make ten seconds.
    for (i32 frame = 0; frame < 600; ++frame) {
      PFX_Update(1.0f / 60.0f);
      const PfxLists* L = PFX_Lists();
      for (i32 i = 0; i < L->particleCount; ++i) {
        const Particle* q = L->particles[i];
        ASSERT_TRUE(Finite(q->position) && Finite(q->velocity) && std::isfinite(q->size) &&
                    std::isfinite(q->angle))
            << name << " frame " << frame;
      }
    }
    // The instances of one effect are freed before the next effect starts; the slots stay loaded.
    PFX_FreeInstances();
  }
  EXPECT_GT(loaded, 0) << "no compiled effects under " << dir;
}

}  // namespace
