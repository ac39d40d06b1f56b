// Cached state setters and the blend-mode table.
#include "graphics/render.h"

#include <cstring>

#include "graphics/device.h"
#include "graphics/texture.h"
#include "platform/d3d/d3d8.h"

namespace {

// Holds the last value sent for each texture stage, stage state and render state. RND_ResetCache
// fills them with RND_INVALID so that the next set of any value reaches the device.
u32 s_texture[D3D_STAGE_COUNT];
u32 s_tss[D3D_STAGE_COUNT][D3D_STAGESTATE_COUNT];
u32 s_rs[D3D_RENDERSTATE_COUNT];
u32 s_fvf;
// s_blend, s_clamp and s_cull are remembered modes, not mirrors of the device. RND_ResetCache
// leaves them unchanged, and RND_ReapplyModes pushes them to the device again.
i32 s_blend = 0;
i32 s_clamp = 0;
u8 s_cull = 1;

// One blend mode: its source and destination factors, whether it writes depth, and whether alpha
// testing is on. code holds the two characters that RND_BlendFromWord matches.
struct BlendRow {
  i32 mode;
  char code[3];
  u32 src, dest, zwrite, alphaTest;
};

const BlendRow kBlends[] = {
    {-1, "AL", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0, 1},
    {0, "NO", D3DBLEND_ONE, D3DBLEND_ZERO, 1, 0},
    {1, "FA", D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA, 0, 0},
    {2, "AD", D3DBLEND_ONE, D3DBLEND_ONE, 0, 0},
    {3, "SU", D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, 0, 0},
    {4, "MA", D3DBLEND_ZERO, D3DBLEND_ONE, 1, 1},
    {5, "", D3DBLEND_ZERO, D3DBLEND_ONE, 0, 0},
    {6, "IN", D3DBLEND_DESTCOLOR, D3DBLEND_SRCCOLOR, 0, 0},
    {7, "BA", D3DBLEND_ONE, D3DBLEND_ZERO, 0, 0},
    {8, "", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 1, 1},
};

// Searches the table in order. An unknown mode gives null, and ApplyBlend then changes nothing.
const BlendRow* FindBlend(i32 mode) {
  for (const BlendRow& r : kBlends)
    if (r.mode == mode) return &r;
  return nullptr;
}

void ApplyBlend(i32 mode) {
  const BlendRow* r = FindBlend(mode);
  if (!r) return;
  RND_SetRS(D3DRS_SRCBLEND, r->src);
  RND_SetRS(D3DRS_DESTBLEND, r->dest);
  RND_SetRS(D3DRS_ZWRITEENABLE, r->zwrite);
  RND_SetRS(D3DRS_ALPHATESTENABLE, r->alphaTest);
}

// Bit 0 clamps U and bit 1 clamps V; an unset bit gives wrap. The writes go to the device
// directly, not through RND_SetTSS.
void ApplyClamp(i32 flags) {
  D3dDevice* d = DEV_Device();
  if (!d) return;
  d->SetTextureStageState(0, D3DTSS_ADDRESSU, (flags & 1) ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP);
  d->SetTextureStageState(0, D3DTSS_ADDRESSV, (flags & 2) ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP);
}

}  // namespace

void RND_ResetCache() {
  for (u32& v : s_texture) v = RND_INVALID;
  for (auto& stage : s_tss)
    for (u32& v : stage) v = RND_INVALID;
  for (u32& v : s_rs) v = RND_INVALID;
  s_fvf = RND_INVALID;
}

// Stages out of range are ignored. A slot of 0 or less, or at or past TEX_MAX, falls back to
// TEX_FX_WHITE, so RND_SetTexture(0,0) binds that texture.
void RND_SetTexture(i32 slot, i32 stage) {
  if (stage < 0 || stage >= (i32)D3D_STAGE_COUNT) return;
  if (slot <= 0 || slot >= TEX_MAX) slot = TEX_Find("TEX_FX_WHITE");
  u32 v = (u32)slot;
  // Skips the device call when the stage already holds this slot.
  if (s_texture[stage] == v && v != RND_INVALID) return;
  s_texture[stage] = v;
  if (D3dDevice* d = DEV_Device()) d->SetTexture((u32)stage, TEX_GetTexture(slot));
}

void RND_SetTSS(u32 stage, u32 type, u32 value) {
  if (stage >= D3D_STAGE_COUNT || type >= D3D_STAGESTATE_COUNT) return;
  // A value equal to RND_INVALID is never treated as already cached.
  if (s_tss[stage][type] == value && value != RND_INVALID) return;
  s_tss[stage][type] = value;
  if (D3dDevice* d = DEV_Device()) d->SetTextureStageState(stage, type, value);
}

void RND_SetRS(u32 state, u32 value) {
  if (state >= D3D_RENDERSTATE_COUNT) return;
  if (s_rs[state] == value && value != RND_INVALID) return;
  s_rs[state] = value;
  if (D3dDevice* d = DEV_Device()) d->SetRenderState(state, value);
}

void RND_SetFVF(u32 fvf) {
  if (s_fvf == fvf && fvf != RND_INVALID) return;
  s_fvf = fvf;
  if (D3dDevice* d = DEV_Device()) d->SetVertexShader(fvf);
}

// Compares against the remembered mode, not the device. The render states inside still pass
// through RND_SetRS's own cache.
void RND_SetBlend(i32 mode) {
  if (mode == s_blend) return;
  s_blend = mode;
  ApplyBlend(mode);
}

// The word needs at least 8 characters. Characters 6 and 7 are compared with each row's code, rows
// with an empty code never match, and no match gives 0, the opaque mode.
i32 RND_BlendFromWord(const char* word) {
  if (!word || std::strlen(word) < 8) return 0;
  for (const BlendRow& r : kBlends)
    if (r.code[0] && word[6] == r.code[0] && word[7] == r.code[1]) return r.mode;
  return 0;
}

void RND_SetClamp(i32 flags) {
  if (flags == s_clamp) return;
  s_clamp = flags;
  ApplyClamp(flags);
}

void RND_SetCull(bool cull) {
  if ((u8)cull == s_cull) return;
  s_cull = cull;
  // Culling on selects counter-clockwise culling.
  RND_SetRS(D3DRS_CULLMODE, cull ? D3DCULL_CCW : D3DCULL_NONE);
}

// Stage 0 modulates the texture by the incoming colour for both colour and alpha, with linear
// filtering and wrap addressing. Depth testing uses LESSEQUAL with writes on, blending is on, and
// alpha testing is off with reference 5.
void RND_SetDefaults() {
  RND_SetTSS(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  RND_SetTSS(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  RND_SetTSS(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  RND_SetTSS(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  RND_SetTSS(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
  RND_SetTSS(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  RND_SetTSS(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
  RND_SetTSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  RND_SetTSS(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  RND_SetTSS(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
  RND_SetTSS(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
  RND_SetRS(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1);
  RND_SetRS(D3DRS_ZENABLE, D3DZB_TRUE);
  RND_SetRS(D3DRS_ZWRITEENABLE, 1);
  RND_SetRS(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  RND_SetRS(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  RND_SetRS(D3DRS_SPECULARENABLE, 0);
  RND_SetRS(D3DRS_ALPHABLENDENABLE, 1);
  RND_SetRS(D3DRS_ALPHATESTENABLE, 0);
  RND_SetRS(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  RND_SetRS(D3DRS_ALPHAREF, 5);
  RND_SetRS(D3DRS_ZBIAS, 0);
}

// Calls ApplyBlend directly, bypassing the equality check in RND_SetBlend, so the blend states
// reach the device even though s_blend has not changed.
void RND_ReapplyModes() {
  ApplyBlend(s_blend);
  ApplyClamp(s_clamp);
  RND_SetRS(D3DRS_CULLMODE, s_cull ? D3DCULL_CCW : D3DCULL_NONE);
  RND_SetRS(D3DRS_LIGHTING, 0);
}

// Clears only the stages bound to this slot; other stages keep their cached binding.
void RND_InvalidateTexture(i32 slot) {
  for (u32& v : s_texture)
    if (v == (u32)slot) v = RND_INVALID;
}
