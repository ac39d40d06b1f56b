/*
 * Tests for vector and matrix helpers and for a Transform's cached matrix. Local Dot and Length
 * let the checks avoid the functions under test, and ExpectVec compares each axis within 1e-5. The
 * tests cover zero vectors, normalising, direction/up bases and their transposes, multiplication
 * into an aliased output, the order of scale and translate, axis rotations, and when
 * XFORM_GetMatrix rebuilds.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/maths.h"

namespace {

void ExpectVec(Vec3 v, f32 x, f32 y, f32 z) {
  EXPECT_NEAR(v.x, x, 1e-5);
  EXPECT_NEAR(v.y, y, 1e-5);
  EXPECT_NEAR(v.z, z, 1e-5);
}

f32 Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
f32 Length(Vec3 v) { return std::sqrt(Dot(v, v)); }

// Row-major values 0.5, 1.0, up to 8.0. No entry is zero and the matrix is not symmetric, so a
// swapped operand order gives a different product.
Matrix4 Sample() {
  Matrix4 m;
  for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = static_cast<f32>(i + 1) * 0.5f;
  return m;
}

// A zero vector has no direction: NormaliseLength returns 0, and neither Normalise nor SetLength
// may move it off zero.
TEST(Vectors, ZeroVectorsStayZero) {
  Vec3 v = {0, 0, 0};
  EXPECT_EQ(VEC_NormaliseLength(&v), 0.0f);
  VEC_Normalise(&v);
  VEC_SetLength(&v, 3.0f);
  ExpectVec(v, 0, 0, 0);
}

// {3,0,4} has length 5, so it normalises to {0.6,0,0.8}, and SetLength 10 scales that to {6,0,8}.
TEST(Vectors, NormaliseSetLengthAndPerpendicular) {
  Vec3 v = {3, 0, 4};
  EXPECT_FLOAT_EQ(VEC_NormaliseLength(&v), 5.0f);
  ExpectVec(v, 0.6f, 0, 0.8f);
  VEC_SetLength(&v, 10.0f);
  ExpectVec(v, 6, 0, 8);
  VEC_Add(&v, {1, 2, 3});
  ExpectVec(v, 7, 2, 11);

  Vec3 axis = {0, 0, 2};
  Vec3 w = {1, 0, 1};
  // The component of w along axis is removed: {1,0,1} loses its z part to become {1,0,0}. Axis is
  // written back normalised, so {0,0,2} becomes {0,0,1}.
  VEC_MakePerpendicular(&axis, &w);
  ExpectVec(w, 1, 0, 0);
  ExpectVec(axis, 0, 0, 1);
}

TEST(Matrices, DirUpBasisAndItsTranspose) {
  Matrix4 m;
  Vec3 up = {0, 0, 1};
  MATRIX_FromDirUp(&m, {0, 1, 0}, &up);
  // g_IdentityMatrix is only filled by MATRIX_InitIdentity, so it runs before the comparison. A
  // direction along y with up along z gives exactly that matrix.
  MATRIX_InitIdentity();
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], g_IdentityMatrix.m[r][c], 1e-6);
  }

  Vec3 dir = {1, 2, 0.5f};
  Vec3 tilted = {0.3f, 0.6f, 1};
  Matrix4 a, b, product;
  // FromDirUp writes up back as a unit vector perpendicular to dir, which the next two checks
  // confirm. A fresh copy, tilted2, then feeds the transposed build.
  MATRIX_FromDirUp(&a, dir, &tilted);
  EXPECT_NEAR(Length(tilted), 1.0f, 1e-5);
  EXPECT_NEAR(Dot(tilted, dir), 0.0f, 1e-5);
  Vec3 tilted2 = {0.3f, 0.6f, 1};
  MATRIX_FromDirUpT(&b, dir, &tilted2);
  // The basis is orthonormal, so the basis times its transpose must be the identity.
  MATRIX_Multiply(&a, &product, &b);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, 1e-5);
  }

  // The other handedness flips the first axis.
  Matrix4 other;
  Vec3 up2 = {0, 0, 1};
  MATRIX_FromDirUp2(&other, {0, 1, 0}, &up2);
  EXPECT_NEAR(other.m[0][0], -1.0f, 1e-6);
}

// Multiply's arguments are (left, out, right). Writing into the left operand must give the same
// result as writing into a separate matrix, so the product cannot be spoiled by overwriting its
// own input.
TEST(Matrices, MultiplyIntoItselfMatchesSeparateOutput) {
  Matrix4 a = Sample(), m = Sample();
  m.m[0][1] = 7;
  Matrix4 separate;
  MATRIX_Multiply(&a, &separate, &m);
  MATRIX_Multiply(&a, &a, &m);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(a.m[r][c], separate.m[r][c]);
  }
  Matrix4 pre = Sample();
  // PreMultiply(&pre, &m) must match Multiply(&Sample, &out, &m), with pre standing in the left
  // place.
  MATRIX_PreMultiply(&pre, &m);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(pre.m[r][c], separate.m[r][c]);
  }
}

TEST(Matrices, ScaleTranslateAndTransformOrder) {
  MATRIX_InitIdentity();
  Matrix4 m = g_IdentityMatrix;
  // PostScale then PostTranslate: (1,1,1) scales to (2,3,4), then moves to (3,4,5).
  MATRIX_PostScale(&m, {2, 3, 4});
  MATRIX_PostTranslate(&m, {1, 1, 1});  // scale first, then move
  Vec3 p;
  MATRIX_TransformPoint(&m, {1, 1, 1}, &p);
  ExpectVec(p, 3, 4, 5);
  // PreTranslate acts before the existing scale: the origin goes to (1,0,0), scales to (2,0,0),
  // then moves to (3,1,1).
  MATRIX_PreTranslate(&m, {1, 0, 0});  // move first, then scale
  MATRIX_TransformPointTo(&m, {0, 0, 0}, &p);
  ExpectVec(p, 3, 1, 1);
  Matrix4 s = g_IdentityMatrix;
  MATRIX_PreScale(&s, {2, 2, 2});
  Vec3 q = {1, 2, 3};
  // The input and output are the same vector here.
  MATRIX_TransformPoint(&s, q, &q);
  ExpectVec(q, 2, 4, 6);
}

TEST(Matrices, RotateAxes) {
  // A quarter turn (pi/2) in radians.
  const f32 quarter = 1.5707964f;
  Vec3 dir = {0, 1, 0}, up = {0, 0, 1};
  MATRIX_RotateAxesX(&dir, &up, quarter);  // pitch: dir turns towards up
  ExpectVec(dir, 0, 0, 1);
  ExpectVec(up, 0, -1, 0);

  dir = {0, 1, 0};
  up = {0, 0, 1};
  MATRIX_RotateAxesY(&dir, &up, quarter);  // roll about dir
  ExpectVec(dir, 0, 1, 0);
  ExpectVec(up, 1, 0, 0);

  dir = {0, 1, 0};
  up = {0, 0, 1};
  MATRIX_RotateAxesZ(&dir, &up, quarter);  // turn about up
  ExpectVec(dir, -1, 0, 0);
  ExpectVec(up, 0, 0, 1);
}

// XFORM_GetMatrix builds the matrix from position, dir, up and scale, sets matrixValid and writes
// up back perpendicular to dir. The point (0,1,0) scales by 2 to (0,2,0) and moves by (5,6,7) to
// (5,8,7). Until matrixValid is cleared, later calls return the old matrix even after position
// changes.
TEST(Transforms, MatrixIsCachedUntilInvalidated) {
  Transform t = {};
  t.position = {5, 6, 7};
  t.dir = {0, 1, 0};
  t.up = {0, 0.2f, 1};
  t.scale = {2, 2, 2};
  Matrix4* m = XFORM_GetMatrix(&t);
  EXPECT_EQ(t.matrixValid, 1);
  EXPECT_NEAR(Dot(t.up, t.dir), 0.0f, 1e-6);  // up written back, re-orthogonalised
  Vec3 p;
  MATRIX_TransformPoint(m, {0, 1, 0}, &p);
  ExpectVec(p, 5, 8, 7);
  t.position = {0, 0, 0};  // changed without clearing the flag: the cache stays
  MATRIX_TransformPoint(XFORM_GetMatrix(&t), {0, 0, 0}, &p);
  ExpectVec(p, 5, 6, 7);
  t.matrixValid = 0;
  MATRIX_TransformPoint(XFORM_GetMatrix(&t), {0, 0, 0}, &p);
  ExpectVec(p, 0, 0, 0);
}

}  // namespace
