// Heap allocation with caller names, and the per-frame scratch allocator.
#pragma once
#include "core/types.h"

// One block of the frame allocator: the header, then 1024 bytes of storage.
struct MEM_F_Buffer {
  u8* data;            // the 1024 bytes right behind the header
  u32 used;            // bytes handed out from this buffer in this frame
  MEM_F_Buffer* next;  // next buffer of the chain, null at the end
};

constexpr i32 MEM_F_BUFFER_SIZE = 1024;

void* MEM_Alloc(u32 size, const char* caller);
void* MEM_AllocZero(u32 size, const char* caller);
void MEM_Free(void* block, const char* caller);

void MEM_F_Init();
MEM_F_Buffer* MEM_F_NewBuffer(MEM_F_Buffer* previous);
void MEM_F_Reset();
void MEM_F_Restart();
// Counts the rewinds of the scratch (MEM_F_Reset, MEM_F_Restart): what was taken under
// another count is gone.
u32 MEM_F_Generation();
// Scratch that lives until the next MEM_F_Reset; at most 1023 bytes, never freed by the caller.
void* MEM_F_Alloc(i32 size);

// Whole-file helpers of the level editor; paths are UTF-8.
u8* MEM_LoadFile(const char* path, u32* outSize);
bool MEM_SaveFile(const char* path, const void* data, u32 size);
