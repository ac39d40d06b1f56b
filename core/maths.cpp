// Vectors, matrices and transforms.
#include "core/maths.h"

#include <cmath>
#include <cstring>

// Zero until MATRIX_InitIdentity fills it.
Matrix4 g_IdentityMatrix;

namespace {

Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

Vec3 Normalised(Vec3 v) {
  VEC_Normalise(&v);
  return v;
}

void Identity(Matrix4* m) {
  memset(m, 0, sizeof *m);
  for (int i = 0; i < 4; ++i) m->m[i][i] = 1.0f;
}

void Rows(Matrix4* self, Vec3 r0, Vec3 r1, Vec3 r2) {
  Identity(self);
  const Vec3 rows[3] = {r0, r1, r2};
  for (int i = 0; i < 3; ++i) {
    self->m[i][0] = rows[i].x;
    self->m[i][1] = rows[i].y;
    self->m[i][2] = rows[i].z;
  }
}

// Only the upper 3x3 is transposed. For unit, mutually perpendicular rows this gives the inverse
// rotation.
void Transpose3(Matrix4* self) {
  for (int r = 0; r < 3; ++r) {
    for (int c = r + 1; c < 3; ++c) {
      f32 t = self->m[r][c];
      self->m[r][c] = self->m[c][r];
      self->m[c][r] = t;
    }
  }
}

// a x b into out; out may be a or b.
void Mul(Matrix4* out, const Matrix4* a, const Matrix4* b) {
  // The local r, summed in double, is what lets out be the same matrix as a or b.
  Matrix4 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double s = 0.0;
      for (int k = 0; k < 4; ++k) s += static_cast<double>(a->m[i][k]) * b->m[k][j];
      r.m[i][j] = static_cast<f32>(s);
    }
  }
  *out = r;
}

void Rotate(Vec3* dir, Vec3* up, const Matrix4& rotation) {
  Matrix4 basis;
  MATRIX_FromDirUp(&basis, *dir, up);
  Matrix4 turned;
  // The result is rotation x basis, so each rotation row mixes the local axes right, dir and up.
  // The up it returns comes from the orthonormalised basis.
  MATRIX_Multiply(&basis, &turned, &rotation);
  *dir = {turned.m[1][0], turned.m[1][1], turned.m[1][2]};
  *up = {turned.m[2][0], turned.m[2][1], turned.m[2][2]};
}

Matrix4 RotationRows(f32 r0[4], f32 r1[4], f32 r2[4]) {
  Matrix4 m;
  Identity(&m);
  for (int c = 0; c < 4; ++c) {
    m.m[0][c] = r0[c];
    m.m[1][c] = r1[c];
    m.m[2][c] = r2[c];
  }
  return m;
}

}  // namespace

void VEC_Add(Vec3* self, Vec3 v) {
  self->x += v.x;
  self->y += v.y;
  self->z += v.z;
}

Vec3* VEC_Normalise(Vec3* self) {
  VEC_NormaliseLength(self);
  return self;
}

// For example, (3,4,0) becomes (0.6,0.8,0) and 5 is returned. A zero vector is left as it is and 0
// is returned.
f32 VEC_NormaliseLength(Vec3* self) {
  double l = std::sqrt(static_cast<double>(self->x) * self->x + static_cast<double>(self->y) * self->y +
                       static_cast<double>(self->z) * self->z);
  if (l == 0.0) return 0.0f;
  double k = 1.0 / l;
  self->x = static_cast<f32>(self->x * k);
  self->y = static_cast<f32>(self->y * k);
  self->z = static_cast<f32>(self->z * k);
  return static_cast<f32>(l);
}

Vec3* VEC_SetLength(Vec3* self, f32 len) {
  double l = std::sqrt(static_cast<double>(self->x) * self->x + static_cast<double>(self->y) * self->y +
                       static_cast<double>(self->z) * self->z);
  // k is the current length over the target: (3,4,0) with a target of 10 gives k 0.5 and (6,8,0).
  // A target of 0 makes k infinite and the vector zero, and a negative target reverses the vector.
  double k = l / len;
  if (k == 0.0 || std::isnan(k)) return self;  // a zero vector stays zero
  double inv = 1.0 / k;
  self->x = static_cast<f32>(self->x * inv);
  self->y = static_cast<f32>(self->y * inv);
  self->z = static_cast<f32>(self->z * inv);
  return self;
}

Vec3* VEC_MakePerpendicular(Vec3* self, Vec3* v) {
  VEC_Normalise(v);
  VEC_Normalise(self);
  // c is perpendicular to both vectors, so c x self is the part of v at right angles to self and
  // keeps v's side. A v parallel to self becomes zero.
  Vec3 c = Normalised(Cross(*self, *v));
  *v = Normalised(Cross(c, *self));
  return v;
}

void MATRIX_PreMultiply(Matrix4* self, const Matrix4* m) { Mul(self, m, self); }

void MATRIX_Multiply(const Matrix4* self, Matrix4* out, const Matrix4* m) { Mul(out, m, self); }

// Equal to diag(s) x self: rows 0..2 are scaled and the translation row is untouched.
void MATRIX_PreScale(Matrix4* self, Vec3 s) {
  const f32 k[3] = {s.x, s.y, s.z};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) self->m[r][c] *= k[r];
  }
}

// Equal to self x diag(s): every row is scaled, so the translation is scaled too.
void MATRIX_PostScale(Matrix4* self, Vec3 s) {
  const f32 k[3] = {s.x, s.y, s.z};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c) self->m[r][c] *= k[c];
  }
}

void MATRIX_PreTranslate(Matrix4* self, Vec3 t) {
  Matrix4 tm;
  Identity(&tm);
  tm.m[3][0] = t.x;
  tm.m[3][1] = t.y;
  tm.m[3][2] = t.z;
  Mul(self, &tm, self);
}

// self x T: with an identity last column, only row 3 gains t, so the offset is applied after self.
void MATRIX_PostTranslate(Matrix4* self, Vec3 t) {
  Matrix4 tm;
  Identity(&tm);
  tm.m[3][0] = t.x;
  tm.m[3][1] = t.y;
  tm.m[3][2] = t.z;
  Mul(self, self, &tm);
}

void MATRIX_TransformPoint(const Matrix4* self, Vec3 p, Vec3* out) { MATRIX_TransformPointTo(self, p, out); }

// Row vectors, p x M, with row 3 as the translation. The fourth column is ignored and there is no
// divide.
void MATRIX_TransformPointTo(const Matrix4* self, Vec3 p, Vec3* out) {
  const auto& m = self->m;
  f32 x = p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0];
  f32 y = p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1];
  f32 z = p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2];
  *out = {x, y, z};
}

void MATRIX_InitIdentity() { Identity(&g_IdentityMatrix); }

// The rows are right = dir x up, then dir, then up rebuilt as right x dir, so a tilted up is made
// perpendicular and written back. A dir parallel to up gives zero right and up rows.
void MATRIX_FromDirUp(Matrix4* self, Vec3 dir, Vec3* up) {
  Vec3 d = Normalised(dir);
  Vec3 u = Normalised(*up);
  Vec3 r = Normalised(Cross(d, u));
  u = Normalised(Cross(r, d));
  Rows(self, r, d, u);
  *up = u;
}

void MATRIX_FromDirUpT(Matrix4* self, Vec3 dir, Vec3* up) {
  MATRIX_FromDirUp(self, dir, up);
  Transpose3(self);
}

// Right is up x dir, the negative of MATRIX_FromDirUp's right, while the rebuilt up is the same,
// so only the right row differs in sign.
void MATRIX_FromDirUp2(Matrix4* self, Vec3 dir, Vec3* up) {
  Vec3 d = Normalised(dir);
  Vec3 u = Normalised(*up);
  Vec3 r = Normalised(Cross(u, d));
  u = Normalised(Cross(d, r));
  Rows(self, r, d, u);
  *up = u;
}

void MATRIX_FromDirUp2T(Matrix4* self, Vec3 dir, Vec3* up) {
  MATRIX_FromDirUp2(self, dir, up);
  Transpose3(self);
}

void MATRIX_RotateAxesX(Vec3* dir, Vec3* up, f32 angle) {
  f32 s = std::sin(angle), c = std::cos(angle);
  // Row 1 gives dir' = c·dir + s·up and row 2 gives up' = c·up − s·dir: a turn about the right
  // axis.
  f32 r0[4] = {1, 0, 0, 0}, r1[4] = {0, c, s, 0}, r2[4] = {0, -s, c, 0};
  Rotate(dir, up, RotationRows(r0, r1, r2));
}

void MATRIX_RotateAxesY(Vec3* dir, Vec3* up, f32 angle) {
  f32 s = std::sin(angle), c = std::cos(angle);
  // Row 1 keeps dir and row 2 gives up' = s·right + c·up: a turn about dir.
  f32 r0[4] = {c, 0, -s, 0}, r1[4] = {0, 1, 0, 0}, r2[4] = {s, 0, c, 0};
  Rotate(dir, up, RotationRows(r0, r1, r2));
}

void MATRIX_RotateAxesZ(Vec3* dir, Vec3* up, f32 angle) {
  f32 s = std::sin(angle), c = std::cos(angle);
  // Row 1 gives dir' = c·dir − s·right and up is unchanged: a turn about up.
  f32 r0[4] = {c, s, 0, 0}, r1[4] = {-s, c, 0, 0}, r2[4] = {0, 0, 1, 0};
  Rotate(dir, up, RotationRows(r0, r1, r2));
}

// The matrix is cached, so after changing dir, up, scale or position the caller must clear
// matrixValid. It is built from rotation rows, scaled along the local axes (x right, y dir, z up),
// then translated by position. self->up is replaced by its orthonormalised form.
Matrix4* XFORM_GetMatrix(Transform* self) {
  if (self->matrixValid) return &self->world;
  MATRIX_FromDirUp(&self->world, self->dir, &self->up);
  MATRIX_PreScale(&self->world, self->scale);
  MATRIX_PostTranslate(&self->world, self->position);
  self->matrixValid = 1;
  return &self->world;
}
