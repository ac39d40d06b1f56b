// Scene objects: the scheduler's timing, killing and destruction, drawing, mesh changes.
#include "graphics/particle_update.h"
#include "graphics/pfx_fixture.h"
#include "scene_fixture.h"
#include "support/test_images.h"

namespace {

using ObjectTest = SceneTest;

// Counts its steps in IVAR1, keeps a local in IVAR2 across steps, sleeps IVAR3 frames
// (1 when 0); a step count of 5 kills the object from inside.
i32 CountingRoutine(SceneObject* self) {
  ++self->ivar[0];
  // Doubling plus one from 0 gives 1, 3, 7, 15, ..., so after n steps the value is 2^n-1; the
  // sleep test checks exactly that to show the value was never reset between steps.
  self->ivar[1] = self->ivar[1] * 2 + 1;
  // fvar[0] holds the step on which the routine kills its object, and 0 means never; with fvar[0]
  // = 1 the very first step kills it.
  if (self->fvar[0] != 0.0f && self->ivar[0] == (i32)self->fvar[0]) {
    // Passed no object here, yet the kill test's third case finds this object dying afterwards, so
    // the null argument reaches the object being stepped.
    OBJ_Kill(nullptr);
    return OBJ_ROUTINE_END;
  }
  // The return value is the sleep, and a stored 0 still sleeps one pass, which is a run on every
  // frame.
  return self->ivar[2] ? self->ivar[2] : 1;
}

TEST_F(ObjectTest, EmptyListsDoNothingAndLeaveNoCurrentObject) {
  g_CurrentObject = reinterpret_cast<SceneObject*>(&dev);  // anything: the pass must clear it
  OBJ_RunRoutines(false);
  OBJ_RenderAll();
  EXPECT_EQ(g_CurrentObject, nullptr);
  // TrianglesDrawn clears the device log and then runs only the material pass, so this 0 counts
  // that pass alone.
  EXPECT_EQ(TrianglesDrawn(), 0u);
}

TEST_F(ObjectTest, SleepCountsSchedulerPasses) {
  // sleep requested -> frames on which the routine ran, in the first ten
  const struct {
    i32 sleep;
    const char* runs;
  } cases[] = {{1, "1111111111"}, {3, "1001001001"}, {4, "1000100010"}};
  for (const auto& c : cases) {
    SceneObject* o = Make("");
    o->routine = CountingRoutine;
    o->ivar[2] = c.sleep;
    std::string runs;
    for (int f = 0; f < 10; ++f) {
      // A step is seen only as a change in the step count between one Frame() and the next.
      const i32 before = o->ivar[0];
      Frame();
      runs += o->ivar[0] != before ? '1' : '0';
    }
    EXPECT_EQ(runs, c.runs) << "sleep " << c.sleep;
    // The routine's own state survived every step.
    EXPECT_EQ(o->ivar[1], (1 << o->ivar[0]) - 1);
    // OBJ_Destroy is given no object, so the test names it through g_CurrentObject first; this
    // keeps the case's object out of the next case's frames.
    g_CurrentObject = o;
    OBJ_Destroy();
  }
}

TEST_F(ObjectTest, KilledObjectsStopDrawingAndGoOnTheFourthPass) {
  const struct {
    const char* how;
    bool routine;
    bool fromInside;
  } cases[] = {{"killed from outside, no routine", false, false},
               {"killed from outside, routine asleep", true, false},
               {"killed by its own routine", true, true}};
  for (const auto& c : cases) {
    SceneObject* o = Make("");
    // Made after o and never asleep, so its step count tells whether the pass went on past o, and
    // above all past an o that killed itself mid-pass.
    SceneObject* next = Make("");
    next->routine = CountingRoutine;
    // A 50-frame sleep keeps the routine asleep when the outside kill comes.
    if (c.routine) o->routine = CountingRoutine, o->ivar[2] = 50;
    // Kills on step 1, that is during the first Frame() below.
    if (c.fromInside) o->fvar[0] = 1.0f, o->ivar[2] = 1;
    Frame();
    EXPECT_EQ(next->ivar[0], 1) << c.how << ": the pass went on after the object";
    if (!c.fromInside) OBJ_Kill(o);
    // The kill only marks the object; it stays in the list until the fourth pass after it.
    EXPECT_EQ(o->state, OBJ_STATE_DYING) << c.how;
    const i32 steps = o->ivar[0];
    // Three passes after the kill the dying object is still listed, and it is gone after the
    // fourth.
    for (int f = 0; f < 3; ++f) {
      Frame();
      ASSERT_TRUE(OBJ_IsInList(o, OBJ_DynamicList())) << c.how << " frame " << f;
    }
    // Even a sleep that runs out during these frames does not step a dying object.
    EXPECT_EQ(o->ivar[0], steps) << c.how << ": a dying routine never runs again";
    Frame();
    EXPECT_FALSE(OBJ_IsInList(o, OBJ_DynamicList())) << c.how;
    g_CurrentObject = next;
    OBJ_Destroy();
  }
}

TEST_F(ObjectTest, ANewObjectRunsOnItsFirstPassAndIsDrawnFromThen) {
  MeshImageBuilder b;
  std::vector<u8> img = TEST_Bmp24(2, 2, 0, 0, 0);
  TEX_Load("TEX_ROCK", img.data(), (u32)img.size());
  i32 mesh = MESH_Load("BFM_SQUARE", b.Heap(), (u32)b.bytes.size());
  SceneObject* o = Make("");
  o->mesh = mesh;
  o->renderType = OBJ_RENDER_MESH;
  // OBJ_RenderAll only hands the object to the materials; the log is cleared after it so that only
  // the material pass's indexed draws are counted.
  auto draws = [&]() {
    OBJ_RenderAll();
    dev.ClearLog();
    MTL_RenderAll(false);
    return dev.Count("DrawIndexedPrimitive");
  };
  EXPECT_EQ(draws(), 0u) << "state 1 is not drawn";
  Frame();
  // One pass is what moves a new object out of state 1 into running, and only from then on is it
  // drawn.
  EXPECT_EQ(o->state, OBJ_STATE_RUNNING);
  EXPECT_EQ(draws(), 1u);
  // The flag alone stops the draw, with state and mesh unchanged.
  o->flags |= DFG_HIDE;
  EXPECT_EQ(draws(), 0u);
}

TEST_F(ObjectTest, DestroyingAnAsleepObjectLeavesNothingPointingAtIt) {
  SceneObject* o = Make("#ROUTINE R { SLEEP(100) }");
  SceneObject* other = Make("");
  o->routine = CountingRoutine;
  // Both the native routine and the script routine below sleep long enough that the object is
  // asleep when it is killed and destroyed.
  o->ivar[2] = 100;
  Frame();
  Start(o);
  Frame();
  STRAND_Add(o, 0.1f, 2.0f, 0, 0);
  Beam* beam = BEAM_Get(3);
  // The beam ends on o and starts at the other object, so clearing it has to follow a reference
  // held in another record.
  beam->active = 1, beam->from = other, beam->to = o, beam->segments = 4;
  TRANS_AddAnim(o, 1);
  GLOW_AddObject(0, o);
  LEECH_Attach(other, "x", 'F', 50, 7, -1);  // no target named x: the follower is killed
  EXPECT_EQ(other->state, OBJ_STATE_DYING);
  // Revives the follower so that it stays alive as the beam's other end while o is destroyed.
  other->state = OBJ_STATE_RUNNING, other->sleep = 0;
  PfxBuilder fx;
  fx.placements.push_back(PfxBuilder::Placement());
  fx.placements[1].delay = 100;  // stays pending
  fx.emitters[0].life[0] = 10;   // fires at once and keeps emitting
  std::vector<unsigned char> fxData = fx.Build();
  const i32 slot = PFX_Load("PFX_OWNED", fxData.data(), (u32)fxData.size());
  // A slot of 0 would mean the effect did not load.
  ASSERT_NE(slot, 0);
  const Vec3 zero = {0, 0, 0}, dir = {0, 1, 0}, up = {0, 0, 1};
  PFX_SetOwner(PFX_StartSlot(slot, &zero, &dir, &up), o);
  o->transform.position = {5, 0, 0};
  PFX_Update(0.02f);
  ASSERT_EQ(PFX_Lists()->emitterCount, 1);
  EXPECT_EQ(PFX_Lists()->emitters[0]->position.x, 5.0f) << "the emitter follows its owner";
  // The placement with a delay of 100 is still pending, so destruction has to clear a queued
  // placement as well as a running emitter.
  ASSERT_EQ(PFX_Lists()->pendingCount, 1);
  OBJ_Kill(o);
  // Four passes, as the kill test shows, take a killed object out of the list and destroy it.
  for (int f = 0; f < 4; ++f) Frame();
  ASSERT_FALSE(OBJ_IsInList(o, OBJ_DynamicList()));
  for (i32 i = 0; i < STRAND_MAX; ++i) EXPECT_FALSE(STRAND_Get(i)->active);
  EXPECT_FALSE(beam->active);
  EXPECT_EQ(TRANS_Count(), 0);
  EXPECT_EQ(PFX_Lists()->pendingCount, 0);
  EXPECT_EQ(PFX_Lists()->emitterCount, 0);
  // Records start at 1 because record 0 is the one SCRIPT_RunNow uses, as the RunNow test checks.
  for (i32 i = 1; i < SCRIPT_ROUTINES; ++i) EXPECT_FALSE(SCRIPT_Routine(i)->active);
  // Everything that drew or stepped it runs on without touching the freed record.
  g_Time.gameSeconds = 0.02f;
  STRAND_DrawAll();
  BEAM_DrawAll();
  // A new pattern makes GLOW_Update step through the glow list that held o.
  GLOW_SetPattern(0, 2);
  GLOW_Update();
  PFX_Update(0.02f);
  Frame();
}

TEST_F(ObjectTest, SetMeshKeepsAPuppetOfTheSameBoneCount) {
  MeshImageBuilder boned(true);
  i32 a = MESH_Load("BFM_A", boned.Heap(), (u32)boned.bytes.size());
  // Loaded from the same boned image as a, so both meshes have the same bone count.
  i32 b = MESH_Load("BFM_B", boned.Heap(), (u32)boned.bytes.size());
  SceneObject* o = Make("");
  OBJ_SetMesh(o, a, true);
  ASSERT_NE(o->puppet, nullptr);
  EXPECT_EQ(o->renderType, OBJ_RENDER_PUPPET);
  EXPECT_EQ(MESH_Get(o->mesh)->state, 2) << "a boned mesh is copied";
  PuppetInstance* kept = o->puppet;
  // o->mesh now holds the copy's id, not a's, so it is the copy that later gets released.
  const i32 copy = o->mesh;
  OBJ_SetMesh(o, copy, true);
  EXPECT_EQ(o->mesh, copy) << "same id: nothing happens";
  // Same bone count, so the puppet is kept while the mesh is copied again from b.
  OBJ_SetMesh(o, b, true);
  EXPECT_EQ(o->puppet, kept);
  EXPECT_EQ(MESH_Get(copy)->state, 0) << "the old copy is released";
  // The kept bones read the new copy: placing and skinning stay inside it.
  g_CurrentObject = o;
  PUP_PlaceBones(o);
  PUP_Skin();
  MeshImageBuilder plain;
  i32 c = MESH_Load("BFM_C", plain.Heap(), (u32)plain.bytes.size());
  // A mesh without bones drops the puppet and sends the object back to plain mesh drawing.
  OBJ_SetMesh(o, c, true);
  EXPECT_EQ(o->puppet, nullptr);
  EXPECT_EQ(o->renderType, OBJ_RENDER_MESH);
}

TEST_F(ObjectTest, LeavingAGroupActsOnTheObjectGiven) {
  SceneObject* lead = Make("");
  SceneObject* m1 = Make("");
  SceneObject* m2 = Make("");
  // The group comes from the engine's allocator, which the last member to leave frees, while the
  // member array is a local that the group only points at.
  ObjectGroup* g = static_cast<ObjectGroup*>(MEM_AllocZero(sizeof(ObjectGroup), "Group"));
  SceneObject* members[2] = {m1, m2};
  g->leader = lead, g->members = members, g->memberCount = 2;
  lead->group = m1->group = m2->group = g;
  // The current object is the leader, not the object leaving, so the checks show that
  // OBJ_LeaveGroup acts on its argument.
  g_CurrentObject = lead;
  OBJ_LeaveGroup(m1);
  EXPECT_EQ(m1->group, nullptr);
  EXPECT_EQ(lead->group, g);
  EXPECT_EQ(g->memberCount, 1);
  // The remaining member moves down to index 0.
  EXPECT_EQ(g->members[0], m2);
  OBJ_LeaveGroup(lead);
  OBJ_LeaveGroup(m2);  // the last one out frees the group
  EXPECT_EQ(m2->group, nullptr);
}

}  // namespace
