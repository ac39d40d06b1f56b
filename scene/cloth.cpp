// Cloth sheets and water surfaces.
#include "scene/cloth.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/memory.h"
#include "core/timing.h"
#include "graphics/camera.h"
#include "graphics/material.h"
#include "graphics/quad3.h"
#include "scene/level.h"
#include "scene/object.h"
#include "scene/script.h"

namespace {

// Fixed pool of sheets; active marks a used entry, and each active sheet owns its points until
// CLOTH_FreeAll.
ClothSheet s_Cloth[CLOTH_MAX];
// 512 alpha values for indices -256..255, stored at index + 256 with the alpha in the top byte.
u32 s_Alpha[512];

Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
f32 Length(Vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Null unless the material exists and is a normal batch; cloth and water are then simulated but
// not drawn.
Material* Batch(i32 index) {
  Material* m = MTL_Get(index);
  return m && m->type == MTL_NORMALBATCH ? m : nullptr;
}

// Pulls p to distance s from anchor along their line when it is farther.
void Constrain(Vec3* p, Vec3 anchor, f32 s) {
  Vec3 d = Sub(*p, anchor);
  const f32 len = Length(d);
  // The len > 0 test keeps coincident points from dividing by zero.
  if (len > s && len > 0.0f) *p = {anchor.x + d.x * s / len, anchor.y + d.y * s / len, anchor.z + d.z * s / len};
}

}  // namespace

// ---- Cloth ---------------------------------------------------------------------------

void CLOTH_ClearAll() { std::memset(s_Cloth, 0, sizeof s_Cloth); }

// Frees the points of active sheets, then zeroes the pool so every entry is inactive with a null
// pointer.
void CLOTH_FreeAll() {
  for (ClothSheet& c : s_Cloth)
    if (c.active && c.points) MEM_Free(c.points, "Freeing cloth points");
  CLOTH_ClearAll();
}

// Runs once per object. The object is raised by scale.z along its up, and that point becomes the
// middle of the pinned top row. The object is killed whether the sheet is made or not, and the
// sheet lives on alone. The keyword arguments are read whether or not DIMS and MTL were found. A
// refusal is logged only when no sheet is free, or when both keywords are present but the size
// falls outside 2..CLOTH_MAX_SIDE.
i32 CLOTH_Create(SceneObject* o) {
  ClothSheet* sheet = nullptr;
  for (ClothSheet& c : s_Cloth)
    if (!c.active) {
      sheet = &c;
      break;
    }
  Transform& t = o->transform;
  t.position = {t.position.x + t.scale.z * t.up.x, t.position.y + t.scale.z * t.up.y,
                t.position.z + t.scale.z * t.up.z};
  OBJ_Touch(o);
  i32 columns = 0, rows = 0;
  char material[SCRIPT_WORD_SIZE];
  const bool dims = SCRIPT_FindKeyword(o->text, "DIMS", 10, 11) != nullptr;
  columns = g_ScriptArgs.i[0], rows = g_ScriptArgs.i[1];
  const bool mtl = SCRIPT_FindKeyword(o->text, "MTL", 4) != nullptr;
  std::memcpy(material, g_ScriptArgs.w[0], sizeof material);
  if (!sheet || !dims || !mtl || columns < 2 || rows < 2 || columns > CLOTH_MAX_SIDE || rows > CLOTH_MAX_SIDE) {
    if (!sheet) LOG_Print("Out of cloth sheets");
    else if (dims && mtl) LOG_Print("Cloth refused: %d by %d points", columns, rows);
    OBJ_Kill(o);
    return OBJ_ROUTINE_END;
  }
  std::memset(sheet, 0, sizeof *sheet);
  sheet->material = MTL_Find(material);
  sheet->columns = columns, sheet->rows = rows;
  sheet->active = 1;
  sheet->points = static_cast<ClothPoint*>(MEM_AllocZero(sizeof(ClothPoint) * (u32)(columns * rows), "Points For Cloth"));
  // Example: scale.x = 1 with 5 columns gives a spacing of 0.5, and columns -2..2 from the middle
  // span -1..1 along the side vector.
  sheet->spacingAcross = 2.0f * t.scale.x / (f32)(columns - 1);
  sheet->spacingDown = 2.0f * t.scale.z / (f32)(rows - 1);
  sheet->direction = t.dir;
  f32 uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  if (o->source && o->source->hasUV) std::memcpy(uv, o->source->uv, sizeof uv);
  sheet->u0 = uv[0], sheet->v0 = uv[1];
  sheet->du = (uv[2] - uv[0]) / (f32)(columns - 1);
  sheet->dv = (uv[3] - uv[1]) / (f32)(rows - 1);
  sheet->gravity = 0.6f;
  sheet->damping = 0.1f;
  if (SCRIPT_FindKeyword(o->text, "GRAVITY", 14)) sheet->gravity = g_ScriptArgs.f[0];
  if (SCRIPT_FindKeyword(o->text, "DAMPING", 14)) sheet->damping = g_ScriptArgs.f[0];
  if (SCRIPT_FindKeyword(o->text, "DET_CHARACTER")) sheet->flags |= 1;
  if (SCRIPT_FindKeyword(o->text, "DET_BULLET")) sheet->flags |= 2;
  // side is the cross product dir × up. Rows hang straight down in world z by spacingDown,
  // whatever the object's up.
  const Vec3 side = {t.dir.y * t.up.z - t.dir.z * t.up.y, t.dir.z * t.up.x - t.dir.x * t.up.z,
                     t.dir.x * t.up.y - t.dir.y * t.up.x};
  for (i32 r = 0; r < rows; ++r) {
    for (i32 c = 0; c < columns; ++c) {
      const f32 k = (f32)(c - columns / 2) * sheet->spacingAcross;
      ClothPoint& p = sheet->points[r * columns + c];
      p.position = {t.position.x + k * side.x, t.position.y + k * side.y,
                    t.position.z + k * side.z - (f32)r * sheet->spacingDown};
      p.previous = p.position;
    }
  }
  OBJ_Kill(o);
  return OBJ_ROUTINE_END;
}

void CLOTH_Simulate(ClothSheet* S) {
  const f32 dt = g_Time.gameSeconds;
  const i32 C = S->columns;
  // Damping 0 means none; the relaxation never overshoots, even at the longest frame.
  f32 relax = S->damping > 0.0f ? dt / S->damping : 0.0f;
  if (relax > 1.0f) relax = 1.0f;
  for (i32 r = 1; r < S->rows; ++r) {
    ClothPoint* row = &S->points[r * C];
    ClothPoint* above = &S->points[(r - 1) * C];
    for (i32 c = 0; c < C; ++c) {
      ClothPoint& P = row[c];
      const Vec3 A = above[c].position;
      P.previous = P.position;
      P.velocity.z -= dt * S->gravity;
      P.position = {P.position.x + 0.01f * S->direction.x + P.velocity.x,
                    P.position.y + 0.01f * S->direction.y + P.velocity.y,
                    P.position.z + 0.01f * S->direction.z + P.velocity.z};
      Vec3 d = Sub(P.position, A);
      const f32 len = Length(d);
      if (len > S->spacingDown && len > 0.0f) {
        const Vec3 old = P.position;
        P.position = {A.x + d.x * S->spacingDown / len, A.y + d.y * S->spacingDown / len,
                      A.z + d.z * S->spacingDown / len};
        P.velocity.x += 0.7f * (P.position.x - old.x);
        P.velocity.y += 0.7f * (P.position.y - old.y);
      }
    }
    for (i32 c = 0; c < C; ++c) {
      ClothPoint& P = row[c];
      // The point above is pulled 40% toward this one horizontally, except in row 0, which stays
      // pinned.
      if (r != 1) {
        above[c].position.x += (P.position.x - above[c].position.x) * 0.4f;
        above[c].position.y += (P.position.y - above[c].position.y) * 0.4f;
      }
      const f32 s = S->spacingAcross;
      // End columns are constrained to their one neighbour. A middle point instead pulls both
      // neighbours to within spacingAcross of itself.
      if (c == 0) {
        Constrain(&P.position, row[1].position, s);
      } else if (c == C - 1) {
        Constrain(&P.position, row[c - 1].position, s);
      } else {
        Constrain(&row[c - 1].position, P.position, s);
        Constrain(&row[c + 1].position, P.position, s);
      }
      // The velocity is relaxed toward previous minus position by the relax fraction.
      const Vec3 moved = Sub(P.previous, P.position);
      P.velocity.x += (moved.x - P.velocity.x) * relax;
      P.velocity.y += (moved.y - P.velocity.y) * relax;
      P.velocity.z += (moved.z - P.velocity.z) * relax;
    }
  }
}

// Each sheet is simulated before its material is checked. Each sheet emits (columns − 1) × (rows −
// 1) quads in grey, all with the sheet direction as normal, and each quad's UVs are taken from its
// cell index.
void CLOTH_DrawAll() {
  for (ClothSheet& S : s_Cloth) {
    if (!S.active || !S.points) continue;
    CLOTH_Simulate(&S);
    Material* m = Batch(S.material);
    if (!m) continue;
    QUAD3_SetColour(0.5f, 0.5f, 0.5f, 1.0f);
    QUAD3_SetNormal(&S.direction);
    const i32 C = S.columns;
    for (i32 j = 0; j < S.rows - 1; ++j) {
      for (i32 i = 0; i < C - 1; ++i) {
        QUAD3_SetUV(S.u0 + i * S.du, S.v0 + j * S.dv, S.u0 + (i + 1) * S.du, S.v0 + (j + 1) * S.dv);
        QUAD3_SetCorners(&S.points[j * C + i].position, &S.points[j * C + i + 1].position,
                         &S.points[(j + 1) * C + i].position, &S.points[(j + 1) * C + i + 1].position);
        m->AddQuadArray(QUAD3_Vertices());
      }
    }
  }
}

// Null outside 0..CLOTH_MAX − 1; inactive entries are still returned.
ClothSheet* CLOTH_Get(i32 index) { return index >= 0 && index < CLOTH_MAX ? &s_Cloth[index] : nullptr; }

// ---- Water ---------------------------------------------------------------------------

void WATER_InitAlphaTable() {
  for (i32 k = -256; k < 256; ++k) {
    u32 a = 253;
    if (k >= 0) {
      const u32 n = (u32)(255 - k);
      a = n * n * n / 65536u;
    }
    s_Alpha[k + 256] = a << 24;
  }
}

// Indices outside -256..255 give 0.
u32 WATER_Alpha(i32 index) { return index >= -256 && index < 256 ? s_Alpha[index + 256] : 0; }

namespace {

// DIM gives the size in metres and METRE the nodes per metre; their arguments are read before
// checking that both were found. The node total is checked in 64 bits: 20 × 10 m at 4 per metre
// gives 80 × 40 = 3200 nodes. The header and the nodes sit in one zeroed block, with the nodes
// right after the header, and the block becomes the object's owned buffer.
bool BuildWater(SceneObject* o) {
  const bool dim = SCRIPT_FindKeyword(o->text, "DIM", 10, 11) != nullptr;
  const i32 X = g_ScriptArgs.i[0], Y = g_ScriptArgs.i[1];
  const bool metre = SCRIPT_FindKeyword(o->text, "METRE", 10) != nullptr;
  const i32 m = g_ScriptArgs.i[0];
  if (!dim || !metre) return false;
  LOG_Print("Allocating Water Nodes : %d by %d metres at %d nodes per metre", X, Y, m);
  if (X < 1 || Y < 1 || m < 1 || X > WATER_MAX_METRES || Y > WATER_MAX_METRES || m > WATER_MAX_PER_METRE ||
      (i64)X * m * Y * m > WATER_MAX_NODES) {
    LOG_Print("Water refused: size out of range");
    return false;
  }
  const i32 across = X * m, down = Y * m, count = across * down;
  u8* block = static_cast<u8*>(MEM_AllocZero(sizeof(WaterSurface) + sizeof(WaterNode) * (u32)count, nullptr));
  WaterSurface* w = reinterpret_cast<WaterSurface*>(block);
  w->across = across, w->down = down, w->metresX = (f32)X, w->metresY = (f32)Y;
  w->count = count;
  w->spacing = 1.0f / (f32)m;
  // Without REFRACTION the alpha is 1. With it, a fraction 0..1 is scaled to 0..255, clamped and
  // moved into the top byte.
  w->alpha = 1;
  w->perMetre = m;
  w->nodes = reinterpret_cast<WaterNode*>(block + sizeof(WaterSurface));
  Material* mat = Batch(o->ivar[0]);
  w->material = mat ? o->ivar[0] : 0;
  if (SCRIPT_FindKeyword(o->text, "REFRACTION", 14)) {
    f32 f = g_ScriptArgs.f[0] * 255.0f;
    f = f < 0.0f ? 0.0f : f > 255.0f ? 255.0f : f;
    w->alpha = (u32)f << 24;
  }
  if (o->owned) MEM_Free(o->owned, "Object buffer");
  o->owned = w;
  LOG_Print("Generating Water Map ...");
  // Map rows are read from keywords "00", "01" and so on, one character per metre with '1' meaning
  // wet. Each metre fills an m × m block of nodes, so metre row 3 at 4 nodes per metre covers node
  // rows 12..15.
  for (i32 y = 0; y < Y; ++y) {
    char key[3] = {(char)('0' + y / 10), (char)('0' + y % 10), 0};
    SCRIPT_FindKeyword(o->text, key, 4);
    const char* row = g_ScriptArgs.w[0];
    LOG_Print("%s", row);
    const size_t len = std::strlen(row);
    for (i32 x = 0; x < X; ++x) {
      const u8 wet = (size_t)x < len && row[x] == '1';  // a short row reads as dry
      for (i32 a = 0; a < m; ++a)
        for (i32 b = 0; b < m; ++b) w->nodes[(y * m + a) * across + x * m + b].wet = wet;
    }
  }
  return true;
}

}  // namespace

// The velocity pass covers rows 0..R−2. Dry nodes are held at zero. A wet node's velocity decays
// by 0.95 and accelerates by a quarter of the gap between its height and a neighbour average that
// weights the 4 orthogonal neighbours 1/6 each and the 4 diagonal ones 1/12 each, which sums to 1.
void WATER_Step(SceneObject* o) {
  WaterSurface* w = static_cast<WaterSurface*>(o->owned);
  if (!w) return;
  const i32 C = w->across, R = w->down, count = w->count;
  WaterNode* n = w->nodes;
  // Node numbers run row by row. Above row 0 is the last row; left of column 0 is the
  // same row's last column; right of the last column is the next node, the first of the
  // following row. The node after the very last is the first, so nothing reads past
  // the grid.
  auto at = [&](i32 r, i32 c) -> WaterNode& {
    r = (r + R) % R;
    if (c < 0) c += C;
    return n[(r * C + c) % count];
  };
  f32 total = 0.0f;
  for (i32 r = 0; r < R - 1; ++r) {
    for (i32 c = 0; c < C; ++c) {
      WaterNode& v = at(r, c);
      if (!v.wet) {
        v.height = v.velocity = 0.0f;
        continue;
      }
      const f32 ortho = at(r - 1, c).height + at(r + 1, c).height + at(r, c - 1).height + at(r, c + 1).height;
      const f32 diag = at(r - 1, c - 1).height + at(r - 1, c + 1).height + at(r + 1, c - 1).height +
                       at(r + 1, c + 1).height;
      const f32 target = ortho / 6.0f + diag / 12.0f;
      v.velocity = 0.95f * v.velocity + 0.25f * (target - v.height);
      total += v.height + v.velocity;
    }
  }
  // The mean of height plus velocity, taken over all nodes, is subtracted from each moving height
  // so the surface's level does not drift.
  const f32 mean = total / (f32)count;
  const Vec3 p0 = o->transform.position;
  for (i32 r = 0; r < R; ++r) {
    // Heights move on row 0 and each row while the row after it ends more than ten
    // nodes before the grid's end; the rows past that keep theirs. Every vertex is
    // written all the same, so every quad drawn has real corners.
    const bool moves = r == 0 || (i64)(r + 1) * C < (i64)count - 10;
    for (i32 c = 0; c < C; ++c) {
      WaterNode& v = at(r, c);
      if (moves) v.height = v.height + v.velocity - mean;
      WorldVertex& x = v.vertex;
      x.x = p0.x + (f32)c * w->spacing;
      x.y = p0.y + (f32)r * w->spacing;
      // Heights are shown 10× in z. The normal comes from height differences summed over three
      // neighbouring rows and columns, with 1 as its middle component, and is then normalised. UVs
      // of 0.05 per world unit repeat the texture every 20 units.
      x.z = p0.z + 10.0f * v.height;
      f32 gx = 0.0f, gy = 0.0f;
      for (i32 k = -1; k <= 1; ++k) {
        gx += at(r + k, c - 1).height - at(r + k, c + 1).height;
        gy += at(r - 1, c + k).height - at(r + 1, c + k).height;
      }
      Vec3 normal = {gx, 1.0f, gy};
      VEC_Normalise(&normal);
      x.nx = normal.x, x.ny = normal.y, x.nz = normal.z;
      x.u = 0.05f * x.x;
      x.v = 0.05f * x.y;
      x.diffuse = WATER_COLOUR;
    }
  }
  Material* m = Batch(w->material);
  if (!m) return;
  // Only cells whose top-left node is wet are drawn, up to (R − 1) × (C − 1) quads.
  for (i32 r = 0; r < R - 1; ++r)
    for (i32 c = 0; c < C - 1; ++c)
      if (at(r, c).wet)
        m->AddQuad(&at(r, c).vertex, &at(r, c + 1).vertex, &at(r + 1, c).vertex, &at(r + 1, c + 1).vertex);
}

// The first call builds the surface, and the object is killed if building fails. After that each
// call steps the water and returns 1 to keep the routine running.
i32 WATER_Create(SceneObject* o) {
  if (o->resume == 0) {
    if (!BuildWater(o)) {
      OBJ_Kill(o);
      return OBJ_ROUTINE_END;
    }
    o->resume = 1;
  }
  WATER_Step(o);
  return 1;
}
