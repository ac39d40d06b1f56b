// Heap blocks with caller names, and the frame allocator: a chain of 1 KB buffers
// rewound at the start of every frame.
#include "core/memory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/config.h"
#include "core/error.h"
#include "core/log.h"
#include "platform/files.h"

namespace {
// Head of the scratch chain; its buffers survive every MEM_F_Reset and are only freed by
// MEM_F_Restart.
MEM_F_Buffer* g_First = nullptr;
// Buffer that MEM_F_Alloc takes from; within a frame it only moves forward along the chain.
MEM_F_Buffer* g_Current = nullptr;

unsigned long long Address(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)); }
}  // namespace

void* MEM_Alloc(u32 size, const char* caller) {
  // A zero-byte request still gets its own one-byte block.
  void* block = malloc(size ? size : 1);
  if (!block) {
    if (caller) {
      ERROR_Fatal("No Memory : ME1 : Size %u : Caller \"%s\"", size, caller);
    } else {
      ERROR_Fatal("No Memory : ME0 : Size %u", size);
    }
    return nullptr;
  }
  if (g_Config.logMem) {
    if (caller) {
      LOG_Print("%s allocated %u bytes at %llu", caller, size, Address(block));
    } else {
      LOG_Print("'Unknown' allocated %u bytes at %llu", size, Address(block));
    }
  }
  return block;
}

void* MEM_AllocZero(u32 size, const char* caller) {
  void* block = MEM_Alloc(size, caller);
  if (block) memset(block, 0, size);
  return block;
}

void MEM_Free(void* block, const char* caller) {
  // A null block never reaches free; it is only reported, and only when memory logging is on.
  if (!block) {
    if (g_Config.logMem) {
      if (caller) {
        LOG_Fatal("%s : Cannot free NULL memory", caller);
      } else {
        LOG_Fatal("Cannot free NULL memory");
      }
    }
    return;
  }
  if (g_Config.logMem) {
    if (caller) {
      LOG_Print("%s freed %llu", caller, Address(block));
    } else {
      LOG_Print("'Unknown' freed at %llu", Address(block));
    }
  }
  free(block);
}

MEM_F_Buffer* MEM_F_NewBuffer(MEM_F_Buffer* previous) {
  // Header and storage come from one allocation, so freeing the header releases the storage too.
  auto* b = static_cast<MEM_F_Buffer*>(MEM_Alloc(sizeof(MEM_F_Buffer) + MEM_F_BUFFER_SIZE, "New MEM_F_Buffer"));
  if (!b) return nullptr;
  // Storage starts right past the header, sizeof(MEM_F_Buffer) bytes on.
  b->data = reinterpret_cast<u8*>(b + 1);
  b->used = 0;
  b->next = nullptr;
  if (previous) previous->next = b;
  return b;
}

void MEM_F_Init() {
  g_First = g_Current = MEM_F_NewBuffer(nullptr);
}

namespace {
u32 s_scratchGeneration = 0;
}

u32 MEM_F_Generation() { return s_scratchGeneration; }

void MEM_F_Reset() {
  // The new count tells holders of older scratch that its bytes may be handed out again.
  ++s_scratchGeneration;
  // Buffers are emptied, not freed, so a frame that once needed three buffers reuses all three
  // without new heap calls.
  for (MEM_F_Buffer* b = g_First; b; b = b->next) b->used = 0;
  g_Current = g_First;
}

// Unlike MEM_F_Reset, gives every buffer back to the heap and starts over with a single one.
void MEM_F_Restart() {
  ++s_scratchGeneration;
  MEM_F_Buffer* b = g_First;
  while (b) {
    MEM_F_Buffer* next = b->next;
    MEM_Free(b, nullptr);
    b = next;
  }
  g_First = g_Current = nullptr;
  MEM_F_Init();
}

void* MEM_F_Alloc(i32 size) {
  // Sizes of 1024 and more cannot fit any buffer and are refused.
  if (size >= MEM_F_BUFFER_SIZE || size < 0) {
    LOG_Fatal("MEM_F_Alloc : Trying to allocate too much at once");
    return nullptr;
  }
  if (!g_Current) MEM_F_Init();  // scratch asked for before start-up
  if (!g_Current) return nullptr;
  // A request must be strictly smaller than what is left: with 1000 bytes used, 23 bytes fit but
  // 24 move on.
  if (static_cast<u32>(size) >= MEM_F_BUFFER_SIZE - g_Current->used) {
    // A buffer chained by an earlier frame is reused before a new one is made.
    MEM_F_Buffer* next = g_Current->next ? g_Current->next : MEM_F_NewBuffer(g_Current);
    if (!next) return nullptr;
    g_Current = next;
  }
  void* p = g_Current->data + g_Current->used;
  g_Current->used += static_cast<u32>(size);
  return p;
}

u8* MEM_LoadFile(const char* path, u32* outSize) {
  if (outSize) *outSize = 0;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  off_t end = lseek(fd, 0, SEEK_END);
  // Files of 0xFFFFFFFF bytes and more are refused so that size + 1 below cannot wrap to 0.
  if (end < 0 || end >= 0xFFFFFFFF || lseek(fd, 0, SEEK_SET) != 0) {
    close(fd);
    return nullptr;
  }
  u32 size = static_cast<u32>(end);
  // One zero-filled byte more than the file, so the contents end with a NUL and can be parsed as
  // text.
  u8* block = static_cast<u8*>(MEM_AllocZero(size + 1, path));
  if (!block) {
    close(fd);
    return nullptr;
  }
  u32 got = 0;
  while (got < size) {
    ssize_t n = read(fd, block + got, size - got);
    if (n <= 0) break;
    got += static_cast<u32>(n);
  }
  close(fd);
  if (got != size) {  // a short read is a failed load
    MEM_Free(block, path);
    return nullptr;
  }
  block[size] = 0;
  if (outSize) *outSize = size;
  return block;
}

bool MEM_SaveFile(const char* path, const void* data, u32 size) {
  std::string why;
  if (PLAT_WriteFileAtomic(path, data, size, &why)) return true;
  LOG_Print("MEM_SaveFile : Could not write \"%s\" : %s", path, why.c_str());
  return false;
}
