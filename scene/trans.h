// Transform animations: procedural pulses and sways of objects around the pose they
// had when the animation was added, driven by the game clock.
#pragma once
#include "core/maths.h"
#include "core/types.h"

struct SceneObject;

constexpr i32 TRANS_MAX = 256;

struct TransAnim {
  SceneObject* object;
  Vec3 position, dir, up, scale;  // the base pose
  i32 kind;                       // 1 pulse; 2..4 sway; 5..7 circle; 8 still
  f32 DO, TO, SP, XS, YS, RA;
};

void TRANS_Reset();
void TRANS_AddAnim(SceneObject* object, i32 kind);
void TRANS_SetDO(f32 v);
void TRANS_SetTO(f32 v);
void TRANS_SetSP(f32 v);
void TRANS_SetXS(f32 v);
void TRANS_SetYS(f32 v);
void TRANS_SetRA(f32 v);
void TRANS_UpdateAll();
void TRANS_RemoveObject(SceneObject* object);
i32 TRANS_Count();
TransAnim* TRANS_Get(i32 index);
