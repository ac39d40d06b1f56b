// The sound-device surface the sample bank uses: a device, a primary buffer whose format
// can be set, and sample buffers with volume, pan, frequency, duplicates, status,
// lock/unlock, play, stop, play cursor and restore. Results are the usual 32-bit result
// codes: 0 success, 1 "false", negative on failure. Implemented on OpenAL Soft; no OpenAL
// type shows here.
#pragma once
#include "core/types.h"

typedef i32 DsResult;

constexpr DsResult DS_OK = 0;
constexpr DsResult DS_FALSE = 1;
constexpr DsResult DSE_FAIL = (i32)0x80004005u;
constexpr DsResult DSE_INVALIDARG = (i32)0x80070057u;
constexpr DsResult DSE_OUTOFMEMORY = (i32)0x8007000Eu;
constexpr DsResult DSE_NOTINITIALIZED = (i32)0x800401F0u;
constexpr DsResult DSERR_ALLOCATED = (i32)0x8878000Au;
constexpr DsResult DSERR_CONTROLUNAVAIL = (i32)0x8878001Eu;
constexpr DsResult DSERR_INVALIDCALL = (i32)0x88780032u;
constexpr DsResult DSERR_BADFORMAT = (i32)0x88780064u;
constexpr DsResult DSERR_NODRIVER = (i32)0x88780078u;
constexpr DsResult DSERR_BUFFERLOST = (i32)0x88780096u;

// Buffer description flags.
constexpr u32 DSBCAPS_PRIMARYBUFFER = 0x1;
constexpr u32 DSBCAPS_LOCSOFTWARE = 0x8;
constexpr u32 DSBCAPS_CTRLFREQUENCY = 0x20;
constexpr u32 DSBCAPS_CTRLPAN = 0x40;
constexpr u32 DSBCAPS_CTRLVOLUME = 0x80;
constexpr u32 DSBCAPS_GLOBALFOCUS = 0x8000;

// Status bits, play flags and the cooperative level.
constexpr u32 DSBSTATUS_PLAYING = 0x1;
constexpr u32 DSBSTATUS_BUFFERLOST = 0x2;
constexpr u32 DSBSTATUS_LOOPING = 0x4;
constexpr u32 DSBPLAY_LOOPING = 0x1;
constexpr u32 DSSCL_PRIORITY = 0x2;

constexpr i32 DSBVOLUME_MIN = -10000;
constexpr i32 DSBVOLUME_MAX = 0;
constexpr i32 DSBPAN_LEFT = -10000;
constexpr i32 DSBPAN_RIGHT = 10000;
constexpr u32 DSBFREQUENCY_ORIGINAL = 0;
constexpr u32 DSBFREQUENCY_MIN = 100;
constexpr u32 DSBFREQUENCY_MAX = 200000;
constexpr u16 DS_FORMAT_PCM = 1;

struct DsWaveFormat {
  u16 formatTag;
  u16 channels;
  u32 samplesPerSec;
  u32 avgBytesPerSec;
  u16 blockAlign;
  u16 bitsPerSample;
  u16 extraSize;
};

struct DsGuid {
  u32 data1;
  u16 data2;
  u16 data3;
  u8 data4[8];
};

constexpr u32 DS_BUFFERDESC_SIZE = 36;

struct DsBufferDesc {
  u32 size;  // DS_BUFFERDESC_SIZE
  u32 flags;
  u32 bufferBytes;
  u32 reserved;
  const DsWaveFormat* format;
  DsGuid algorithm;
};

struct DsDevice;
struct DsBuffer;

// The default output device (or the loopback device, see DS_SetLoopback).
DsResult DS_Create(DsDevice** out);
u32 DS_Release(DsDevice* device);
DsResult DS_SetCooperativeLevel(DsDevice* device, void* window, u32 level);
DsResult DS_CreateSoundBuffer(DsDevice* device, const DsBufferDesc* desc, DsBuffer** out);
DsResult DS_DuplicateSoundBuffer(DsDevice* device, DsBuffer* original, DsBuffer** out);
// False once the output has gone away during the run (unplugged, server gone).
bool DS_IsConnected(DsDevice* device);

u32 DSB_Release(DsBuffer* buffer);
DsResult DSB_SetFormat(DsBuffer* buffer, const DsWaveFormat* format);
DsResult DSB_GetStatus(DsBuffer* buffer, u32* status);
// The buffer's memory lives in the mixer: a lock hands out a block holding the buffer's
// bytes, and the unlock uploads them.
DsResult DSB_Lock(DsBuffer* buffer, u32 offset, u32 bytes, void** ptr1, u32* bytes1, void** ptr2,
                  u32* bytes2, u32 flags);
DsResult DSB_Unlock(DsBuffer* buffer, void* ptr1, u32 bytes1, void* ptr2, u32 bytes2);
DsResult DSB_Play(DsBuffer* buffer, u32 reserved, u32 priority, u32 flags);
DsResult DSB_Stop(DsBuffer* buffer);
DsResult DSB_SetCurrentPosition(DsBuffer* buffer, u32 position);
DsResult DSB_GetCurrentPosition(DsBuffer* buffer, u32* play, u32* write);
DsResult DSB_SetVolume(DsBuffer* buffer, i32 volume);
DsResult DSB_GetVolume(DsBuffer* buffer, i32* volume);
DsResult DSB_SetPan(DsBuffer* buffer, i32 pan);
DsResult DSB_GetPan(DsBuffer* buffer, i32* pan);
DsResult DSB_SetFrequency(DsBuffer* buffer, u32 frequency);
DsResult DSB_GetFrequency(DsBuffer* buffer, u32* frequency);
DsResult DSB_Restore(DsBuffer* buffer);

// The name of a result code ("DSERR_NODRIVER", "E_FAIL", ...).
const char* DS_ResultName(DsResult result);

// Test support. With a rate other than 0, DS_Create opens OpenAL's loopback device
// (stereo float at that rate) instead of the output; nothing is heard, and the mix
// advances only through DS_RenderLoopback. DS_NO_DEVICE makes DS_Create fail as on a
// machine without sound.
constexpr u32 DS_NO_DEVICE = 0xFFFFFFFFu;
void DS_SetLoopback(u32 rate);
bool DS_RenderLoopback(DsDevice* device, f32* stereoOut, u32 frames);
// Makes the device report itself disconnected, as an unplugged output would.
void DS_SimulateDisconnect(DsDevice* device);
// Makes a buffer lost, as when another program took the device: its bytes are gone,
// it reports DSBSTATUS_BUFFERLOST and refuses to play until restored and refilled.
void DS_SimulateBufferLoss(DsBuffer* buffer);
// The device that DS_Create made last and has not been released (null when none).
DsDevice* DS_CurrentDevice();
