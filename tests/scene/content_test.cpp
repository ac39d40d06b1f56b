// Level images and puppet animations: the loaders on good and hostile blocks, entity
// lookup, and puppets playing animations.
#include <unistd.h>

#include <filesystem>

#include "core/app.h"
#include "core/archive.h"
#include "core/archive_format.h"
#include "core/archive_write.h"
#include "scene_fixture.h"
#include "screens/app.h"

namespace {

using LevelImageTest = SceneTest;
using PuppetTest = SceneTest;

TEST_F(LevelImageTest, ScaleMultipliesPositionsAndScalesOnly) {
  LevelImageBuilder b;
  // #SCALE 2 doubles positions, scales and points: position z 3 becomes 6, and the second point's
  // z of 6 becomes 12.
  b.text = "#SCALE 2\r\n";
  b.Add(0, "ZERO", 1, 2, 3, "#NAME Zero");
  b.Add(2, "PATH", 1, 1, 1);
  b.entities.back().points = {1, 2, 3, 4, 5, 6};
  for (int i = 0; i < 4; ++i) b.Add(2, "P" + std::to_string(i), 0, 0, (f32)i);
  b.Add(5, "SHEET", 0, 0, 0);
  std::vector<u8> block = b.Build();
  LVL_Load(block.data(), (u32)block.size());
  ASSERT_EQ(LVL_Count(), 1);
  LevelImage* img = LVL_Image(0);
  const LevelEntity* e = LVL_Entity(img, 0, 0);
  EXPECT_EQ(e->position.z, 6.0f);
  EXPECT_EQ(e->scale.x, 2.0f);
  EXPECT_EQ(e->dir.y, 1.0f) << "directions stay";
  EXPECT_STREQ(e->text, "#NAME Zero");
  EXPECT_EQ(LVL_Entity(img, 2, 1)->text, nullptr) << "a zero offset stays none";
  EXPECT_EQ(LVL_Point(img, 1)->z, 12.0f);
  EXPECT_TRUE(LVL_Entity(img, 5, 0)->hasUV);
  // Lookup needs a current level; kind 2 index 3 is the fourth 112-byte record.
  i32 kind = 9;
  EXPECT_EQ(LVL_GetEntity(0, &kind), nullptr);
  LVL_SetCurrent(0);
  const LevelEntity* p3 = LVL_GetEntity(5, &kind);
  ASSERT_NE(p3, nullptr);
  EXPECT_EQ(kind, 2);
  EXPECT_STREQ(p3->name, "P3");
  EXPECT_EQ(LVL_GetEntity(6, &kind), nullptr) << "past the index";
  EXPECT_EQ(LVL_GetEntity(-1, &kind), nullptr);
}

TEST_F(LevelImageTest, HostileBlocksAreRefusedAndIndicesBounded) {
  LevelImageBuilder b;
  b.Add(1, "ONE", 0, 0, 0, "#NAME One");
  b.Add(4, "FOUR", 0, 0, 0);
  // Each index word holds the kind in its low 16 bits and the record number in its high 16 bits;
  // these three words follow ONE and FOUR, so they are looked up as ids 2, 3 and 4.
  b.index.push_back(3u | (7u << 16));     // kind 3 has no record 7
  b.index.push_back(9u);                  // no kind 9
  b.index.push_back(1u | (0xFFFFu << 16));  // index -1
  const std::vector<u8> good = b.Build();
  // Each case overwrites one 32-bit word of the good block at the byte offset given, and at 0
  // truncates the block to 60 bytes instead; LVL_Parse must refuse every one of them.
  const struct {
    const char* what;
    u32 at, value;
  } cases[] = {
      {"index past the end", 12, 0xFFFFFF00u}, {"text past the end", 16, 0x7FFFFFFFu},
      {"negative count", 56, 0x80000000u},     {"count past the end", 56, 0x10000u},
      {"array past the end", 60, 0xFFFFFFF0u}, {"extra offset past the end", 72, 0xFFFFu},
      {"kind 2 points past the end", 76, 1},   {"short block", 0, 0},
  };
  for (const auto& c : cases) {
    std::vector<u8> block = good;
    if (c.at) scenefix::Put32(block, c.at, c.value);
    else block.resize(60);
    const char* why = nullptr;
    LevelImage* img = LVL_Parse(block.data(), (u32)block.size(), &why);
    EXPECT_EQ(img, nullptr) << c.what;
    // The result is freed even when it is null, so an image that was wrongly accepted is released
    // before the next case runs.
    LVL_FreeImage(img);
  }
  LVL_Load(good.data(), (u32)good.size());
  LVL_SetCurrent(0);
  i32 kind = 0;
  EXPECT_NE(LVL_GetEntity(0, &kind), nullptr);
  EXPECT_EQ(LVL_GetEntity(2, &kind), nullptr);
  // An unknown kind is reported as -1, while a known kind with a bad record number still reports
  // that kind, which is 1 for id 4.
  EXPECT_EQ(LVL_GetEntity(3, &kind), nullptr);
  EXPECT_EQ(kind, -1);
  EXPECT_EQ(LVL_GetEntity(4, &kind), nullptr);
  EXPECT_EQ(kind, 1);
  // Twenty-four more loads try to go past the cap, and the count stops at LVL_MAX_IMAGES.
  for (int i = 1; i < 25; ++i) LVL_Load(good.data(), (u32)good.size());
  EXPECT_EQ(LVL_Count(), LVL_MAX_IMAGES) << "OUT OF LEVELS";
}

TEST_F(PuppetTest, HostileAnimationsAreRefused) {
  const struct {
    const char* what;
    void (*spoil)(PanBuilder*);
  } cases[] = {
      {"no keys", [](PanBuilder* b) { b->keys.clear(); }},
      {"256 keys", [](PanBuilder* b) { for (int k = 3; k <= 256; ++k) b->AddKey((f32)k); }},
      {"first key at 0", [](PanBuilder* b) { b->keys[0].time = 0.0f; }},
      {"times not rising", [](PanBuilder* b) { b->keys[1].time = b->keys[0].time; }},
      {"51 bones", [](PanBuilder* b) { b->bones = 51; }},
      {"no time unit", [](PanBuilder* b) { b->unit = 0.0f; }},
  };
  for (const auto& c : cases) {
    PanBuilder b;
    b.AddKey(1).AddKey(2);
    c.spoil(&b);
    std::vector<u8> block = b.Build();
    PanAnimation a;
    EXPECT_FALSE(PAN_Parse(block.data(), (u32)block.size(), &a, nullptr)) << c.what;
  }
  PanBuilder b;
  b.AddKey(1, 0, "SET(IVAR1, 1)").AddKey(2);
  std::vector<u8> block = b.Build();
  PanAnimation a;
  ASSERT_TRUE(PAN_Parse(block.data(), (u32)block.size(), &a, nullptr));
  // A valid block that carries an event text is cut at several lengths, the last only 3 bytes
  // short of the end, and each cut must be refused.
  const u32 cuts[] = {4, 19, 30, (u32)block.size() - 3};
  for (u32 cut : cuts) EXPECT_FALSE(PAN_Parse(block.data(), cut, &a, nullptr)) << "cut at " << cut;
}

TEST_F(PuppetTest, RegisteringTwiceKeepsTheFirst) {
  PanBuilder a, b;
  a.AddKey(1);
  b.AddKey(5);
  std::vector<u8> da = a.Build(), db = b.Build();
  const i32 id = PAN_Register("PAN_WALK", da.data(), (u32)da.size());
  ASSERT_NE(id, 0);
  // A second registration under the same name returns the first id and keeps the first block,
  // whose key is at time 1 rather than 5.
  EXPECT_EQ(PAN_Register("PAN_WALK", db.data(), (u32)db.size()), id);
  EXPECT_EQ(PAN_Get(id)->keys[0].time, 1.0f);
  EXPECT_EQ(PAN_Find("PAN_RUN"), 0);
}

class PuppetPlay : public PuppetTest {
 protected:
  void SetUp() override {
    PuppetTest::SetUp();
    MeshImageBuilder boned(true);
    mesh = MESH_Load("BFM_MAN", boned.Heap(), (u32)boned.bytes.size());
    // The routine starts PAWALK, waits for it to finish, and then sets IVAR2; each test registers
    // PAWALK before calling Start.
    o = Make("#ROUTINE R { PUP(PAWALK) WAIT(0) SET(IVAR2, 1) }");
    OBJ_SetMesh(o, mesh, true);
    // g_CurrentObject is left set so the tests can call PUP_ functions directly on o.
    g_CurrentObject = o;
  }
  i32 mesh = 0;
  SceneObject* o = nullptr;
};

TEST_F(PuppetPlay, AnAnimationFinishesWrapsAndRunsKeyEvents) {
  PanBuilder b;
  b.AddKey(0.5f, 1, "ADD(IVAR1, 1) SET(IVAR3, 7)").AddKey(1.0f, 3);
  std::vector<u8> block = b.Build();
  ASSERT_NE(PAN_Register("PAWALK", block.data(), (u32)block.size()), 0);
  ASSERT_NE(o->puppet, nullptr);
  Start(o);
  g_Time.gameSeconds = 0.1f;
  Frame();  // PUP starts the animation; WAIT(0) waits for its end
  // Play begins at the first key, 0.5, and one step of 0.1 s brings the time to 0.6.
  EXPECT_FLOAT_EQ(o->puppet->time, 0.6f) << "started at the first key, then one step";
  EXPECT_FALSE(PUP_Play(PAN_Find("PAWALK"), false)) << "already playing";
  i32 finishedAt = 0;
  for (int f = 1; f <= 12 && !finishedAt; ++f) {
    Frame();
    if (o->puppet->finished) finishedAt = f;
  }
  EXPECT_EQ(finishedAt, 4) << "0.6 + 4 x 0.1 reaches the last key";
  EXPECT_EQ(o->ivar[1], 0);
  Frame();  // the wait sees the flag
  EXPECT_FALSE(o->puppet->finished) << "wrapped";
  Frame();
  EXPECT_EQ(o->ivar[1], 1) << "WAIT(0) after PUP ended with the animation";
  const i32 events = o->ivar[0];
  // Thirty steps of 0.1 s are expected to reach the first key three times, and each arrival runs
  // the event once.
  for (int f = 0; f < 30; ++f) Frame();
  EXPECT_EQ(o->ivar[0] - events, 3) << "the event runs once per pass onto its key";
  EXPECT_EQ(o->ivar[2], 7) << "every statement of the event runs";
  // A step of half a key-time unit or more is dropped.
  const f32 t = o->puppet->time;
  g_Time.gameSeconds = 0.6f;
  Frame();
  EXPECT_EQ(o->puppet->time, t);
}

TEST_F(PuppetPlay, AnEventThatFreesThePuppetEndsTheUpdate) {
  PanBuilder b;
  // This first block is registered as PAWALK but never played; only key 0's event is then swapped
  // to build PAFREE.
  b.AddKey(0.5f, 0, "SET(BFM_NONE, 1) PUP(SETPUPPET)").AddKey(1.0f);
  std::vector<u8> block = b.Build();
  PAN_Register("PAWALK", block.data(), (u32)block.size());
  MeshImageBuilder plain;
  // BFM_PLAIN is loaded before PAFREE so that the mesh named in its event exists.
  MESH_Load("BFM_PLAIN", plain.Heap(), (u32)plain.bytes.size());
  std::string text = "SET(BFM_PLAIN, 1)";
  b.keys[0].event = text;
  block = b.Build();
  PAN_Register("PAFREE", block.data(), (u32)block.size());
  // This acts on o through the g_CurrentObject set in SetUp; o's routine is never started.
  PUP_Play(PAN_Find("PAFREE"), false);
  g_Time.gameSeconds = 0.1f;
  for (int f = 0; f < 12; ++f) Frame();
  EXPECT_EQ(o->puppet, nullptr);
  EXPECT_EQ(o->renderType, OBJ_RENDER_MESH);
}

TEST_F(PuppetPlay, MismatchedOrMissingAnimationsLeaveThePose) {
  PanBuilder b;
  // The animation has 3 bones, which does not match the boned mesh; Play still accepts it, but a
  // frame leaves the pose unchanged.
  b.bones = 3;
  b.AddKey(1);
  std::vector<u8> block = b.Build();
  const i32 id = PAN_Register("PAODD", block.data(), (u32)block.size());
  ASSERT_TRUE(PUP_Play(id, false));
  const Vec3 before = o->puppet->bones[1].dir;
  Frame();
  EXPECT_EQ(o->puppet->bones[1].dir.y, before.y);
  // An unknown name gives PAN_Find 0, and Play refuses it.
  EXPECT_FALSE(PUP_Play(PAN_Find("PANONE"), false));
}

TEST_F(PuppetTest, PuppetsRefuseBonesWhoseParentComesLater) {
  MeshImageBuilder boned(true);
  // Bone 0 made a child of bone 1.
  scenefix::Put32(boned.bytes, boned.Get(444) + 100, 0x40001u);
  // With the parent order broken, OBJ_SetMesh gives the object no puppet.
  const i32 mesh = MESH_Load("BFM_LOOP", boned.Heap(), (u32)boned.bytes.size());
  SceneObject* o = Make("");
  OBJ_SetMesh(o, mesh, true);
  EXPECT_EQ(o->puppet, nullptr);
}

// The game's content sink hands level images and puppet animations read from an
// archive to the scene modules.
TEST_F(LevelImageTest, TheGamesContentSinkLoadsLevelImagesAndAnimations) {
  LevelImageBuilder lb;
  lb.Add(1, "SPOT", 1, 2, 3);
  const std::vector<u8> level = lb.Build();
  PanBuilder pb;
  pb.AddKey(1).AddKey(2);
  const std::vector<u8> walk = pb.Build();
  char pattern[] = "/tmp/zb_sink_XXXXXX";
  const std::string folder = mkdtemp(pattern);
  // The archive holds the game id entry plus one level entry and one animation entry.
  std::vector<LmoSource> sources = {LMOW_FromText(LMO_GAMEID_CID, "#GAMEID ZEMB\n"),
                                    LMOW_FromBytes("LVL_TEST", level.data(), level.size()),
                                    LMOW_FromBytes("PAN_TESTWALK", walk.data(), walk.size())};
  std::string error;
  ASSERT_TRUE(LMOW_Write((folder + "/Scene.lmo").c_str(), sources, &error)) << error;
  // Put back whatever happens: the folder, the sink and the archives.
  struct Restore {
    std::string previous, folder;
    ~Restore() {
      LVL_Reset();
      PAN_Clear();
      LMO_SetContentSink(LmoContentSink{});
      LMO_ResetCurrent();
      std::error_code ec;
      std::filesystem::remove(folder + "/Scene.lmo", ec);
      if (chdir(folder.c_str()) == 0) LMO_FindArchives("ZEMB");  // an empty folder: no archives
      EXPECT_EQ(chdir(previous.c_str()), 0);
      std::filesystem::remove_all(folder, ec);
    }
  } restore{std::filesystem::current_path().string(), folder};
  ASSERT_EQ(chdir(folder.c_str()), 0);
  // APP_InstallHooks also replaces g_AppHooks, so the hooks are saved first and put back
  // afterwards, leaving only the sink changed.
  const AppHooks hooks = g_AppHooks;
  struct SinkBack {
    LmoContentSink sink = LMO_GetContentSink();
    // SinkBack is declared after restore, so it is destroyed first and puts the previous sink back
    // before Restore clears it.
    ~SinkBack() { LMO_SetContentSink(sink); }
  } sinkBack;
  APP_InstallHooks();
  g_AppHooks = hooks;  // only the sink: no loading screen
  // The search runs in the temporary folder, which is now the working directory, so it finds
  // Scene.lmo through its game id ZEMB.
  ASSERT_TRUE(LMO_FindArchives("ZEMB"));
  // Each entry read as the current content, then handed to its type's loader (not kept:
  // only the count is read afterwards, and the block goes with the next read).
  ASSERT_NE(LMO_LoadCID("LVL_TEST", false), nullptr);
  LMO_LoadLVL();
  ASSERT_NE(LMO_LoadCID("PAN_TESTWALK", false), nullptr);
  LMO_LoadPAN();
  EXPECT_EQ(LVL_Count(), 1);
  EXPECT_NE(PAN_Find("PAN_TESTWALK"), 0);
}

}  // namespace
