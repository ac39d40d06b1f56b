// The mesh table and the checks of mesh images.
#include <cstring>

#include "core/memory.h"
#include "graphics/batch.h"
#include "graphics/graphics_fixture.h"
#include "support/scene_images.h"
#include "support/test_images.h"

namespace {

// Every test starts on the graphics fixture with TEX_ROCK loaded. Every test ends by freeing all
// MESH_ROWS rows, row 0 included. The mesh table outlives a single test, so without this the ids
// asserted below (1, 2 and 1..599) would shift with test order.
class MeshTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    // The square image's material comes from the texture name TEX_ROCK, so a texture of that name
    // must exist before any mesh loads. A 2 by 2 bitmap is enough for that.
    std::vector<u8> img = TEST_Bmp24(2, 2, 0, 0, 0);
    TEX_Load("TEX_ROCK", img.data(), (u32)img.size());
  }
  void TearDown() override {
    // Rows that were never used are freed as well. MESH_Free is called on every index from 0 to
    // MESH_ROWS - 1.
    for (i32 i = 0; i < MESH_ROWS; ++i) MESH_Free(i);
    GraphicsTest::TearDown();
  }
};

TEST_F(MeshTest, LoadRegistersAndMakesTheMaterial) {
  MeshImageBuilder b;
  i32 id = MESH_Load("BFM_SQUARE", b.Heap(), (u32)b.bytes.size());
  // Row 0 is the "none" row, so the first load of a test gets id 1.
  ASSERT_EQ(id, 1);
  EXPECT_EQ(MESH_Find("BFM_SQUARE"), 1);
  // The empty name finds nothing; 0 is both the "none" row and the not-found answer.
  EXPECT_EQ(MESH_Find(""), 0);
  // A non-zero index shows that the load itself created the mesh-type material MTL_ROCK for the
  // image's texture name.
  i32 mtl = MESH_MaterialIndex(MESH_Get(id), 0);
  ASSERT_NE(mtl, 0);
  EXPECT_STREQ(MTL_Get(mtl)->name, "MTL_ROCK");
  EXPECT_EQ(MTL_Get(mtl)->type, MTL_MESH);
  // A second load under a taken name returns 0 and leaves the first row as it was. The refused
  // image is still the caller's, so the test frees it.
  u8* second = b.Heap();
  EXPECT_EQ(MESH_Load("BFM_SQUARE", second, (u32)b.bytes.size()), 0);  // the first stays
  MEM_Free(second, "test");
}

TEST_F(MeshTest, WrongVersionIsRefusedAndKeepsTheName) {
  MeshImageBuilder b;
  // Byte 3 is the one field this test spoils; the rest is the builder's good square.
  b.bytes[3] = 7;
  u8* p = b.Heap();
  EXPECT_EQ(MESH_Load("BFM_OLD", p, (u32)b.bytes.size()), 0);
  // The name is looked up after the refusal, and whatever row it gives must hold no image.
  i32 id = MESH_Find("BFM_OLD");
  EXPECT_EQ(MESH_Get(id)->image, nullptr);
  MEM_Free(p, "test");
}

TEST_F(MeshTest, HostileImagesAreRefused) {
  const struct {
    const char* what;
    u32 at, value;
  } cases[] = {
      {"vertex array past the end", 40, 0xFFFFFFF0u}, {"negative vertex count", 44, 0x80000000u},
      {"index array past the end", 48, 1000},         {"index count too big", 52, 100},
      {"subset array past the end", 56, 999},         {"subset count too big", 60, 2},
      {"material slot out of range", 0, 10},          {"subset beyond the indices", 16, 3},
      {"subset vertex span too big", 12, 5},          {"index count not 3 per triangle", 20, 5},
      {"bones without bone records", 432, 1},         {"sub-record A past the end", 424, 100000},
      {"table C past the end", 456, 10},               {"bone records past the end", 444, 0x7FFFFFFF},
  };
  for (const auto& c : cases) {
    MeshImageBuilder b;
    // Offsets under 24 are relative to the subset record, whose position the image stores at byte
    // 56. For example, "material slot out of range" writes 10 into the subset's first field.
    u32 at = c.at < 24 ? b.Get(56) + c.at : c.at;  // small offsets are inside the subset
    // Only the table C case changes a second field: byte 460 gets MESH_HEADER_SIZE before 456 gets
    // its value.
    if (c.at == 456) b.Set(460, MESH_HEADER_SIZE);
    b.Set(at, c.value);
    // Each case spoils one fresh builder, so a refusal can come only from that one change.
    EXPECT_FALSE(MESH_CheckImage(b.bytes.data(), (u32)b.bytes.size(), nullptr)) << c.what;
  }
  MeshImageBuilder ok;
  EXPECT_TRUE(MESH_CheckImage(ok.bytes.data(), (u32)ok.bytes.size(), nullptr));
  // Good bytes one short of the header size are still refused.
  EXPECT_FALSE(MESH_CheckImage(ok.bytes.data(), MESH_HEADER_SIZE - 1, nullptr));
  MeshImageBuilder badIndex;
  u16 big = 9;
  // The render test shows the square has 4 vertices of 36 bytes. Writing 9 into the second u16 of
  // the index array (found through byte 48) therefore points past every vertex.
  std::memcpy(&badIndex.bytes[badIndex.Get(48) + 2], &big, 2);
  EXPECT_FALSE(MESH_CheckImage(badIndex.bytes.data(), (u32)badIndex.bytes.size(), nullptr));
  MeshImageBuilder badName;
  // Names sit in 32-byte slots from byte 64. Filling the first slot with 'A' leaves it with no
  // terminating zero.
  std::memset(&badName.bytes[64], 'A', 32);
  EXPECT_FALSE(MESH_CheckImage(badName.bytes.data(), (u32)badName.bytes.size(), nullptr));
}

TEST_F(MeshTest, TheSixHundredthMeshRunsOutOfIds) {
  MeshImageBuilder b;
  std::vector<u8*> blocks;
  char name[32];
  // Each load gets a fresh heap copy under a new name, so none is refused as a duplicate. Load i
  // must get id i.
  for (i32 i = 1; i <= 599; ++i) {
    std::snprintf(name, sizeof name, "BFM_%d", i);
    ASSERT_EQ(MESH_Load(name, b.Heap(), (u32)b.bytes.size()), i);
  }
  // A full table refuses both a load and a copy ("Ran out of MeshIDs"); row 0, the
  // "none" row, takes neither, and the refused image stays the caller's.
  u8* extra = b.Heap();
  EXPECT_EQ(MESH_Load("BFM_600", extra, (u32)b.bytes.size()), 0);
  EXPECT_EQ(MESH_Find("BFM_600"), 0);
  // A copy needs a row just as a load does, so it fails the same way.
  EXPECT_EQ(MESH_Copy(1, "BFM_COPY"), 0);
  const MeshRecord* none = MESH_Get(0);
  EXPECT_EQ(none->name[0], 0);
  EXPECT_EQ(none->image, nullptr);
  EXPECT_EQ(none->state, 0);
  // The count includes row 0: 1 + 599 = 600 rows.
  EXPECT_EQ(MESH_Count(), 600);
  MEM_Free(extra, "test");
}

// Registration writes the material indices over bytes 384..423. A subset record laid
// across them would change under the load (a high byte set turns two triangles into
// 16,777,218), so the check refuses it; what a load keeps always passes the check.
TEST_F(MeshTest, WhatALoadKeepsStillPassesTheCheck) {
  const struct {
    const char* what;
    u32 subsetAt;
    i32 namedA, namedB;  // the slots whose indices land on the counts' high bytes
  } cases[] = {
      {"subset at 385", 385, 2, 6},
      {"subset at 381", 381, 1, 5},
      {"subset after the header", 0, 0, 0},
  };
  for (const auto& c : cases) {
    MeshImageBuilder b;
    if (c.subsetAt) {
      // Six i32 fields, of which the 2 in the second field is the primitive count checked at the
      // end. At 385 that field spans bytes 389..392. Its high byte 392 is 384 + 4 * 2, which is
      // slot 2's index. The sixth field ends at 408 = 384 + 4 * 6.
      const i32 sub[6] = {0, 2, 0, 4, 0, 6};
      std::memcpy(&b.bytes[c.subsetAt], sub, 24);
      b.Set(56, c.subsetAt);
      // Giving the two slots a texture name makes registration write a non-zero index there, right
      // over the counts' high bytes.
      std::strcpy(reinterpret_cast<char*>(&b.bytes[64 + c.namedA * 32]), "TEX_ROCK");
      std::strcpy(reinterpret_cast<char*>(&b.bytes[64 + c.namedB * 32]), "TEX_ROCK");
    }
    u8* image = b.Heap();
    char name[32];
    std::snprintf(name, sizeof name, "BFM_%u", c.subsetAt);
    i32 id = MESH_Load(name, image, (u32)b.bytes.size());
    // Only the shifted subsets may be refused. A refused image stays with the caller and is freed
    // here.
    if (!id) {
      EXPECT_NE(c.subsetAt, 0u) << c.what;  // an ordinary image is not refused
      MEM_Free(image, "test");
      continue;
    }
    const MeshRecord* m = MESH_Get(id);
    // The check runs on the image the row keeps, after registration has written into it.
    EXPECT_TRUE(MESH_CheckImage(m->image, m->size, nullptr)) << c.what;
    MeshSubsetInfo info;
    // Reading the subset through the stored layout shows the count is still 2, not a number raised
    // by an index byte.
    std::memcpy(&info, m->image + m->layout.subsetOffset, sizeof info);
    EXPECT_EQ(info.primitiveCount, 2) << c.what;
  }
}

TEST_F(MeshTest, CopiesAndFrees) {
  MeshImageBuilder b;
  i32 src = MESH_Load("BFM_SQUARE", b.Heap(), (u32)b.bytes.size());
  // A null name still makes a copy; it takes the next row, 2.
  i32 copy = MESH_Copy(src, nullptr);
  ASSERT_EQ(copy, 2);
  // A copy's row shows state 2; MESH_FreeCopy sets it back to 0.
  EXPECT_EQ(MESH_Get(copy)->state, 2);
  // The copy has its own image, separate from the source's.
  EXPECT_NE(MESH_Get(copy)->image, MESH_Get(src)->image);
  // An unnamed copy does not take over the name, so lookup still finds the loaded row.
  EXPECT_EQ(MESH_Find("BFM_SQUARE"), src);
  i32 named = MESH_Copy(src, "BFM_OTHER");
  EXPECT_EQ(MESH_Find("BFM_OTHER"), named);
  MESH_FreeCopy(src);  // a loaded mesh is not freed this way
  EXPECT_NE(MESH_Get(src)->image, nullptr);
  MESH_FreeCopy(copy);
  EXPECT_EQ(MESH_Get(copy)->state, 0);
  // Releasing all copies also frees the named one, so its name is no longer found.
  MESH_ReleaseAllCopies();
  EXPECT_EQ(MESH_Find("BFM_OTHER"), 0);
}

TEST_F(MeshTest, RenderMakesBuffersOnceAndAgainAfterRelease) {
  MeshImageBuilder b;
  i32 id = MESH_Load("BFM_SQUARE", b.Heap(), (u32)b.bytes.size());
  Transform t = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, 0, {}};
  // The second render reuses the buffers the first one made, so each Create call is counted once.
  MESH_RenderWith(id, &t);
  MESH_RenderWith(id, &t);
  EXPECT_EQ(dev.Count("CreateVertexBuffer"), 1u);
  EXPECT_EQ(dev.Count("CreateIndexBuffer"), 1u);
  RecordingBuffer* vb = static_cast<RecordingBuffer*>(MESH_Get(id)->vertexBuffer);
  // The vertex buffer holds the bytes right after the header: 4 vertices of 36 bytes.
  EXPECT_EQ(std::memcmp(vb->bytes.data(), &b.bytes[MESH_HEADER_SIZE], 4 * 36), 0);
  MTL_RenderAll(false);
  // Drawing happens in MTL_RenderAll, not in MESH_RenderWith. The two draws match the two renders
  // above.
  EXPECT_EQ(dev.Count("DrawIndexedPrimitive"), 2u);
  // Releasing drops both buffers, and the next render has to create them again.
  MESH_ReleaseBuffers();
  EXPECT_EQ(dev.buffersReleased, 2);
  MESH_RenderWith(id, &t);
  EXPECT_EQ(dev.Count("CreateVertexBuffer"), 2u);
}

TEST_F(MeshTest, FailedIndexBufferReleasesItsVertexBuffer) {
  MeshImageBuilder b;
  i32 id = MESH_Load("BFM_SQUARE", b.Heap(), (u32)b.bytes.size());
  // Only the index buffer fails, after the vertex buffer was already made.
  dev.indexBufferResult = E_OUTOFMEMORY;
  Transform t = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, 0, {}};
  MESH_RenderWith(id, &t);
  // The vertex buffer made just before is released and its pointer cleared, so the mesh never
  // draws with half a pair.
  EXPECT_EQ(dev.buffersReleased, 1);
  EXPECT_EQ(MESH_Get(id)->vertexBuffer, nullptr);
  MTL_RenderAll(false);
  EXPECT_EQ(dev.Count("DrawIndexedPrimitive"), 0u);
}

TEST_F(MeshTest, NearestFaceWalksEachSubsetsOwnIndices) {
  // Two subsets: the second starts at index 3, so a walk up to its index count from
  // its start would read past its own triangles.
  MeshImageBuilder b;
  // The second subset starts at index 3, after the first subset's three indices.
  const i32 subs[2][6] = {{0, 1, 0, 3, 0, 3}, {0, 1, 1, 3, 3, 3}};
  // The image grows by one 24-byte subset record to make room for the second subset.
  std::vector<u8> more(24, 0);
  b.bytes.insert(b.bytes.end(), more.begin(), more.end());
  std::memcpy(&b.bytes[b.Get(56)], subs, 48);
  // Byte 60 holds the subset count, raised from 1 to 2.
  b.Set(60, 2);
  i32 id = MESH_Load("BFM_TWO", b.Heap(), (u32)b.bytes.size());
  ASSERT_NE(id, 0);
  // The mesh sits at x = 10, so local vertex 3 at (1, 1) lands at world (11, 1), as checked below.
  Transform t = {{10, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, 0, {}};
  i32 face[3];
  // The point (10.9, 1.1) is near the second triangle only. It is found only if that subset's
  // indices are read from its own start.
  ASSERT_TRUE(MESH_NearestFaceOf(id, &t, {10.9f, 1.1f, 0}, face));
  EXPECT_EQ(face[0], 2);  // the second triangle starts at vertex 2
  EXPECT_EQ(face[2], 3);
  Vec3 w;
  MESH_VertexWorldOf(&w, id, &t, 3);
  EXPECT_EQ(w.x, 11.0f);
  EXPECT_EQ(w.y, 1.0f);
  // The inverse frame undoes the frame.
  Matrix4 f, inv, prod;
  MESH_FaceFrameOf(&f, id, &t, face, false);
  MESH_FaceFrameOf(&inv, id, &t, face, true);
  // inverse × frame must come out as the identity to within 1e-5 in every cell.
  MATRIX_Multiply(&inv, &prod, &f);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(prod.m[r][c], r == c ? 1.0f : 0.0f, 1e-5) << r << c;
}

}  // namespace
