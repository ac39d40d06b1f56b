// Vectors, row-major matrices used with row vectors (translation in the last row,
// A x B applies A first), and transforms with a lazily rebuilt world matrix.
#pragma once
#include "core/types.h"

struct Vec3 {
  f32 x, y, z;
};

struct Matrix4 {
  f32 m[4][4];  // m[row][column]
};

struct Transform {
  Vec3 position;
  Vec3 dir;    // the local second axis
  Vec3 up;     // the local third axis
  Vec3 scale;
  u8 matrixValid;  // cleared by whoever changes the four vectors
  Matrix4 world;
};

extern Matrix4 g_IdentityMatrix;

void VEC_Add(Vec3* self, Vec3 v);
Vec3* VEC_Normalise(Vec3* self);
f32 VEC_NormaliseLength(Vec3* self);
Vec3* VEC_SetLength(Vec3* self, f32 len);
Vec3* VEC_MakePerpendicular(Vec3* self, Vec3* v);

void MATRIX_PreMultiply(Matrix4* self, const Matrix4* m);
void MATRIX_Multiply(const Matrix4* self, Matrix4* out, const Matrix4* m);  // out := m x self
void MATRIX_PreScale(Matrix4* self, Vec3 s);
void MATRIX_PostScale(Matrix4* self, Vec3 s);
void MATRIX_PreTranslate(Matrix4* self, Vec3 t);
void MATRIX_PostTranslate(Matrix4* self, Vec3 t);
void MATRIX_TransformPoint(const Matrix4* self, Vec3 p, Vec3* out);
void MATRIX_TransformPointTo(const Matrix4* self, Vec3 p, Vec3* out);
void MATRIX_InitIdentity();
void MATRIX_FromDirUp(Matrix4* self, Vec3 dir, Vec3* up);
void MATRIX_FromDirUpT(Matrix4* self, Vec3 dir, Vec3* up);
void MATRIX_FromDirUp2(Matrix4* self, Vec3 dir, Vec3* up);
void MATRIX_FromDirUp2T(Matrix4* self, Vec3 dir, Vec3* up);
void MATRIX_RotateAxesX(Vec3* dir, Vec3* up, f32 angle);
void MATRIX_RotateAxesY(Vec3* dir, Vec3* up, f32 angle);
void MATRIX_RotateAxesZ(Vec3* dir, Vec3* up, f32 angle);

Matrix4* XFORM_GetMatrix(Transform* self);
