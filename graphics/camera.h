// The camera: a base pose written by game code, rebuilt once a frame (with shake) into
// the projection and view matrices on the device; projection of points to the screen.
#pragma once
#include "core/maths.h"
#include "core/types.h"

struct CameraPose {
  Vec3 position;   // initial (0, 16, 0)
  Vec3 direction;  // initial (1, 0, 0)
  Vec3 up;         // initial (0, 0, 1)
};

struct Camera {
  Vec3 previous;
  Vec3 position;
  Vec3 direction;  // unit
  Vec3 up;         // unit, perpendicular to direction
  Vec3 right;      // direction x up
  Vec3 delta;      // position - previous position
};

extern CameraPose g_CameraPose;
extern Camera g_Camera;

void CAM_Update();
void CAM_SetMatrices();
void CAM_SetIdentityWorld();
void CAM_Project(const Vec3* in, Vec3* out);
void CAM_Unproject(const Vec3* in, Vec3* out);
void CAM_Shake(f32 t);
void CAM_ClearShake();
void CAM_ShakeAck(i32 id);

const Matrix4* CAM_GetView();
const Matrix4* CAM_GetProjection();
f32 CAM_GetShakeTime();
