// Material classes: batches chunked into draw calls and mesh queues.
#include <cstring>

#include "core/memory.h"
#include "graphics/batch.h"
#include "graphics/graphics_fixture.h"

namespace {

class BatchTest : public GraphicsTest {
 protected:
  // Builds a vertex of any layout with every byte zeroed and only x set, so DrawnX can tell
  // vertices apart by x alone.
  template <class V>
  static V Vert(f32 x) {
    V v;
    std::memset(&v, 0, sizeof v);
    v.x = x;
    return v;
  }
  // The x of every vertex drawn by the DrawPrimitiveUP calls, per call.
  template <class V>
  std::vector<std::vector<f32>> DrawnX() const {
    std::vector<std::vector<f32>> out;
    for (const RecordedCall& c : Calls("DrawPrimitiveUP")) {
      std::vector<f32> xs;
      // Walks each call's recorded bytes one vertex at a time; a trailing run shorter than
      // sizeof(V) is skipped by the loop condition.
      for (size_t at = 0; at + sizeof(V) <= c.data.size(); at += sizeof(V)) {
        V v;
        // Copying instead of casting makes no assumption that the recorded bytes are aligned for
        // V.
        std::memcpy(&v, &c.data[at], sizeof v);
        xs.push_back(v.x);
      }
      out.push_back(xs);
    }
    return out;
  }
};

TEST_F(BatchTest, SevenColourQuadsTakeTwoCallsInOrder) {
  Material* m = MTL_Get(MTL_Create("MTL_C", MTL_COLOURBATCH, 50));
  for (int q = 0; q < 7; ++q) {
    ColourVertex v[4] = {Vert<ColourVertex>(q * 10 + 0.f), Vert<ColourVertex>(q * 10 + 1.f),
                         Vert<ColourVertex>(q * 10 + 2.f), Vert<ColourVertex>(q * 10 + 3.f)};
    m->AddQuadArray(v);
  }
  MTL_RenderAll(false);
  std::vector<RecordedCall> draws = Calls("DrawPrimitiveUP");
  // Seven quads make 14 triangles. The first call carries 12 of them (six quads, 36 vertices) and
  // the second carries the last quad's 2.
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].b, 12u);
  EXPECT_EQ(draws[1].b, 2u);
  EXPECT_EQ(draws[0].c, 24u);
  EXPECT_EQ(draws[0].d, FVF_COLOUR);
  std::vector<std::vector<f32>> xs = DrawnX<ColourVertex>();
  // Each quad's four corners expand to the triangles 0,1,2 and 2,1,3. The second call starts at
  // quad 6, whose corners are 60 to 63.
  EXPECT_EQ(std::vector<f32>(xs[0].begin(), xs[0].begin() + 6), (std::vector<f32>{0, 1, 2, 2, 1, 3}));
  EXPECT_EQ(xs[1], (std::vector<f32>{60, 61, 62, 62, 61, 63}));
}

TEST_F(BatchTest, NormalChunkNeverFillsItsLastVertex) {
  Material* m = MTL_Get(MTL_Create("MTL_N", MTL_NORMALBATCH, 50));
  WorldVertex v[4] = {Vert<WorldVertex>(0), Vert<WorldVertex>(1), Vert<WorldVertex>(2), Vert<WorldVertex>(3)};
  for (int t = 0; t < 5; ++t) m->AddTriArray(v);
  m->AddQuad(&v[0], &v[1], &v[2], &v[3]);  // 21 vertices, one chunk
  m->Render();
  ASSERT_EQ(Calls("DrawPrimitiveUP").size(), 1u);
  // Five triangles plus one quad are 21 vertices, drawn as 7 triangles in a single call.
  EXPECT_EQ(Calls("DrawPrimitiveUP")[0].b, 7u);
  for (int t = 0; t < 5; ++t) m->AddTriArray(v);
  m->AddQuadArray(v);
  m->AddQuadArray(v);  // 27 would fill the chunk: a second one opens
  // Clearing the log first means both calls checked come from this render alone.
  dev.ClearLog();
  m->Render();
  ASSERT_EQ(Calls("DrawPrimitiveUP").size(), 2u);
  // The quad that would bring the chunk to 27 vertices goes into a new chunk, so the second call
  // draws only that quad's 2 triangles.
  EXPECT_EQ(Calls("DrawPrimitiveUP")[1].b, 2u);
}

TEST_F(BatchTest, EmptyOrDiscardedBatchMakesNoCall) {
  Material* m = MTL_Get(MTL_Create("MTL_R", MTL_SCREENBATCH, 50));
  MTL_RenderAll(false);
  EXPECT_EQ(dev.Count("DrawPrimitiveUP"), 0u);
  ScreenVertex v[3] = {Vert<ScreenVertex>(0), Vert<ScreenVertex>(1), Vert<ScreenVertex>(2)};
  m->AddTri(&v[0], &v[1], &v[2]);
  m->Discard();
  m->Render();
  m->AddTriArray(v);
  // Neither the discarded triangle nor the one added before this pass is drawn by any later
  // render. No call sets a vertex shader either.
  MTL_RenderAll(true);
  m->Render();
  EXPECT_EQ(dev.Count("DrawPrimitiveUP"), 0u);
  EXPECT_EQ(dev.Count("SetVertexShader"), 0u);
}

TEST_F(BatchTest, GeometryAddedAfterThePassIsDroppedAtTheNextFrameStart) {
  Material* m = MTL_Get(MTL_Create("MTL_S", MTL_SCREENBATCH, 50));
  ScreenVertex v[3] = {Vert<ScreenVertex>(1), Vert<ScreenVertex>(2), Vert<ScreenVertex>(3)};
  MTL_RenderAll(false);  // this frame's material pass
  m->AddTriArray(v);     // an overlay adds to the batch afterwards
  m->AddTriArray(v);
  // The next frame: the scratch is rewound and taken by something else.
  MEM_F_Reset();
  // The rewound scratch is overwritten, so vertices kept from before the reset no longer hold x
  // values 1, 2 and 3.
  for (int i = 0; i < 8; ++i) std::memset(MEM_F_Alloc(1000), 0xEE, 1000);
  ScreenVertex w[3] = {Vert<ScreenVertex>(7), Vert<ScreenVertex>(8), Vert<ScreenVertex>(9)};
  m->AddTriArray(w);
  dev.ClearLog();
  MTL_RenderAll(false);
  // Only the triangle added after the reset is drawn; the two added after the earlier pass are
  // gone.
  EXPECT_EQ(DrawnX<ScreenVertex>(), (std::vector<std::vector<f32>>{{7, 8, 9}}));
  // Nothing added in this frame: nothing drawn in the next.
  m->AddTriArray(v);
  // The reset comes with no render in between, so the triangle just added is dropped like the
  // earlier ones.
  MEM_F_Reset();
  dev.ClearLog();
  MTL_RenderAll(false);
  EXPECT_EQ(dev.Count("DrawPrimitiveUP"), 0u);
}

TEST_F(BatchTest, ChunkOwnerGivesTheWorldMatrix) {
  BatchMaterial* m = static_cast<BatchMaterial*>(MTL_Get(MTL_Create("MTL_N", MTL_NORMALBATCH, 50)));
  WorldVertex v[3] = {Vert<WorldVertex>(5), Vert<WorldVertex>(6), Vert<WorldVertex>(7)};
  m->AddTriArray(v);
  VertexChunk* c = m->NewChunk();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % 16, 0u);  // frame scratch for structures is aligned
  Transform t = {{1, 2, 3}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, 0, {}};
  c->owner = &t;
  std::memcpy(c->vertices, v, sizeof v);
  c->used = 3;
  m->AddChunk(c);  // drawn first
  MTL_RenderAll(false);
  std::vector<RecordedCall> world = Calls("SetTransform");
  // One SetTransform per chunk is expected: the added chunk's first, then the batch's own.
  ASSERT_EQ(world.size(), 2u);
  f32 m0[16], m1[16];
  std::memcpy(m0, world[0].data.data(), 64);
  std::memcpy(m1, world[1].data.data(), 64);
  // The owned chunk's matrix carries the owner's first triple (1, 2, 3) at elements 12 and 14. The
  // batch's own chunk has no translation and 1 at element 0.
  EXPECT_EQ(m0[12], 1.0f);
  EXPECT_EQ(m0[14], 3.0f);
  EXPECT_EQ(m1[12], 0.0f);
  EXPECT_EQ(m1[0], 1.0f);
}

TEST_F(BatchTest, SubsetsQueuedAreDrawnInReverse) {
  Material* m = MTL_Get(MTL_Create("MTL_M", MTL_MESH, 50));
  MeshRecord mesh = {};
  RecordingBuffer vb, ib;
  mesh.vertexBuffer = &vb;
  mesh.indexBuffer = &ib;
  // In each entry the second number is checked as the primitive count, the third as the min index
  // and the fifth as the start index. The last entry gives 3, 7 and 9.
  MeshSubsetInfo subsets[3] = {{0, 1, 0, 3, 0, 3}, {0, 2, 3, 4, 3, 6}, {0, 3, 7, 5, 9, 9}};
  Matrix4 w = g_IdentityMatrix;
  for (auto& s : subsets) m->AddMesh(reinterpret_cast<MeshSubset*>(&s), &mesh, &w, nullptr);
  MTL_RenderAll(false);
  std::vector<RecordedCall> draws = Calls("DrawIndexedPrimitive");
  // The three subsets come back last-queued first, one indexed draw each.
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(draws[0].e, 3u);  // primitive counts C, B, A
  EXPECT_EQ(draws[1].e, 2u);
  EXPECT_EQ(draws[2].e, 1u);
  EXPECT_EQ(draws[0].b, 7u);  // min index
  EXPECT_EQ(draws[0].d, 9u);  // start index
  EXPECT_EQ(dev.vertexShader, FVF_WORLD);
}

TEST_F(BatchTest, ShaderMaterialWithoutShaderDrawsNothing) {
  Material* m = MTL_Get(MTL_Load("MTL_F", "#MRM FX #FXTYPE ALPHA"));
  m->ParseText();
  // Parsing the material text with "#FXTYPE ALPHA" gives mode 2.
  EXPECT_EQ(static_cast<ShaderMeshMaterial*>(m)->mode, 2);
  MeshRecord mesh = {};
  MeshSubsetInfo s = {0, 1, 0, 3, 0, 3};
  m->AddMesh(reinterpret_cast<MeshSubset*>(&s), &mesh, &g_IdentityMatrix, nullptr);
  MTL_RenderAll(false);
  EXPECT_EQ(dev.Count("DrawIndexedPrimitive"), 0u);
  // After the pass the queue is empty, so the subset queued without a shader is not kept for a
  // later frame.
  EXPECT_EQ(static_cast<ShaderMeshMaterial*>(m)->queue, nullptr);
}

}  // namespace
