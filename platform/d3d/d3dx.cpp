// Texture creation from image files and the matrix helpers.
#include "platform/d3d/d3dx.h"

#include <cmath>
#include <cstring>

#include "platform/d3d/image.h"

// Of the creation options, only device, data, size, info and out are used. The decoded pixels go
// to the device as one level at the file's size. Info is filled only on success, with depth and
// levels 1 and the file's own format and type.
HRESULT D3DXCreateTextureFromFileInMemoryEx(D3dDevice* device, const void* data, u32 size, u32,
                                            u32, u32, u32, u32, u32, u32, u32, u32,
                                            D3dImageInfo* info, void*, D3dTexture** out) {
  *out = nullptr;
  // Checked before decoding. Out is already null, so every failure leaves it null.
  if (!device || !data) return D3DERR_INVALIDCALL;
  D3dDecodedImage image;
  HRESULT hr = D3D_DecodeImage(static_cast<const u8*>(data), size, &image);
  if (D3D_Failed(hr)) return hr;
  // The upload points into image.bits, which lives only until this function returns.
  D3dImageData upload = {image.width, image.height, image.format, image.bits.data(),
                         (u32)image.bits.size()};
  hr = device->CreateTextureFromImage(upload, out);
  if (D3D_Failed(hr)) return hr;
  if (info) *info = {image.width, image.height, 1, 1, image.fileFormat, image.fileType};
  return D3D_OK;
}

namespace {
// Results go through temporaries, so out may be a or b.
void Cross(f32 out[3], const f32 a[3], const f32 b[3]) {
  f32 x = a[1] * b[2] - a[2] * b[1], y = a[2] * b[0] - a[0] * b[2], z = a[0] * b[1] - a[1] * b[0];
  out[0] = x, out[1] = y, out[2] = z;
}
void Normalise(f32 v[3]) {
  f32 l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero vector is left as it is.
  if (l > 0) v[0] /= l, v[1] /= l, v[2] /= l;
}
f32 Dot(const f32 a[3], const f32 b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// (v, 1) times m, divided by w.
void TransformCoord(f32 out[3], const f32 v[3], const f32 m[16]) {
  f32 r[4];
  for (int c = 0; c < 4; ++c) r[c] = v[0] * m[c] + v[1] * m[4 + c] + v[2] * m[8 + c] + m[12 + c];
  // A w of 0 is taken as 1, so the point passes undivided.
  f32 w = r[3] != 0 ? r[3] : 1.0f;
  out[0] = r[0] / w, out[1] = r[1] / w, out[2] = r[2] / w;
}
}  // namespace

// ys is the cotangent of half the vertical field. Example: a fovY of pi/2 gives ys 1, and an
// aspect of 4/3 then gives xs 0.75. The third column maps view depth zn to 0 and zf to 1 after the
// divide by w; out[11] makes w the view z.
void D3DXMatrixPerspectiveFovLH(f32 out[16], f32 fovY, f32 aspect, f32 zn, f32 zf) {
  f32 ys = 1.0f / std::tan(fovY * 0.5f), xs = ys / aspect;
  std::memset(out, 0, 64);
  out[0] = xs;
  out[5] = ys;
  out[10] = zf / (zf - zn);
  out[11] = 1.0f;
  out[14] = -zn * zf / (zf - zn);
}

// z points from eye to at, x is up cross z, and y is z cross x. They are written as columns, with
// the eye's negated projections in the last row. If at equals eye, every axis stays zero.
void D3DXMatrixLookAtLH(f32 out[16], const f32 eye[3], const f32 at[3], const f32 up[3]) {
  f32 z[3] = {at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]}, x[3], y[3];
  Normalise(z);
  Cross(x, up, z);
  Normalise(x);
  Cross(y, z, x);
  const f32 m[16] = {x[0], y[0], z[0], 0, x[1], y[1], z[1], 0, x[2], y[2], z[2], 0,
                     -Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1};
  std::memcpy(out, m, 64);
}

// Built in a temporary, so out may be m.
void D3DXMatrixTranspose(f32 out[16], const f32 m[16]) {
  f32 t[16];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t[c * 4 + r] = m[r * 4 + c];
  std::memcpy(out, t, 64);
}

// Row r of a times column c of b goes into a temporary, so out may alias either input, as
// D3DXVec3Project does.
void D3DXMatrixMultiply(f32 out[16], const f32 a[16], const f32 b[16]) {
  f32 t[16];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      t[r * 4 + c] = a[r * 4] * b[c] + a[r * 4 + 1] * b[4 + c] + a[r * 4 + 2] * b[8 + c] +
                     a[r * 4 + 3] * b[12 + c];
  std::memcpy(out, t, 64);
}

bool D3DXMatrixInverse(f32 out[16], const f32 m[16]) {
  // Gauss-Jordan elimination with partial pivoting, in double precision.
  double a[4][8];
  // The left half is m and the right half the identity. Once elimination turns the left into the
  // identity, the right half is the inverse.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 8; ++c) a[r][c] = c < 4 ? m[r * 4 + c] : (c - 4 == r ? 1.0 : 0.0);
  for (int col = 0; col < 4; ++col) {
    int p = col;
    for (int r = col + 1; r < 4; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[p][col])) p = r;
    // A pivot below 1e-12 counts as singular, and out is left untouched.
    if (std::fabs(a[p][col]) < 1e-12) return false;
    for (int c = 0; c < 8; ++c) std::swap(a[col][c], a[p][c]);
    double inv = 1.0 / a[col][col];
    for (int c = 0; c < 8; ++c) a[col][c] *= inv;
    for (int r = 0; r < 4; ++r) {
      if (r == col) continue;
      double f = a[r][col];
      for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
    }
  }
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[r * 4 + c] = (f32)a[r][c + 4];
  return true;
}

void D3DXVec3Project(f32 out[3], const f32 v[3], const D3dViewport& vp, const f32 projection[16],
                     const f32 view[16], const f32 world[16]) {
  f32 m[16], p[3];
  D3DXMatrixMultiply(m, world, view);
  D3DXMatrixMultiply(m, m, projection);
  TransformCoord(p, v, m);
  out[0] = vp.x + (1.0f + p[0]) * vp.width * 0.5f;
  out[1] = vp.y + (1.0f - p[1]) * vp.height * 0.5f;
  out[2] = vp.minZ + p[2] * (vp.maxZ - vp.minZ);
}

void D3DXVec3Unproject(f32 out[3], const f32 v[3], const D3dViewport& vp,
                       const f32 projection[16], const f32 view[16], const f32 world[16]) {
  f32 m[16], inv[16];
  D3DXMatrixMultiply(m, world, view);
  D3DXMatrixMultiply(m, m, projection);
  // A singular matrix gives the origin.
  if (!D3DXMatrixInverse(inv, m)) {
    out[0] = out[1] = out[2] = 0;
    return;
  }
  f32 range = vp.maxZ - vp.minZ;
  // Undoes D3DXVec3Project's viewport mapping. A zero width, height or depth range gives 0 on that
  // axis instead of a division by zero.
  f32 n[3] = {vp.width ? (v[0] - vp.x) * 2.0f / vp.width - 1.0f : 0.0f,
              vp.height ? 1.0f - (v[1] - vp.y) * 2.0f / vp.height : 0.0f,
              range != 0 ? (v[2] - vp.minZ) / range : 0.0f};
  TransformCoord(out, n, inv);
}
