// The one device everything is drawn through: created at start-up, reset for a new
// window mode and after a loss, tested once a frame; viewport, clear and present.
//
// Tests: either run DEV_GameInit with a RecordingObject installed through
// D3D_SetObjectForTests (see platform/d3d/recording.h), or make any device current
// with DEV_SetDeviceForTests (e.g. a RecordingDevice of the test's own); both leave
// the render-state cache reset.
#pragma once
#include "core/types.h"
#include "platform/d3d/device.h"

constexpr i32 DEV_CARD_NAME_SIZE = 512;
extern char CardName[DEV_CARD_NAME_SIZE];  // the adapter; "No Card Found" until known

D3dDevice* DEV_Device();  // null until DEV_GameInit has created it
void DEV_SetDeviceForTests(D3dDevice* device);
const D3dViewport* DEV_GetViewport();
const D3dDisplayMode* DEV_GetDesktopMode();

HRESULT DEV_GameInit();
HRESULT DEV_ModeChange(bool recentre);
bool DEV_CheckDevice();
void DEV_ToWindowed();
void DEV_PlaceWindow(bool recentre);
void DEV_LogCaps(const D3dCaps* caps);
void DEV_SetViewport(i32 width, i32 height);
void DEV_Clear(bool depthToo, i32 r, i32 g, i32 b);
void DEV_Present();
