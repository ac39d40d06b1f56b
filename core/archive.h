// Resource archives: registration, lookup by content id, the current content block,
// the preload of the main archive and streams onto entries.
#pragma once
#include <cstdio>
#include "core/archive_format.h"
#include "core/types.h"

typedef char CID[LMO_CID_SIZE];

// The header as stored (after unscrambling).
struct LmoHeader {
  char magic[3];  // "LMO"
  u8 unused0;
  i32 count;
  i32 directorySize;
  u8 unused1[8];
};

// One directory record as stored.
struct LmoEntry {
  u8 unused[252];
  u32 loaded;  // run time: the block was handed over for keeps
  char cid[LMO_CID_SIZE];
  u32 offset;
  u32 size;
};

struct LmoArchive {
  char fileName[64];
  u8* header;         // header and directory, read in one piece
  LmoEntry* entries;  // the directory inside that block
  u8 isMain;          // the program's own archive, "<program>.lmo"
  i32 count;          // entries in the directory (checked against the file)
  i32* byCid;         // entry numbers ordered by content id (directory order among equals)
};

// The one content block handed to a type's loader.
struct CurrentContent {
  CID cid;     // "CID_NULL" when empty
  u8* data;    // size + 1 bytes, a zero byte after the content
  u32 size;
  u8 keep;     // the block belongs to the loader
};
extern CurrentContent g_Content;

constexpr i32 LMO_MAX_ARCHIVES = 10;
typedef void (*LmoLoader)();

bool LMO_FindArchives(const char* gameId);
bool LMO_AddArchive(const char* fileName, const char* gameId);
// Unscrambles the header in place; a wrong magic is a fatal report naming the file.
bool LMO_CheckHeader(u8* header, const char* fileName = nullptr);
bool LMO_FindCID(const char* cid, LmoArchive** archive, LmoEntry** entry);
bool LMO_CIDExists(const char* cid);
u8* LMO_LoadEntry(LmoArchive* archive, LmoEntry* entry, bool keep);
u8* LMO_LoadCID(const char* cid, bool keep);
u8* LMO_LoadFromArchive(const char* cid, LmoArchive* archive, bool keep);
void LMO_ClearLoadedFlag(const char* cid);
void LMO_ResetCurrent();
void LMO_Shutdown();
// A read stream positioned at the entry; the caller reads at most g_Content.size bytes.
FILE* LMO_OpenCID(const char* cid, const char* mode);
void LMO_LoadTempTexture(i32 slot, const char* cid);
bool LMO_PreloadType(const char* type, LmoLoader loader, bool keep);
bool LMO_PreloadAll();

// Where content goes once read: the graphics, sound and scene modules above core.
// The top installs this at start-up; by default the preload reads and keeps its
// entries but hands them to nobody, so tests and tools run the archives alone.
struct LmoContentSink {
  i32 (*texture)(const char* cid, const u8* data, u32 size);
  i32 (*material)(const char* cid, const char* text);
  i32 (*sound)(const char* cid, const u8* data, u32 size);
  void (*levelScene)(const u8* data, u32 size);
  i32 (*effect)(const char* cid, const u8* data, u32 size);
  i32 (*animation)(const char* cid, const u8* data, u32 size);
  i32 (*puppet)(const char* cid, const u8* data);
  i32 (*mesh)(const char* cid, u8* data, u32 size);
  void (*parseMaterials)();  // where the "-M-" row stands
  void (*logMaterials)();    // after the last row
  // The temporary texture slots.
  bool (*slotHolds)(i32 slot, const char* cid);
  void (*releaseSlot)(i32 slot);
  i32 (*fillSlot)(i32 slot, const u8* data, u32 size);
  void (*nameSlot)(i32 slot, const char* name);
};
void LMO_SetContentSink(const LmoContentSink& sink);
LmoContentSink LMO_GetContentSink();  // so that a test can put back the one it found

// The loaders of the content-type table: each passes the current content on.
void LMO_LoadTEX();
void LMO_LoadMTL();
void LMO_LoadSND();
void LMO_LoadLVL();
void LMO_LoadPFX();
void LMO_LoadPAN();
void LMO_LoadPUP();
void LMO_LoadBFM();

// Registered archives, for tests and tools.
i32 LMO_ArchiveCount();
LmoArchive* LMO_Archive(i32 index);
