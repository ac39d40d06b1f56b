// Material text, the material table and its render order.
#include <string>

#include "graphics/batch.h"
#include "graphics/graphics_fixture.h"
#include "support/test_images.h"

namespace {

using MaterialTest = GraphicsTest;

// ListNames walks the material list from MTL_First through the next links, which gives the render
// order the tests compare. On the GraphicsTest fixture, the tests check how the #MRM word picks
// the material class and how order names map to numbers. They also cover where new materials are
// placed in the list, which fields keywords set after MTL_ParseAll, and how MTL_AutoMaterial finds
// or makes materials. The last two cover the table's size limit and the device states MTL_Apply
// sets and MTL_RenderAll puts back.
std::vector<std::string> ListNames() {
  std::vector<std::string> names;
  for (Material* m = MTL_First(); m; m = m->next) names.push_back(m->name);
  return names;
}

TEST_F(MaterialTest, MrmWordChoosesTheClass) {
  const struct {
    const char* text;
    i32 type;  // 0: no material
  } cases[] = {
      {"#MRM FANCY", MTL_SHADERMESH},     {"#MRM F", MTL_SHADERMESH},
      {"#MRM QUAD_BC", MTL_COLOURBATCH},  {"#MRM QUAD_BN", MTL_NORMALBATCH},
      {"#MRM QUAD_BR", MTL_SCREENBATCH},  {"#MRM QUAD_BX", 0},
      {"#MRM QUAD", 0},                   {"#MRM MESH", MTL_MESH},
      {"#mrm mesh", MTL_MESH},            {"#ORDER UI1", 0},
  };
  // Lowercase "#mrm mesh" is accepted, but QUAD_BX, a bare QUAD and text without #MRM give no
  // material.
  for (const auto& c : cases) {
    i32 index = MTL_Load("MTL_X", c.text);
    if (!c.type) {
      EXPECT_EQ(index, 0) << c.text;
      continue;
    }
    ASSERT_NE(index, 0) << c.text;
    EXPECT_EQ(MTL_Get(index)->type, c.type) << c.text;
    // The whole input text is kept on the material.
    EXPECT_EQ(MTL_Get(index)->text, c.text);
  }
}

TEST_F(MaterialTest, OrderNamesAreExact) {
  EXPECT_EQ(MTL_OrderFromName("DECAL"), 65);
  EXPECT_EQ(MTL_OrderFromName("UI1"), 65);
  EXPECT_EQ(MTL_OrderFromName("BALLS"), 55);
  EXPECT_EQ(MTL_OrderFromName("SCREEN"), 90);
  // Order names match case-sensitively, so "decal" gets 50 rather than 65.
  EXPECT_EQ(MTL_OrderFromName("decal"), 50);
  i32 i = MTL_Load("MTL_O", "#MRM QUAD_BR #ORDER ALPHA");
  // #ORDER ALPHA sets 80 on a QUAD_BR material.
  EXPECT_EQ(MTL_Get(i)->order, 80);
}

TEST_F(MaterialTest, EqualOrderLoadsStandInReverseAndLaterOnesAfter) {
  MTL_Load("MTL_A", "#MRM MESH");
  MTL_Load("MTL_B", "#MRM MESH");
  MTL_Load("MTL_C", "#MRM MESH");
  MTL_Load("MTL_UI", "#MRM QUAD_BR #ORDER UI2");
  MTL_Load("MTL_BG", "#MRM QUAD_BR #ORDER BG0");
  // BG0 comes first and UI2 last; the three mesh materials of equal order stand in reverse load
  // order.
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"MTL_BG", "MTL_C", "MTL_B", "MTL_A", "MTL_UI"}));
  // Once the definitions have textures, a new material of equal order goes after them.
  std::vector<u8> img = TEST_Bmp24(2, 2, 0, 0, 0);
  TEX_Load("TEX_ROCK", img.data(), (u32)img.size());
  // Every material is given a nonzero texture, so the rule for materials with textures applies.
  for (Material* m = MTL_First(); m; m = m->next) m->texture = 7;
  MTL_AutoMaterial("TEX_ROCK", MTL_MESH, nullptr, nullptr);
  // MTL_ROCK goes after MTL_A, the last of its equal order, and before MTL_UI.
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"MTL_BG", "MTL_C", "MTL_B", "MTL_A", "MTL_ROCK", "MTL_UI"}));
}

TEST_F(MaterialTest, CommonKeywordsAreParsed) {
  std::vector<u8> img = TEST_Bmp24(2, 2, 0, 0, 0);
  i32 slot = TEX_Load("TEX_GLOW", img.data(), (u32)img.size());
  const char* text = "#MRM QUAD_BC #TEX0 TEX_GLOW #BLEND BLEND_ADD #ZBIAS 2 #CLAMP 3 #UNLIT #NOCULL";
  i32 i = MTL_Load("MTL_GLOW", text);
  const char* text2 = "#MRM MESH #TEX0 TEX_MISSING #FXCOLOR 10 20 30 #FXMTL MTL_GLOW";
  i32 j = MTL_Load("MTL_ROCK", text2);
  MTL_ParseAll();
  Material* m = MTL_Get(i);
  EXPECT_EQ(m->texture, slot);
  // BLEND_ADD is stored as 2; NOFOG is absent and stays 0.
  EXPECT_EQ(m->blend, 2);
  EXPECT_EQ(m->zbias, 2);
  EXPECT_EQ(m->clamp, 3);
  EXPECT_EQ(m->unlit, 1);
  EXPECT_EQ(m->nofog, 0);
  EXPECT_EQ(m->nocull, 1);
  MeshMaterial* r = static_cast<MeshMaterial*>(MTL_Get(j));
  // An unknown texture name leaves the texture at 0.
  EXPECT_EQ(r->texture, 0);
  EXPECT_EQ(r->fxMaterial, i);
  // #FXCOLOR 10 20 30 is stored blue first, so colour[0] is 30 and colour[2] is 10, and alpha
  // defaults to 255.
  EXPECT_EQ(r->colour[0], 30);  // blue, green, red, alpha
  EXPECT_EQ(r->colour[2], 10);
  EXPECT_EQ(r->colour[3], 255);
}

TEST_F(MaterialTest, AutoMaterialFindsOrMakes) {
  std::vector<u8> tga = TEST_Tga32(2, 2, 0, 0, 0, 0), bmp = TEST_Bmp24(2, 2, 0, 0, 0);
  TEX_Load("TEX_FX_GLARE", tga.data(), (u32)tga.size());
  TEX_Load("TEX_STONE", bmp.data(), (u32)bmp.size());
  i32 defined = MTL_Load("MTL_FX_GLARE", "#MRM QUAD_BR #ORDER SCREEN");
  // A defined MTL_ material is found from the TEX_ name and returned as it is, so its type stays
  // SCREENBATCH despite the NORMALBATCH request.
  EXPECT_EQ(MTL_AutoMaterial("TEX_FX_GLARE", MTL_NORMALBATCH, nullptr, nullptr), defined);
  EXPECT_EQ(MTL_Get(defined)->type, MTL_SCREENBATCH);
  // A type of -1 with no defined material gives no material.
  EXPECT_EQ(MTL_AutoMaterial("TEX_STONE", -1, nullptr, nullptr), 0);
  i32 stone = MTL_AutoMaterial("TEX_STONE", MTL_MESH, nullptr, nullptr);
  EXPECT_STREQ(MTL_Get(stone)->name, "MTL_STONE");
  EXPECT_EQ(MTL_Get(stone)->order, 50);
  EXPECT_EQ(MTL_Get(stone)->blend, 0);
  EXPECT_EQ(MTL_Get(stone)->texture, TEX_Find("TEX_STONE"));
  TEX_Load("TEX_LEAF", tga.data(), (u32)tga.size());
  // The suffix is added after the name, giving MTL_LEAF_2; here NORMALBATCH yields order 80 and
  // blend -1.
  i32 leaf = MTL_AutoMaterial("TEX_LEAF", MTL_NORMALBATCH, "_2", nullptr);
  EXPECT_STREQ(MTL_Get(leaf)->name, "MTL_LEAF_2");
  EXPECT_EQ(MTL_Get(leaf)->order, 80);
  EXPECT_EQ(MTL_Get(leaf)->blend, -1);
  EXPECT_EQ(MTL_Find(""), 0);
  EXPECT_EQ(MTL_Find("MTL_LEAF_2"), leaf);
}

TEST_F(MaterialTest, TableHoldsAtMost255) {
  char name[32];
  // Ids run from 1 to MTL_MAX - 1 in sequence, and 0 means failure.
  for (i32 i = 1; i < MTL_MAX; ++i) {
    std::snprintf(name, sizeof name, "MTL_%d", i);
    ASSERT_EQ(MTL_Create(name, MTL_MESH, 50), i);
  }
  EXPECT_EQ(MTL_Create("MTL_FULL", MTL_MESH, 50), 0);
  EXPECT_EQ(MTL_Load("MTL_FULL", "#MRM MESH"), 0);
  EXPECT_EQ(MTL_Create("MTL_BADTYPE", 6, 50), 0);
}

TEST_F(MaterialTest, ApplySetsTheMaterialsStates) {
  i32 i = MTL_Load("MTL_S", "#MRM QUAD_BR #BLEND BLEND_ADD #CLAMP 1 #NOCULL #ZBIAS 3");
  MTL_ParseAll();
  MTL_Apply(MTL_Get(i), 0);
  // BLEND_ADD sets the destination blend to ONE, #CLAMP 1 clamps stage 0, and #NOCULL turns
  // culling off.
  EXPECT_EQ(dev.renderStates[D3DRS_DESTBLEND], (u32)D3DBLEND_ONE);
  EXPECT_EQ(dev.renderStates[D3DRS_ZBIAS], 3u);
  EXPECT_EQ(dev.renderStates[D3DRS_CULLMODE], (u32)D3DCULL_NONE);
  EXPECT_EQ(dev.stageStates[0][D3DTSS_ADDRESSU], (u32)D3DTADDRESS_CLAMP);
  EXPECT_EQ(dev.Count("SetRenderState") && dev.renderStates[D3DRS_LIGHTING] == 1, true);  // untouched
  MTL_AllowLighting(true);
  MTL_Apply(MTL_Get(i), 0);
  EXPECT_EQ(dev.renderStates[D3DRS_LIGHTING], 1u);
  MTL_AllowLighting(false);
  // Turning lighting off writes the state at once, without another Apply.
  EXPECT_EQ(dev.renderStates[D3DRS_LIGHTING], 0u);
  // After drawing, MTL_RenderAll restores CCW culling, zero bias and wrap addressing.
  MTL_RenderAll(false);
  EXPECT_EQ(dev.renderStates[D3DRS_CULLMODE], (u32)D3DCULL_CCW);
  EXPECT_EQ(dev.renderStates[D3DRS_ZBIAS], 0u);
  EXPECT_EQ(dev.stageStates[0][D3DTSS_ADDRESSU], (u32)D3DTADDRESS_WRAP);
}

}  // namespace
