// The camera and the view transforms.
#include "graphics/camera.h"

#include <algorithm>

#include "core/config.h"
#include "core/random.h"
#include "core/timing.h"
#include "graphics/device.h"
#include "platform/d3d/d3dx.h"

// The base pose that game code writes. CAM_Update copies it into g_Camera every frame, so any
// change made directly to g_Camera's position, direction or up lasts only until the next update.
CameraPose g_CameraPose = {{0, 16, 0}, {1, 0, 0}, {0, 0, 1}};
Camera g_Camera = {};

namespace {

// Before the first update the camera lies at the origin looking along +x with z up
// (the pose's axes), with a field of view of 45 degrees.
f32 s_fov = 0.7853982f;
// Seconds of shake left. CAM_Update counts it down by the frame time and clamps it at 0, while
// CAM_Shake can only raise it.
f32 s_shake = 0.0f;
i32 s_shakeIds[2] = {0, 0};
Matrix4 s_projection, s_view, s_world;
bool s_started = false;

// Runs only once. It copies the pose's axes so that CAM_SetMatrices, if called before the first
// update, builds its view from real axes rather than the zero vectors left by g_Camera = {}.
void StartCamera() {
  if (s_started) return;
  s_started = true;
  g_Camera.direction = g_CameraPose.direction;
  g_Camera.up = g_CameraPose.up;
}

}  // namespace

void CAM_Update() {
  StartCamera();
  s_shake -= g_Time.frameSeconds;
  g_Camera.position = g_CameraPose.position;
  g_Camera.direction = g_CameraPose.direction;
  g_Camera.up = g_CameraPose.up;
  if (s_shake < 0) {
    s_shake = 0;
  } else {
    // The strength is capped at 0.3, so a long shake jolts no harder than a shake of 0.3 seconds.
    f32 a = std::min(s_shake, 0.3f);
    f32 angle1 = RAND_Float(-a, 2 * a) * 0.1f;
    MATRIX_RotateAxesX(&g_Camera.direction, &g_Camera.up, angle1);
    f32 angle2 = RAND_Float(-a, 2 * a) * 0.1f;
    MATRIX_RotateAxesY(&g_Camera.direction, &g_Camera.up, angle2);
  }
  // Shake rotations and pose values written by hand can leave the axes out of unit length or out
  // of square, so they are normalised and made perpendicular before the cross product.
  VEC_Normalise(&g_Camera.direction);
  VEC_Normalise(&g_Camera.up);
  VEC_MakePerpendicular(&g_Camera.direction, &g_Camera.up);
  const Vec3& d = g_Camera.direction;
  const Vec3& u = g_Camera.up;
  // right is direction × up. With the starting pose, d = (1,0,0) and u = (0,0,1), this gives right
  // = (0,−1,0).
  g_Camera.right = {d.y * u.z - d.z * u.y, d.z * u.x - d.x * u.z, d.x * u.y - d.y * u.x};
  s_fov = 0.7853982f;
  // previous starts at zero, so on the first frame delta equals the whole position.
  g_Camera.delta = {g_Camera.position.x - g_Camera.previous.x, g_Camera.position.y - g_Camera.previous.y,
                    g_Camera.position.z - g_Camera.previous.z};
  g_Camera.previous = g_Camera.position;
  CAM_SetMatrices();
}

void CAM_SetMatrices() {
  StartCamera();
  // A height of 0 would divide by zero, so a 4:3 aspect stands in for it.
  f32 aspect = g_Display.height ? (f32)g_Display.width / (f32)g_Display.height : 4.0f / 3.0f;
  D3DXMatrixPerspectiveFovLH(&s_projection.m[0][0], s_fov, aspect, 0.1f, 500.0f);
  const Vec3& p = g_Camera.position;
  const Vec3& d = g_Camera.direction;
  f32 eye[3] = {p.x, p.y, p.z}, at[3] = {p.x + d.x, p.y + d.y, p.z + d.z};
  f32 up[3] = {g_Camera.up.x, g_Camera.up.y, g_Camera.up.z};
  D3DXMatrixLookAtLH(&s_view.m[0][0], eye, at, up);
  // The matrices are built even when there is no device, so CAM_Project and CAM_Unproject still
  // work.
  if (D3dDevice* dev = DEV_Device()) {
    dev->SetTransform(D3DTS_PROJECTION, &s_projection.m[0][0]);
    dev->SetTransform(D3DTS_VIEW, &s_view.m[0][0]);
  }
  CAM_SetIdentityWorld();
}

void CAM_SetIdentityWorld() {
  s_world = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  if (D3dDevice* dev = DEV_Device()) dev->SetTransform(D3DTS_WORLD, &s_world.m[0][0]);
}

void CAM_Project(const Vec3* in, Vec3* out) {
  f32 v[3] = {in->x, in->y, in->z}, r[3];
  // This uses the matrices from the last CAM_SetMatrices and the viewport from the device module.
  D3DXVec3Project(r, v, *DEV_GetViewport(), &s_projection.m[0][0], &s_view.m[0][0], &s_world.m[0][0]);
  *out = {r[0], r[1], r[2]};
}

void CAM_Unproject(const Vec3* in, Vec3* out) {
  f32 v[3] = {in->x, in->y, in->z}, r[3];
  D3DXVec3Unproject(r, v, *DEV_GetViewport(), &s_projection.m[0][0], &s_view.m[0][0], &s_world.m[0][0]);
  *out = {r[0], r[1], r[2]};
}

void CAM_Shake(f32 t) {
  // The longer of the remaining and requested shake is kept, so a short shake never cuts a longer
  // one short.
  if (t > s_shake) s_shake = t;
}

void CAM_ClearShake() {
  s_shake = 0;
  s_shakeIds[0] = s_shakeIds[1] = 0;
}

void CAM_ShakeAck(i32 id) {
  if (id == s_shakeIds[0]) s_shakeIds[1] = id;
}

const Matrix4* CAM_GetView() { return &s_view; }
const Matrix4* CAM_GetProjection() { return &s_projection; }
f32 CAM_GetShakeTime() { return s_shake; }
