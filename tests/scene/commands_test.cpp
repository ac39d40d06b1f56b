// Script commands acting on the camera, transform animations, leeches, the object a
// routine acts on and puppets, each run through a routine as content would.
#include <cmath>

#include "graphics/camera.h"
#include "scene_fixture.h"

namespace {

class CommandTest : public SceneTest {
 protected:
  void TearDown() override {
    CAM_ClearShake();
    SceneTest::TearDown();
  }
  // Runs "#ROUTINE R { body }" on a new object for one frame.
  SceneObject* Run(const std::string& body, const std::string& more = "") {
    SceneObject* o = Make("#ROUTINE R { " + body + " }" + more);
    Start(o);
    Frame();
    return o;
  }
};

TEST_F(CommandTest, CamShakesAndPausesTheRoutine) {
  SceneObject* o = Run("CAM(SHAKE, 0.75) SET(IVAR1, 1)");
  EXPECT_FLOAT_EQ(CAM_GetShakeTime(), 0.75f);
  EXPECT_EQ(o->ivar[0], 0) << "CAM pauses until the next frame";
  Frame();
  EXPECT_EQ(o->ivar[0], 1);
  Run("CAM(SHAKE, 0.25)");
  EXPECT_FLOAT_EQ(CAM_GetShakeTime(), 0.75f) << "a weaker shake does not cut a stronger one";
}

TEST_F(CommandTest, TransanimAddsEachKindAndSetsTheLastOne) {
  const struct {
    const char* verb;
    i32 kind;
  } kinds[] = {{"THROB", 1},   {"SWAYX", 2},   {"SWAYY", 3},   {"SWAYZ", 4}, {"CIRCLEX", 5},
               {"CIRCLEY", 6}, {"CIRCLEZ", 7}, {"LOCK", 8}};
  for (const auto& k : kinds) {
    TRANS_Reset();
    Run(std::string("TRANSANIM(") + k.verb + ")");
    ASSERT_EQ(TRANS_Count(), 1) << k.verb;
    EXPECT_EQ(TRANS_Get(0)->kind, k.kind) << k.verb;
  }
  TRANS_Reset();
  Run("TRANSANIM(THROB) TRANSANIM(DO, 1) TRANSANIM(TO, 2) TRANSANIM(SP, 3) TRANSANIM(XS, 4) TRANSANIM(YS, 5) "
      "TRANSANIM(RA, 6)");
  const TransAnim* t = TRANS_Get(0);
  EXPECT_EQ(t->DO, 1.0f);
  EXPECT_EQ(t->TO, 2.0f);
  EXPECT_EQ(t->SP, 3.0f);
  EXPECT_EQ(t->XS, 4.0f);
  EXPECT_EQ(t->YS, 5.0f);
  EXPECT_EQ(t->RA, 6.0f);
  Run("TRANSANIM(SC, 7)");
  EXPECT_EQ(t->XS, 7.0f) << "SC sets both scales";
  EXPECT_EQ(t->YS, 7.0f);
}

TEST_F(CommandTest, LeechCommandMakesAFaceLeechThatFollowsItsTarget) {
  MeshImageBuilder square;
  const i32 mesh = MESH_Load("BFM_ROCK", square.Heap(), (u32)square.bytes.size());
  SceneObject* rock = Make("#NAME Rock");
  OBJ_SetMesh(rock, mesh, true);
  SceneObject* moss = Make("#ROUTINE R { LEECH(Rock, F, 60, P) }");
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
  const int fixedEntity = lb.Add(1, "STONE", 0, 0, 0, "#NAME Stone", 3);
  const int otherLevel = lb.Add(1, "STONE2", 0, 0, 0, "#NAME Stone", 4);
  const int ownerEntity = lb.Add(1, "OWNER", 0, 0, 0, "", 3);
  std::vector<u8> block = lb.Build();
  LVL_Load(block.data(), (u32)block.size());
  LVL_SetCurrent(0);
  i32 kind = 0;
  LevelEntity* stoneSource = const_cast<LevelEntity*>(LVL_GetEntity(fixedEntity, &kind));
  LevelEntity* farSource = const_cast<LevelEntity*>(LVL_GetEntity(otherLevel, &kind));
  LevelEntity* ownerSource = const_cast<LevelEntity*>(LVL_GetEntity(ownerEntity, &kind));
  ASSERT_TRUE(stoneSource && farSource && ownerSource);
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
  const std::vector<Case> cases = {
      {"OBJ(GET, PAL)", tagged},
      {"OBJ(GET, PAL) OBJ(GET, NOBODY)", nullptr},  // no such tag: the owner
      {"OBJ(GET, PAL) OBJ(ME)", nullptr},  // back to the owner
      {"OBJ(GUID, " + std::to_string(fixedEntity) + ")", stone},
      {"OBJ(LV, Stone)", stone},  // the named object of the owner's level, not the other
  };
  for (const Case& c : cases) {
    texts.push_back(new std::string("#ROUTINE R { " + c.choose + " ADD(IVAR1, 1) }"));
    SceneObject* owner = OBJ_Create(true, "DYNAMIC", &(*texts.back())[0], ownerSource);
    Start(owner);
    Frame();
    SceneObject* chosen = c.chosen ? c.chosen : owner;
    EXPECT_EQ(chosen->ivar[0], 1) << c.choose;
    for (SceneObject* o : {tagged, stone, far, owner}) {
      if (o != chosen) EXPECT_EQ(o->ivar[0], 0) << c.choose;
      o->ivar[0] = 0;
    }
  }
}

}  // namespace
