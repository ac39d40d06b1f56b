// The material table, the render order, the material text and the material pass.
#include "graphics/material.h"

#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/token.h"
#include "graphics/batch.h"
#include "graphics/render.h"
#include "graphics/texture.h"
#include "platform/d3d/d3d8.h"

namespace {

// Index 0 is never used, so 0 means no material; s_count is the next free index. The list from
// s_head owns the materials.
Material* s_table[MTL_MAX];
i32 s_count = 1;
// Every inserted material, in ascending order; both parsing and rendering walk it.
Material* s_head = nullptr;
// The per-material lighting and fog states are set only while these are on.
u8 s_allowLighting = 0;
u8 s_allowFog = 0;

struct OrderRow {
  const char* name;
  i32 order;
};
// Lower orders draw first. Several names share one value, e.g. DECAL and UI1 at 65, PLAYER and
// BALLS at 55.
const OrderRow kOrders[] = {
    {"BG0", 20},    {"BG1", 21},    {"BG2", 22},   {"OPAQUE", 50}, {"SMOKE", 54},
    {"PLAYER", 55}, {"LINE1", 56},  {"LINE2", 57}, {"CHANNEL", 59}, {"ORBS", 60},
    {"FACE", 61},   {"PU", 62},     {"FX", 63},    {"FX2", 64},    {"DECAL", 65},
    {"UI1", 65},    {"UI2", 66},    {"UI3", 67},   {"ALPHA", 80},  {"SCREEN", 90},
    {"BALLS", 55},
};

// The class that a #MRM word names, 0 for none.
i32 ClassFromWord(const char* w) {
  // Any word but F or Q means a mesh. Q words are told apart by their seventh character, and a
  // shorter Q word gives 0.
  if (w[0] == 'F') return MTL_SHADERMESH;
  if (w[0] != 'Q') return MTL_MESH;
  if (std::strlen(w) < 7) return 0;
  switch (w[6]) {
    case 'C': return MTL_COLOURBATCH;
    case 'N': return MTL_NORMALBATCH;
    case 'R': return MTL_SCREENBATCH;
    default: return 0;
  }
}

}  // namespace

void MTL_ResetTable() {
  // Forgets entries without freeing them; MTL_FreeAll deletes first and then calls this.
  s_count = 1;
  s_table[0] = nullptr;
  s_head = nullptr;
}

void MTL_FreeAll() {
  for (Material* m = s_head; m;) {
    Material* next = m->next;
    delete m;
    m = next;
  }
  for (i32 i = 0; i < MTL_MAX; ++i) s_table[i] = nullptr;
  MTL_ResetTable();
}

i32 MTL_OrderFromName(const char* name) {
  if (name)
    for (const OrderRow& r : kOrders)
      if (std::strcmp(r.name, name) == 0) return r.order;
  // A null or unknown name is logged and falls back to 50, the OPAQUE order.
  LOG_Fatal("Material Order Not Found : %s", name ? name : "");
  return 50;
}

i32 MTL_Load(const char* cid, const char* text) {
  if (s_count >= MTL_MAX || !text) return 0;
  i32 order = 50;
  char word[TOK_WORD_SIZE];
  // ORDER is optional and MRM is required; a full table, a missing MRM or an unknown class gives
  // 0.
  if (TOK_FindKeyword(text, "ORDER") && TOK_Word(word)) order = MTL_OrderFromName(word);
  if (!TOK_FindKeyword(text, "MRM") || !TOK_Word(word)) return 0;
  word[31] = 0;  // the class word is read to at most 31 characters
  i32 type = ClassFromWord(word);
  if (!type) return 0;
  i32 index = MTL_Create(cid, type, order);
  // Only the pointer is kept; MTL_ParseAll reads it later.
  if (index) s_table[index]->text = text;
  return index;
}

i32 MTL_Create(const char* name, i32 type, i32 order) {
  if (s_count >= MTL_MAX) return 0;
  Material* m = BATCH_NewMaterial(type);
  if (!m) return 0;
  std::snprintf(m->name, sizeof m->name, "%s", name ? name : "");
  m->type = type;
  m->texture = 0, m->blend = 0, m->zbias = 0, m->clamp = 0;
  m->unlit = m->nofog = m->nocull = 0;
  m->next = nullptr;
  m->Setup();
  m->text = nullptr;
  m->order = order;
  i32 index = MTL_Insert(m);
  // A material that cannot be inserted is deleted, so 0 never leaks one.
  if (!index) delete m;
  return index;
}

i32 MTL_Insert(Material* m) {
  if (s_count >= MTL_MAX || !m) return 0;
  s_table[s_count++] = m;
  Material** link = &s_head;
  while (*link) {
    Material* n = *link;
    // Inserted before the first node with a higher order, or one with the same order and texture,
    // so equal-texture materials sit together. In orders 50(tex 3), 50(tex 5), 80, a new 50 with
    // tex 5 goes before the tex 5 node.
    if (n->order > m->order || (n->order == m->order && n->texture == m->texture)) break;
    link = &n->next;
  }
  m->next = *link;
  *link = m;
  return s_count - 1;
}

i32 MTL_AutoMaterial(const char* textureName, i32 type, const char* suffix, const char* orderName) {
  if (s_count >= MTL_MAX || !textureName) return 0;
  char name[MTL_NAME_SIZE];
  size_t len = std::strlen(textureName);
  // Drops the texture name's first three characters: "TEXROCK" with suffix "_S" gives "MTLROCK_S".
  std::snprintf(name, sizeof name, "MTL%s%s", len > 3 ? textureName + 3 : "", suffix ? suffix : "");
  if (i32 found = MTL_Find(name)) return found;
  // A type of -1 only looks up an existing material.
  if (type == -1) return 0;
  i32 slot = TEX_Find(textureName);
  const TextureSlot* row = TEX_Get(slot);
  bool alpha = row && row->hasAlpha;
  // Without an order name, textures with alpha go to 80 with blend -1, and the rest go to 50.
  i32 order = orderName ? MTL_OrderFromName(orderName) : (alpha ? 80 : 50);
  i32 index = MTL_Create(name, type, order);
  if (!index) return 0;
  s_table[index]->blend = alpha ? -1 : 0;
  s_table[index]->texture = slot;
  return index;
}

void MTL_ParseAll() {
  for (Material* m = s_head; m; m = m->next) {
    if (!m->text) continue;
    // Common keywords first, then the class's own text.
    MTL_ParseCommon(m, m->text);
    m->ParseText();
  }
}

void MTL_ParseCommon(Material* m, const char* text) {
  char word[TOK_WORD_SIZE];
  // Each keyword is optional, and an absent one keeps the value set at creation.
  if (TOK_FindKeyword(text, "TEX0") && TOK_Word(word)) m->texture = TEX_Find(word);
  if (TOK_FindKeyword(text, "BLEND") && TOK_Word(word)) m->blend = RND_BlendFromWord(word);
  if (TOK_FindKeyword(text, "ZBIAS")) m->zbias = TOK_Int();
  if (TOK_FindKeyword(text, "CLAMP")) m->clamp = TOK_Int();
  if (TOK_FindKeyword(text, "UNLIT")) m->unlit = 1;
  if (TOK_FindKeyword(text, "NOFOG")) m->nofog = 1;
  if (TOK_FindKeyword(text, "NOCULL")) m->nocull = 1;
}

i32 MTL_Find(const char* name) {
  if (!name || !name[0]) return 0;
  for (i32 i = 1; i < s_count; ++i)
    if (s_table[i] && std::strcmp(s_table[i]->name, name) == 0) return i;
  return 0;
}

Material* MTL_Get(i32 index) {
  return index > 0 && index < s_count ? s_table[index] : nullptr;
}

void MTL_Apply(Material* m, i32 stage) {
  RND_SetTexture(m->texture, stage);
  RND_SetBlend(m->blend);
  RND_SetRS(D3DRS_ZBIAS, (u32)m->zbias);
  RND_SetClamp(m->clamp);
  RND_SetCull(!m->nocull);
  // Fog and lighting follow the material only while allowed.
  if (s_allowFog) RND_SetRS(D3DRS_FOGENABLE, m->nofog ? 0 : 1);
  if (s_allowLighting) RND_SetRS(D3DRS_LIGHTING, m->unlit ? 0 : 1);
}

void MTL_RenderAll(bool discardOnly) {
  for (Material* m = s_head; m; m = m->next) {
    if (discardOnly) m->Discard();
    else m->Render();
  }
  // Restores default states so drawing after the pass does not inherit the last material's.
  RND_SetClamp(0);
  RND_SetCull(true);
  RND_SetRS(D3DRS_ZBIAS, 0);
  RND_SetRS(D3DRS_LIGHTING, 0);
  RND_SetRS(D3DRS_FOGENABLE, 0);
}

void MTL_LogAll() {
  LOG_Print("Material CIDs ...");
  for (Material* m = s_head; m; m = m->next) LOG_Print("%s", m->name);
}

void MTL_AllowLighting(bool on) {
  s_allowLighting = on;
  // Switching off clears the render state at once as well as for later materials.
  if (!on) RND_SetRS(D3DRS_LIGHTING, 0);
}

void MTL_AllowFog(bool on) {
  s_allowFog = on;
  if (!on) RND_SetRS(D3DRS_FOGENABLE, 0);
}

Material* MTL_First() { return s_head; }
