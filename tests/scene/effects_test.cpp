// Transform animations, leeches, strands, beams, cloth and water.
#include <cmath>
#include <cstdio>

#include "scene_fixture.h"

namespace {

using EffectsTest = SceneTest;

TEST_F(EffectsTest, APulseScalesBetweenItsBoundsAndHoldsWhileTheClockStands) {
  SceneObject* o = Make("");
  o->transform.scale = {2, 2, 2};
  TRANS_AddAnim(o, 1);
  TRANS_SetXS(0.2f);
  TRANS_SetSP(1.5f);
  f32 lo = 10, hi = 0;
  for (int f = 0; f < 300; ++f) {
    Frame();
    lo = std::fmin(lo, o->transform.scale.x), hi = std::fmax(hi, o->transform.scale.x);
  }
  EXPECT_NEAR(lo, 1.6f, 0.01f);
  EXPECT_NEAR(hi, 2.4f, 0.01f);
  g_Time.gameSeconds = 0.0f;
  Frame();
  const f32 held = o->transform.scale.x;
  Frame();
  EXPECT_EQ(o->transform.scale.x, held);
  // Removing an object's records moves the last record into each gap.
  SceneObject* other = Make("");
  TRANS_AddAnim(other, 3);
  TRANS_AddAnim(o, 2);
  TRANS_AddAnim(other, 8);
  TRANS_RemoveObject(o);
  ASSERT_EQ(TRANS_Count(), 2);
  EXPECT_EQ(TRANS_Get(0)->object, other);
  EXPECT_EQ(TRANS_Get(0)->kind, 8);
  TRANS_SetDO(5.0f);
  EXPECT_EQ(TRANS_Get(0)->DO, 5.0f) << "the last added record followed its move";
}

TEST_F(EffectsTest, LeechesAreOrderedByPriorityAndFollowTheirFlags) {
  SceneObject* target = Make("#NAME Boss");
  SceneObject* a = Make("");
  SceneObject* b = Make("");
  SceneObject* c = Make("");
  LEECH_Attach(a, "boss", 'S', 50, 7, -1);
  LEECH_Attach(b, "boss", 'S', 100, 1, -1);
  LEECH_Attach(c, "boss", 'S', 50, 7, -1);
  std::vector<SceneObject*> order;
  for (LeechRecord* r = LEECH_First(); r; r = r->next) order.push_back(r->object);
  EXPECT_EQ(order, (std::vector<SceneObject*>{c, a, b}));
  // A "LEECH" property: no follow word means all three; "P" only the position.
  const struct {
    const char* property;
    u32 flags;
  } cases[] = {{"#LEECH Boss F 0", 7}, {"#LEECH Boss F 0 P", 1}, {"#LEECH Boss F 0 *", 7}, {"#LEECH Boss F 0 DS", 6}};
  for (const auto& k : cases) {
    SceneObject* f = Make(k.property);
    ASSERT_TRUE(LEECH_AttachByProperty(f, 7)) << k.property;
    u32 got = 0;
    for (LeechRecord* r = LEECH_First(); r; r = r->next)
      if (r->object == f) got = r->follow;
    EXPECT_EQ(got, k.flags) << k.property;
  }
  // The target starts dying: its leeches go in the next passes and the followers stay.
  target->transform.position = {3, 0, 0};
  Frame();
  EXPECT_EQ(a->transform.position.x, 3.0f);
  OBJ_Kill(target);
  target->transform.position = {9, 0, 0};
  Frame();
  EXPECT_EQ(LEECH_First(), nullptr);
  EXPECT_EQ(a->transform.position.x, 3.0f);
}

TEST_F(EffectsTest, BoneLeechesFindTheNearestBoneAndCheckGivenOnes) {
  MeshImageBuilder boned(true);
  const i32 mesh = MESH_Load("BFM_MAN", boned.Heap(), (u32)boned.bytes.size());
  SceneObject* target = Make("#NAME Man");
  OBJ_SetMesh(target, mesh, true);
  SceneObject* hat = Make("");
  hat->transform.position = {0, 1.2f, 0};
  LEECH_Attach(hat, "Man", 'B', 50, 7, -1);
  ASSERT_NE(LEECH_First(), nullptr);
  EXPECT_EQ(LEECH_First()->bone, 1);
  SceneObject* bad = Make("");
  LEECH_Attach(bad, "Man", 'B', 50, 7, 7);  // "Leech can't find the given bone"
  LEECH_Attach(bad, "Man", 'S', 50, 7, 40);
  Frame();
  target->transform.position = {0, 0, 5};
  OBJ_Touch(target);
  PUP_PlaceBones(target);
  Frame();
  EXPECT_NEAR(hat->transform.position.z, 5.0f, 1e-4f);
  EXPECT_NEAR(hat->transform.position.y, 1.2f, 1e-4f);
}

TEST_F(EffectsTest, QuadCountsOfStrandsBeamsAndCloth) {
  const i32 mtl = BatchMaterial("MTL_RIBBON");
  SceneObject* a = Make("");
  SceneObject* b = Make("");
  b->transform.position = {4, 0, 0};
  STRAND_Add(a, 0.1f, 4.0f, mtl, 0);
  EXPECT_EQ(STRAND_Current()->segments, 10);
  STRAND_DrawAll();
  EXPECT_EQ(TrianglesDrawn(), 2u * 9);
  Beam* beam = BEAM_Get(0);
  beam->active = 1, beam->from = a, beam->to = b, beam->material = mtl, beam->widthFactor = 0.1f;
  beam->segments = 6;
  BEAM_DrawAll();
  EXPECT_EQ(TrianglesDrawn(), 2u * 6);
  beam->segments = 500;  // kept inside the scratch points
  BEAM_DrawAll();
  EXPECT_EQ(TrianglesDrawn(), 2u * 29);
  beam->active = 0;
  SceneObject* cloth = Make("#DIMS 5 4\r\n#MTL MTL_RIBBON\r\n", "CLOTH");
  cloth->transform.scale = {2, 1, 3};
  Frame();
  EXPECT_EQ(cloth->state, OBJ_STATE_DYING) << "the cloth object goes, its sheet stays";
  ClothSheet* sheet = CLOTH_Get(0);
  ASSERT_TRUE(sheet->active);
  EXPECT_FLOAT_EQ(sheet->points[0].position.x, -2.0f) << "5 columns span -scale.x";
  EXPECT_FLOAT_EQ(sheet->points[4].position.x, 2.0f);
  STRAND_ClearAll();
  CLOTH_DrawAll();
  EXPECT_EQ(TrianglesDrawn(), 2u * 4 * 3);
  // A material of another kind draws nothing.
  STRAND_Add(a, 0.1f, 4.0f, MTL_Create("MTL_SCREEN", MTL_SCREENBATCH, 50), 0);
  STRAND_DrawAll();
  EXPECT_EQ(TrianglesDrawn(), 0u);
}

// Keeps the first vertex colour of each end of every quad handed to it.
class ColourMaterial : public NormalBatchMaterial {
 public:
  std::vector<u32> starts, ends;
  void AddQuadArray(const void* four) override {
    const WorldVertex* v = static_cast<const WorldVertex*>(four);
    starts.push_back(v[0].diffuse);
    ends.push_back(v[2].diffuse);
  }
};

TEST_F(EffectsTest, BeamColourModesRunAlongTheBeam) {
  ColourMaterial* m = new ColourMaterial();
  std::snprintf(m->name, sizeof m->name, "MTL_BEAMCOLOURS");
  m->type = MTL_NORMALBATCH;
  const i32 mtl = MTL_Insert(m);
  SceneObject* a = Make("");
  SceneObject* b = Make("");
  b->transform.position = {4, 0, 0};
  a->colour[0] = 0x10, a->colour[1] = 0x20, a->colour[2] = 0x30, a->colour[3] = 0xFF;  // B, G, R, A
  b->colour[0] = 0x50, b->colour[1] = 0x60, b->colour[2] = 0x70, b->colour[3] = 0xFF;
  Beam* beam = BEAM_Get(0);
  *beam = Beam{};
  beam->active = 1, beam->from = a, beam->to = b, beam->material = mtl, beam->widthFactor = 0.1f;
  beam->segments = 4;
  beam->colourA = 0xFF000000u, beam->colourB = 0xFF808080u;
  const struct {
    i32 mode;
    u32 start, middle, end;  // at t 0, 0.5 and 1
  } cases[] = {
      {0, 0xFF302010u, 0xFF504030u, 0xFF706050u},  // from one object's colour to the other's
      {1, 0xFF000000u, 0xFF000000u, 0xFF000000u},  // colour A throughout
      {2, 0xFF000000u, 0xFF404040u, 0xFF808080u},  // A to B
      {3, 0xFF000000u, 0xFF808080u, 0xFF000000u},  // A to B and back
  };
  for (const auto& c : cases) {
    beam->colourMode = c.mode;
    m->starts.clear(), m->ends.clear();
    BEAM_DrawAll();
    ASSERT_EQ(m->starts.size(), 4u);
    EXPECT_EQ(m->starts[0], c.start) << c.mode;
    EXPECT_EQ(m->starts[2], c.middle) << c.mode;
    EXPECT_EQ(m->ends[3], c.end) << c.mode;
  }
  *beam = Beam{};
}

TEST_F(EffectsTest, StrandSegmentsAndSettling) {
  const struct {
    f32 length;
    i32 segments, asked;
  } cases[] = {{4.0f, 10, 0}, {0.5f, 2, 0}, {100.0f, 20, 0}, {1.0f, 20, 99}, {1.0f, 2, -5}, {1e30f, 20, 0}};
  SceneObject* o = Make("");
  for (const auto& c : cases) {
    STRAND_Add(o, 0.1f, c.length, 0, c.asked);
    EXPECT_EQ(STRAND_Current()->segments, c.segments) << c.length;
  }
  STRAND_SetSegments(1000);
  EXPECT_EQ(STRAND_Current()->segments, 20);
  STRAND_ClearAll();
  STRAND_SetColour(0xFF00FF00u);  // no current strand: nothing happens
  STRAND_Add(o, 0.1f, 4.0f, 0, 0);
  Strand* s = STRAND_Current();
  s->points[1].x += 0.01f;  // a straight-up strand balances; a nudge lets it fall
  for (int f = 0; f < 400; ++f) STRAND_DrawAll();
  for (i32 k = 1; k < s->segments; ++k) {
    const Vec3 d = {s->points[k].x - s->points[k - 1].x, s->points[k].y - s->points[k - 1].y,
                    s->points[k].z - s->points[k - 1].z};
    EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 0.4f, 1e-4f);
  }
  EXPECT_LT(s->points[9].z, -3.5f) << "it hangs below its owner";
}

TEST_F(EffectsTest, ClothRefusesWhatItCannotHoldAndStaysStable) {
  const char* refused[] = {"#DIMS 1 4\r\n#MTL M\r\n", "#DIMS 4 1\r\n#MTL M\r\n", "#DIMS 4 4\r\n",
                           "#DIMS 999 999\r\n#MTL M\r\n"};
  for (const char* text : refused) {
    SceneObject* o = Make(text, "CLOTH");
    Frame();
    EXPECT_EQ(o->state, OBJ_STATE_DYING) << text;
    EXPECT_FALSE(CLOTH_Get(0)->active) << text;
  }
  for (int i = 0; i < CLOTH_MAX + 2; ++i) Make("#DIMS 3 3\r\n#MTL M\r\n#DAMPING 0\r\n", "CLOTH");
  Frame();
  for (int i = 0; i < CLOTH_MAX; ++i) ASSERT_TRUE(CLOTH_Get(i)->active);
  // The longest frame, gravity and no damping: row 0 holds and nothing runs away.
  g_Time.gameSeconds = 0.2f;
  ClothSheet* s = CLOTH_Get(0);
  const Vec3 top = s->points[1].position;
  for (int f = 0; f < 500; ++f) CLOTH_Simulate(s);
  EXPECT_EQ(s->points[1].position.z, top.z);
  for (i32 p = 0; p < s->columns * s->rows; ++p) ASSERT_TRUE(std::isfinite(s->points[p].position.z));
  ClothSheet* damped = CLOTH_Get(1);
  damped->damping = 0.1f;
  for (int f = 0; f < 500; ++f) CLOTH_Simulate(damped);
  for (i32 p = 0; p < 9; ++p) ASSERT_LT(std::fabs(damped->points[p].position.z), 100.0f);
}

TEST_F(EffectsTest, WaterStaysFlatAndDrawsOnlyWetMetres) {
  const i32 mtl = BatchMaterial("MTL_WATER");
  SceneObject* o = Make("#DIM 3 2\r\n#METRE 2\r\n#00 101\r\n#01 1\r\n", "WATER");
  o->ivar[0] = mtl;
  Frame();
  const WaterSurface* w = static_cast<const WaterSurface*>(o->owned);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->across, 6);
  EXPECT_EQ(w->down, 4);
  // Metre row 1 is "1": its second and third metres read as dry.
  EXPECT_TRUE(w->nodes[2 * 6 + 0].wet);
  EXPECT_FALSE(w->nodes[2 * 6 + 2].wet);
  EXPECT_FALSE(w->nodes[0 * 6 + 2].wet);
  EXPECT_TRUE(w->nodes[0 * 6 + 4].wet);
  for (int f = 0; f < 5; ++f) Frame();
  for (i32 i = 0; i < w->count; ++i) {
    ASSERT_EQ(w->nodes[i].height, 0.0f);
    ASSERT_EQ(w->nodes[i].vertex.diffuse, WATER_COLOUR);
  }
  // One quad per wet node of rows 0..2 and columns 0..4.
  u32 quads = 0;
  for (i32 r = 0; r < 3; ++r)
    for (i32 c = 0; c < 5; ++c) quads += w->nodes[r * 6 + c].wet;
  TrianglesDrawn();
  Frame();
  EXPECT_EQ(TrianglesDrawn(), 2u * quads);
  EXPECT_EQ(WATER_Alpha(0), 253u << 24);
  EXPECT_EQ(WATER_Alpha(127), 32u << 24);
  EXPECT_EQ(WATER_Alpha(255), 0u);
  const char* refused[] = {"#DIM 0 2\r\n#METRE 2\r\n", "#DIM 3 2\r\n", "#DIM 101 2\r\n#METRE 2\r\n",
                           "#DIM 100 100\r\n#METRE 16\r\n"};
  for (const char* text : refused) {
    SceneObject* bad = Make(text, "WATER");
    Frame();
    EXPECT_EQ(bad->state, OBJ_STATE_DYING) << text;
    EXPECT_EQ(bad->owned, nullptr) << text;
  }
}

// Right of a row's last node is the first node of the next row (its diagonals alike);
// the rows past the moving range keep their heights, so none drifts.
TEST_F(EffectsTest, WaterNeighboursRunOnIntoTheNextRowAndNoRowDrifts) {
  SceneObject* o = Make("#DIM 12 3\r\n#METRE 1\r\n#00 111111111111\r\n#01 111111111111\r\n"
                        "#02 111111111111\r\n", "WATER");
  Frame();
  WaterSurface* w = static_cast<WaterSurface*>(o->owned);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->count, 36);
  w->nodes[12].height = 1.0f;  // row 1, column 0
  WATER_Step(o);
  EXPECT_FLOAT_EQ(w->nodes[11].velocity, 0.25f / 6.0f);   // row 0's last node: 12 is its right
  EXPECT_FLOAT_EQ(w->nodes[23].velocity, 0.25f / 12.0f);  // row 1's last node: 12 is up-right
  EXPECT_NE(w->nodes[0].height, 0.0f);
  for (int f = 0; f < 30; ++f) WATER_Step(o);
  for (i32 i = 24; i < 36; ++i) ASSERT_EQ(w->nodes[i].height, 0.0f) << i;
  for (i32 i = 0; i < 24; ++i) ASSERT_TRUE(std::isfinite(w->nodes[i].height)) << i;
}

TEST_F(EffectsTest, ColourPatternsWriteColourIndicesIntoObjects) {
  SceneObject* a = Make("");
  SceneObject* b = Make("");
  b->ivar[1] = 3;  // IVAR2 offsets the entry in apply mode 0
  ASSERT_TRUE(GLOW_AddObject(0, a));
  ASSERT_TRUE(GLOW_AddObject(0, b));
  GLOW_SetPattern(0, 9);  // 2,2,3,3,4,4,5,5,6,6 stepping every 0.03 s
  g_Time.gameSeconds = 0.07f;
  GLOW_Update();
  EXPECT_EQ(a->ivar[0], 3);
  EXPECT_EQ(b->ivar[0], 4);
  GLOW_SetPattern(0, 0);
  EXPECT_EQ(a->ivar[0], 0);
  EXPECT_EQ(b->ivar[0], 0);
  g_CurrentObject = a;
  OBJ_Destroy();  // takes it off the channel
  GLOW_SetPattern(0, 3);
  g_Time.gameSeconds = 0.15f;  // apply mode 1: everyone takes the entry at the step
  GLOW_Update();
  EXPECT_EQ(b->ivar[0], 2);
}

}  // namespace
