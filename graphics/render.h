// The render-state cache in front of the device's state setters, and the blend modes.
// Every state change of the game goes through here.
#pragma once
#include "core/types.h"

constexpr u32 RND_INVALID = 0x9e39817b;  // a cache entry holding it matches nothing

// BlendMode: -1 alpha, 0 opaque, 1 inverted alpha, 2 additive, 3 subtractive, 4 depth
// mask, 5 nothing visible, 6 twice the product, 7 opaque without depth, 8 alpha with depth.
enum : i32 {
  BLEND_ALPHA = -1, BLEND_OPAQUE = 0, BLEND_INVALPHA = 1, BLEND_ADD = 2, BLEND_SUB = 3,
  BLEND_MASK = 4, BLEND_NONE = 5, BLEND_MUL2X = 6, BLEND_BACKGROUND = 7, BLEND_ALPHADEPTH = 8,
};

void RND_ResetCache();
void RND_SetTexture(i32 slot, i32 stage);
void RND_SetTSS(u32 stage, u32 type, u32 value);
void RND_SetRS(u32 state, u32 value);
void RND_SetFVF(u32 fvf);
void RND_SetBlend(i32 mode);
i32 RND_BlendFromWord(const char* word);
void RND_SetClamp(i32 flags);
void RND_SetCull(bool cull);
void RND_SetDefaults();

// After a device is created or reset: the remembered blend, clamp and cull go to the
// device again and LIGHTING is switched off.
void RND_ReapplyModes();
// The slot's texture was released or replaced: every stage that holds the slot binds
// again on its next RND_SetTexture.
void RND_InvalidateTexture(i32 slot);
