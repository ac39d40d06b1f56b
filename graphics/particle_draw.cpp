// Particle drawing.
#include "graphics/particle_draw.h"

#include "graphics/batch.h"
#include "graphics/camera.h"
#include "graphics/material.h"
#include "graphics/particle_update.h"
#include "graphics/particles.h"

namespace {

Vec3 Scaled(Vec3 v, f32 k) { return {v.x * k, v.y * k, v.z * k}; }

WorldVertex Corner(const Vec3& p, Vec3 s, Vec3 u, f32 ss, f32 su, const Vec3& n, u32 colour,
                   f32 tu, f32 tv) {
  WorldVertex v;
  v.x = p.x + s.x * ss + u.x * su;
  v.y = p.y + s.y * ss + u.y * su;
  v.z = p.z + s.z * ss + u.z * su;
  v.nx = n.x;
  v.ny = n.y;
  v.nz = n.z;
  v.diffuse = colour;
  v.u = tu;
  v.v = tv;
  return v;
}

}  // namespace

void PFX_DrawBillboards() {
  // right is direction × up and the normal points back at the camera, so every square faces the
  // viewer.
  const Vec3 d = g_Camera.direction;
  const Vec3 up = g_Camera.up;
  const Vec3 right = {d.y * up.z - d.z * up.y, d.z * up.x - d.x * up.z, d.x * up.y - d.y * up.x};
  const Vec3 n = {-d.x, -d.y, -d.z};
  const PfxLists* L = PFX_Lists();
  // The material is looked up again only when the type's index changes; only indices 1..255 of the
  // normal-batch class are used, since the corners are WorldVertex.
  i32 previous = -1;
  Material* material = nullptr;
  for (i32 i = 0; i < L->particleCount; ++i) {
    const Particle* q = L->particles[i];
    const ParticleType* type = q->type;
    if (type->material != previous) {
      previous = type->material;
      Material* m = previous > 0 && previous < MTL_MAX ? MTL_Get(previous) : nullptr;
      material = m && m->type == MTL_NORMALBATCH ? m : nullptr;
    }
    if (!material) continue;
    // The frame's cell of the texture; cell sizes are checked to lie in (0, 1] at load.
    const i32 perRow = i32(1.0f / type->cellWidth + 0.001f);
    const i32 column = q->frame % perRow, row = q->frame / perRow;
    const f32 u0 = f32(column) * type->cellWidth, v0 = f32(row) * type->cellHeight;
    const f32 u1 = f32(column + 1) * type->cellWidth, v1 = f32(row + 1) * type->cellHeight;
    Vec3 U = up, S = right;
    MATRIX_RotateAxesX(&U, &S, q->angle);
    // h is half the square's side, since the corners sit at ±1 along the scaled axes; it is the ps
    // curve at the particle's life fraction times the size squared.
    const f32 h = PFX_CurveValue(q->t, type->ps.count, type->ps.times, type->ps.v[0], nullptr) *
                  q->size * q->size;
    U = Scaled(U, h);
    S = Scaled(S, h);
    WorldVertex v[4] = {
        Corner(q->position, S, U, -1.0f, -1.0f, n, q->colour, u0, v0),
        Corner(q->position, S, U, 1.0f, -1.0f, n, q->colour, u1, v0),
        Corner(q->position, S, U, -1.0f, 1.0f, n, q->colour, u0, v1),
        Corner(q->position, S, U, 1.0f, 1.0f, n, q->colour, u1, v1),
    };
    // Corners in the order (-1,-1), (1,-1), (-1,1), (1,1) make the material's triangles a-b-c and
    // c-b-d cover the square.
    material->AddQuad(&v[0], &v[1], &v[2], &v[3]);
  }
}
