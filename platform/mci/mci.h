// Playback of one MP3 file per window, as the media-window calls the MP3 player makes:
// create with a file, length, position, volume 0..1000, play, stop, destroy. Decoding is
// libmpg123 streaming into a queue of the current sound device's source. Length and
// position are in milliseconds; at the end of the file the position equals the length.
// A file that does not decode has length 0.
#pragma once
#include "core/types.h"

struct MciWindow;

constexpr u32 MCI_WS_CHILD = 0x40000000;
constexpr u32 MCIWNDF_NOPLAYBAR = 0x8;

MciWindow* MCIWnd_Create(void* parent, void* instance, u32 style, const char16_t* path);
i32 MCIWnd_GetLength(MciWindow* window);
// Also keeps the stream fed: the player asks for it every frame.
i32 MCIWnd_GetPosition(MciWindow* window);
void MCIWnd_SetVolume(MciWindow* window, i32 volume);
void MCIWnd_Play(MciWindow* window);
void MCIWnd_Stop(MciWindow* window);
void MCIWnd_Destroy(MciWindow* window);
