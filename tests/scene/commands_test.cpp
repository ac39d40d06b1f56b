// Script commands acting on the camera, transform animations, leeches, the object a
// routine acts on and puppets, each run through a routine as content would.
#include <cmath>
#include <cstring>

#include "graphics/camera.h"
#include "scene_fixture.h"

namespace {

class CommandTest : public SceneTest {
 protected:
  // Camera shake is read and set through free CAM_ functions rather than through an object, so it
  // is cleared here before the base teardown; otherwise a shake started in one test would still be
  // running in the next.
  void TearDown() override {
    CAM_ClearShake();
    SceneTest::TearDown();
  }
  // Runs "#ROUTINE R { body }" on a new object for one frame.
  SceneObject* Run(const std::string& body, const std::string& more = "") {
    // The extra text in more is appended after the routine's closing brace, so callers can add
    // property lines that sit outside the routine.
    SceneObject* o = Make("#ROUTINE R { " + body + " }" + more);
    Start(o);
    // One frame runs the routine until it either pauses or ends, so the checks made after Run see
    // exactly one frame's worth of statements.
    Frame();
    return o;
  }
};

TEST_F(CommandTest, CamShakesAndPausesTheRoutine) {
  // CAM pauses the routine, so SET(IVAR1, 1) is held back until the second frame.
  SceneObject* o = Run("CAM(SHAKE, 0.75) SET(IVAR1, 1)");
  EXPECT_FLOAT_EQ(CAM_GetShakeTime(), 0.75f);
  EXPECT_EQ(o->ivar[0], 0) << "CAM pauses until the next frame";
  Frame();
  EXPECT_EQ(o->ivar[0], 1);
  // This is a new object with its own routine; the 0.25 shake finds 0.75 still running and leaves
  // it in place.
  Run("CAM(SHAKE, 0.25)");
  EXPECT_FLOAT_EQ(CAM_GetShakeTime(), 0.75f) << "a weaker shake does not cut a stronger one";
}

TEST_F(CommandTest, TransanimAddsEachKindAndSetsTheLastOne) {
  const struct {
    const char* verb;
    i32 kind;
  } kinds[] = {{"THROB", 1},   {"SWAYX", 2},   {"SWAYY", 3},   {"SWAYZ", 4}, {"CIRCLEX", 5},
               {"CIRCLEY", 6}, {"CIRCLEZ", 7}, {"LOCK", 8}};
  // The table is reset before each verb, so record 0 is always the one that verb just added.
  for (const auto& k : kinds) {
    TRANS_Reset();
    Run(std::string("TRANSANIM(") + k.verb + ")");
    ASSERT_EQ(TRANS_Count(), 1) << k.verb;
    EXPECT_EQ(TRANS_Get(0)->kind, k.kind) << k.verb;
  }
  TRANS_Reset();
  // THROB adds the record, and every setter that follows writes to the last added record, which is
  // record 0 here.
  Run("TRANSANIM(THROB) TRANSANIM(DO, 1) TRANSANIM(TO, 2) TRANSANIM(SP, 3) TRANSANIM(XS, 4) TRANSANIM(YS, 5) "
      "TRANSANIM(RA, 6)");
  const TransAnim* t = TRANS_Get(0);
  EXPECT_EQ(t->DO, 1.0f);
  EXPECT_EQ(t->TO, 2.0f);
  EXPECT_EQ(t->SP, 3.0f);
  EXPECT_EQ(t->XS, 4.0f);
  EXPECT_EQ(t->YS, 5.0f);
  EXPECT_EQ(t->RA, 6.0f);
  // No record is added between these calls, so SC on a new object still writes to record 0, and t
  // still points at it.
  Run("TRANSANIM(SC, 7)");
  EXPECT_EQ(t->XS, 7.0f) << "SC sets both scales";
  EXPECT_EQ(t->YS, 7.0f);
}

TEST_F(CommandTest, LeechCommandMakesAFaceLeechThatFollowsItsTarget) {
  MeshImageBuilder square;
  const i32 mesh = MESH_Load("BFM_ROCK", square.Heap(), (u32)square.bytes.size());
  SceneObject* rock = Make("#NAME Rock");
  OBJ_SetMesh(rock, mesh, true);
  // LEECH names its target by #NAME, followed by the kind F, priority 60 and the follow word P.
  SceneObject* moss = Make("#ROUTINE R { LEECH(Rock, F, 60, P) }");
  // The position is set before Start so that the leech is attached with moss at (0.25, 0.25, -0.5)
  // relative to the rock.
  moss->transform.position = {0.25f, 0.25f, -0.5f};
  Start(moss);
  Frame();
  LeechRecord* l = LEECH_First();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->kind, 'F');
  EXPECT_EQ(l->object, moss);
  EXPECT_EQ(l->target, rock);
  EXPECT_EQ(l->priority, 60);
  EXPECT_EQ(l->follow, 1u) << "P: the position only";
  // The target moves: the follower keeps its place over the face.
  rock->transform.position = {3, -2, 4};
  OBJ_Touch(rock);
  Frame();
  EXPECT_NEAR(moss->transform.position.x, 3.25f, 1e-4f);
  EXPECT_NEAR(moss->transform.position.y, -1.75f, 1e-4f);
  EXPECT_NEAR(moss->transform.position.z, 3.5f, 1e-4f);
}

TEST_F(CommandTest, ObjVerbsChooseTheObjectTheRoutineActsOn) {
  LevelImageBuilder lb;
  // Stone and the owner share the last argument 3, while the second Stone has 4; OBJ(LV, Stone)
  // relies on this difference to pick stone over far.
  const int fixedEntity = lb.Add(1, "STONE", 0, 0, 0, "#NAME Stone", 3);
  const int otherLevel = lb.Add(1, "STONE2", 0, 0, 0, "#NAME Stone", 4);
  const int ownerEntity = lb.Add(1, "OWNER", 0, 0, 0, "", 3);
  std::vector<u8> block = lb.Build();
  LVL_Load(block.data(), (u32)block.size());
  LVL_SetCurrent(0);
  i32 kind = 0;
  // The id returned by lb.Add is looked up in the current level; the const is dropped because
  // OBJ_Create takes a non-const entity.
  LevelEntity* stoneSource = const_cast<LevelEntity*>(LVL_GetEntity(fixedEntity, &kind));
  LevelEntity* farSource = const_cast<LevelEntity*>(LVL_GetEntity(otherLevel, &kind));
  LevelEntity* ownerSource = const_cast<LevelEntity*>(LVL_GetEntity(ownerEntity, &kind));
  ASSERT_TRUE(stoneSource && farSource && ownerSource);
  // OBJ_Create takes a char pointer into the text, so each string is kept in texts to stay alive
  // as long as its object does.
  texts.push_back(new std::string("#NAME Stone"));
  SceneObject* far = OBJ_Create(false, "FIXED", &(*texts.back())[0], farSource);
  texts.push_back(new std::string("#NAME Stone"));
  SceneObject* stone = OBJ_Create(false, "FIXED", &(*texts.back())[0], stoneSource);
  SceneObject* tagged = Make("");
  SCRIPT_AddTag(tagged, "PAL");
  struct Case {
    std::string choose;
    SceneObject* chosen;  // null: the owner
  };
  // Each case chooses an object and then runs ADD(IVAR1, 1); the object that receives 1 is the one
  // the choice landed on.
  const std::vector<Case> cases = {
      {"OBJ(GET, PAL)", tagged},
      {"OBJ(GET, PAL) OBJ(GET, NOBODY)", nullptr},  // no such tag: the owner
      {"OBJ(GET, PAL) OBJ(ME)", nullptr},  // back to the owner
      {"OBJ(GUID, " + std::to_string(fixedEntity) + ")", stone},
      {"OBJ(LV, Stone)", stone},  // the named object of the owner's level, not the other
  };
  for (const Case& c : cases) {
    texts.push_back(new std::string("#ROUTINE R { " + c.choose + " ADD(IVAR1, 1) }"));
    // Each case gets a fresh owner built from the same level entity, so OBJ(LV) is resolved
    // against the level that entity belongs to.
    SceneObject* owner = OBJ_Create(true, "DYNAMIC", &(*texts.back())[0], ownerSource);
    Start(owner);
    Frame();
    SceneObject* chosen = c.chosen ? c.chosen : owner;
    EXPECT_EQ(chosen->ivar[0], 1) << c.choose;
    // Only the chosen object may hold 1; every ivar is then zeroed so the next case starts clean.
    for (SceneObject* o : {tagged, stone, far, owner}) {
      if (o != chosen) EXPECT_EQ(o->ivar[0], 0) << c.choose;
      o->ivar[0] = 0;
    }
  }
}

// A boned square with a puppet playing a three-key animation; its routine runs PUP.
class PuppetCommands : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    MeshImageBuilder boned(true);
    mesh = MESH_Load("BFM_MAN", boned.Heap(), (u32)boned.bytes.size());
    PanBuilder b;
    // The keys sit at times 0.5, 1.0 and 1.5, and the tests read their second arguments back as
    // root x values 2, 3 and 5.
    b.AddKey(0.5f, 2).AddKey(1.0f, 3).AddKey(1.5f, 5);
    block = b.Build();
    ASSERT_NE(PAN_Register("PAWALK", block.data(), (u32)block.size()), 0);
  }
  SceneObject* Puppet(const std::string& body) {
    SceneObject* o = Make("#ROUTINE R { " + body + " }");
    OBJ_SetMesh(o, mesh, true);
    // PUP_Play acts on g_CurrentObject, so it is set only for the duration of the call.
    g_CurrentObject = o;
    EXPECT_TRUE(PUP_Play(PAN_Find("PAWALK"), false));
    g_CurrentObject = nullptr;
    return o;
  }
  // Runs the routine's statements now, without the animation stepping on.
  void RunNow(SceneObject* o) {
    // SCRIPT_Update runs only the statements, without a full Frame, so the puppet's time does not
    // step on and the exact values PUP wrote can be checked.
    Start(o);
    SCRIPT_Update();
  }
  Vec3 Vertex(SceneObject* o, i32 v) {
    const MeshRecord* m = MESH_Get(o->mesh);
    Vec3 p;
    // Each vertex is 36 bytes long, and its position is the first three floats, read from the mesh
    // image that PUP_Skin writes into.
    std::memcpy(&p, m->image + m->layout.vertexOffset + v * 36, 12);
    return p;
  }
  i32 mesh = 0;
  std::vector<u8> block;
};

TEST_F(PuppetCommands, PupVerbsActOnThePuppet) {
  // FRAME 1 moves the puppet to the second key, whose time is 1.0.
  SceneObject* o = Puppet("PUP(BONELOCK) PUP(FRAME, 1)");
  RunNow(o);
  PuppetInstance* p = o->puppet;
  EXPECT_EQ(p->boneLock, 1);
  EXPECT_EQ(p->keyIndex, 1);
  EXPECT_EQ(p->time, 1.0f);

  o = Puppet("PUP(SNAP) PUP(SMOOTH, 0.3)");
  RunNow(o);
  p = o->puppet;
  for (i32 b = 0; b < p->boneCount; b++) {
    EXPECT_EQ(p->bones[b].positionWeight, 0.3f) << b;
    EXPECT_EQ(p->bones[b].orientationWeight, 0.3f) << b;
  }
  EXPECT_EQ(p->bones[0].position.x, 2.0f) << "snapped to the first key's root";

  o = Puppet("PUP(SNAP) PUP(BLEND, 0.8)");
  RunNow(o);
  p = o->puppet;
  EXPECT_EQ(p->blendLength, 0.8f);
  EXPECT_EQ(p->blendRemaining, 0.8f);
  EXPECT_EQ(p->savedRoot.x, 2.0f) << "blends from the pose it has";

  // The blend starts from the current root at x 6 and moves 0.5 of the way to PAWALK's first key
  // at x 2: 6 + 0.5 × (2 − 6) = 4.
  o = Puppet("PUP(BPAWALK, 0.3, 0.5)");
  g_CurrentObject = o;
  PUP_SetKey(2);  // root x 5 in the pose...
  PUP_SnapToFirstKey();
  o->puppet->bones[0].position.x = 6;  // ...and 6 now
  g_CurrentObject = nullptr;
  RunNow(o);
  p = o->puppet;
  EXPECT_EQ(p->blendLength, 0.3f);
  EXPECT_FLOAT_EQ(p->savedRoot.x, 4.0f) << "half way from the pose to the first key of PAWALK";

  o = Puppet("PUP(SHAKE, 0.4)");
  const Vec3 before = o->puppet->bones[1].dir;
  RunNow(o);
  p = o->puppet;
  const Vec3 after = p->bones[1].dir;
  // The shake moves bone 1's direction by a distance of exactly 0.4.
  EXPECT_NEAR(std::hypot(after.x - before.x, after.y - before.y, after.z - before.z), 0.4f, 1e-4f);
  EXPECT_EQ(p->bones[1].positionWeight, 0.5f);

  // The draw is random, so it is repeated twenty times, and each result must lie between 0 and the
  // last key time of 1.5.
  for (i32 k = 0; k < 20; k++) {
    o = Puppet("PUP(RT)");
    RunNow(o);
    EXPECT_GE(o->puppet->time, 0.0f);
    EXPECT_LE(o->puppet->time, 1.5f) << "a random time within the animation";
  }
}

TEST_F(PuppetCommands, SkinningMovesTheVerticesWithTheirBones) {
  SceneObject* o = Puppet("");
  g_CurrentObject = o;
  PUP_SnapToFirstKey();  // root at x 2: the whole square moves 2 to the right
  PUP_Skin();
  // These are the unit square's corners moved by +2 along x.
  const Vec3 want[4] = {{2, 0, 0}, {3, 0, 0}, {2, 1, 0}, {3, 1, 0}};
  for (i32 v = 0; v < 4; v++) {
    const Vec3 got = Vertex(o, v);
    EXPECT_NEAR(got.x, want[v].x, 1e-4f) << v;
    EXPECT_NEAR(got.y, want[v].y, 1e-4f) << v;
    EXPECT_NEAR(got.z, want[v].z, 1e-4f) << v;
  }
  // The second bone turned to point along +x: its vertices turn about its root.
  o->puppet->bones[1].dir = {1, 0, 0};
  PUP_Skin();
  const Vec3 root = Vertex(o, 2), side = Vertex(o, 3);
  EXPECT_NEAR(root.x, 2, 1e-4f);
  EXPECT_NEAR(root.y, 1, 1e-4f);
  EXPECT_NEAR(side.x, 2, 1e-4f) << "no longer beside the root along x";
  EXPECT_NEAR(std::fabs(side.y - 1), 1, 1e-4f);
  g_CurrentObject = nullptr;
}

}  // namespace
