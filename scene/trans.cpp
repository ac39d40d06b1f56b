// Transform animations.
#include "scene/trans.h"

#include <cmath>

#include "core/log.h"
#include "core/random.h"
#include "core/timing.h"
#include "scene/object.h"

namespace {
// Live records are packed into [0, s_Count). A removal moves the last record into the gap, so an
// index held outside this file can come to name another record.
TransAnim s_Anims[TRANS_MAX];
i32 s_Count = 0;
i32 s_Last = -1;  // the last added record, by index so removals cannot leave it dangling
constexpr f32 kTwoPi = 6.2831853f;

// The TRANS_Set functions edit only this record, and do nothing after a reset or once it has been
// removed.
TransAnim* Last() { return s_Last >= 0 && s_Last < s_Count ? &s_Anims[s_Last] : nullptr; }
}  // namespace

void TRANS_Reset() {
  s_Count = 0;
  s_Last = -1;
}

// The object's transform at this moment becomes the base pose that TRANS_UpdateAll swings around.
// When the table is full, the call is logged and dropped.
void TRANS_AddAnim(SceneObject* o, i32 kind) {
  if (!o) return;
  if (s_Count >= TRANS_MAX) {
    LOG_Print("Ran out of TRANS_Anims's");
    return;
  }
  TransAnim& t = s_Anims[s_Count];
  t.object = o;
  t.position = o->transform.position;
  t.dir = o->transform.dir;
  t.up = o->transform.up;
  t.scale = o->transform.scale;
  t.kind = kind;
  s_Last = s_Count++;
  if (kind >= 1 && kind <= 4) {
    t.SP = 1.5f;
    t.XS = RAND_Float(-0.3f, 0.6f);
    // A phase TO drawn per record keeps animations added at the same time from moving in step.
    t.TO = RAND_Float(0.0f, kTwoPi);
  } else if (kind >= 5 && kind <= 7) {
    t.SP = 1.5f;
    t.XS = RAND_Float(0.1f, 0.1f);
    t.YS = RAND_Float(0.1f, 0.1f);
    t.TO = RAND_Float(0.0f, kTwoPi);
  } else if (kind == 8) {
    t.SP = 0.25f;
    t.DO = 0.2f;
  }
}

void TRANS_SetDO(f32 v) { if (TransAnim* t = Last()) t->DO = v; }
void TRANS_SetTO(f32 v) { if (TransAnim* t = Last()) t->TO = v; }
void TRANS_SetSP(f32 v) { if (TransAnim* t = Last()) t->SP = v; }
void TRANS_SetXS(f32 v) { if (TransAnim* t = Last()) t->XS = v; }
void TRANS_SetYS(f32 v) { if (TransAnim* t = Last()) t->YS = v; }
void TRANS_SetRA(f32 v) { if (TransAnim* t = Last()) t->RA = v; }

// Each record rebuilds the object's transform from its saved base pose, using a = sin(clock * SP +
// TO), so nothing builds up from frame to frame. For example, with SP 1.5, TO 0 and a clock of
// 1.047, the argument is 1.571 and a is 1; with XS 0.4, kind 1 scales the base pose by 1.4 on
// every axis.
void TRANS_UpdateAll() {
  const f32 clock = g_Time.gameClock;
  for (i32 i = 0; i < s_Count; ++i) {
    TransAnim& t = s_Anims[i];
    SceneObject* o = t.object;
    const f32 a = std::sin(clock * t.SP + t.TO);
    Vec3& d = o->transform.dir;
    Vec3& u = o->transform.up;
    switch (t.kind) {
      case 1:
        o->transform.scale = {t.scale.x * (1 + a * t.XS), t.scale.y * (1 + a * t.XS), t.scale.z * (1 + a * t.XS)};
        break;
      case 2: case 3: case 4:
        // The base axes are restored before rotating, so the angle is absolute rather than added
        // to the last frame's angle.
        d = t.dir, u = t.up;
        if (t.kind == 2) MATRIX_RotateAxesX(&d, &u, a * t.XS);
        else if (t.kind == 3) MATRIX_RotateAxesY(&d, &u, a * t.XS);
        else MATRIX_RotateAxesZ(&d, &u, a * t.XS);
        break;
      case 5: case 6: case 7: {
        // The second axis follows the cosine of the same argument as the first follows the sine,
        // so the two angles go round together, a quarter period apart.
        const f32 b = std::cos(clock * t.SP + t.TO) * t.YS;
        d = t.dir, u = t.up;
        if (t.kind == 5) MATRIX_RotateAxesY(&d, &u, a * t.XS), MATRIX_RotateAxesZ(&d, &u, b);
        else if (t.kind == 6) MATRIX_RotateAxesX(&d, &u, a * t.XS), MATRIX_RotateAxesZ(&d, &u, b);
        else MATRIX_RotateAxesX(&d, &u, a * t.XS), MATRIX_RotateAxesY(&d, &u, b);
        break;
      }
      default:
        break;
    }
    // OBJ_Touch runs for every record, including kinds the switch leaves alone.
    OBJ_Touch(o);
  }
}

// The index stays put after a swap, so the record moved into slot i is checked as well. s_Last
// follows a moved record, and becomes -1 when its own record is removed.
void TRANS_RemoveObject(SceneObject* o) {
  for (i32 i = 0; i < s_Count;) {
    if (s_Anims[i].object != o) {
      ++i;
      continue;
    }
    if (s_Last == i) s_Last = -1;
    const i32 last = --s_Count;
    if (i != last) {
      s_Anims[i] = s_Anims[last];
      if (s_Last == last) s_Last = i;
    }
  }
}

i32 TRANS_Count() { return s_Count; }
TransAnim* TRANS_Get(i32 index) { return index >= 0 && index < s_Count ? &s_Anims[index] : nullptr; }
