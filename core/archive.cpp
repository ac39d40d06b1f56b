// Resource archives. Every count, offset and size from a file is checked against the
// file before use; an archive that does not fit is refused as invalid resources.
#include "core/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "core/app.h"
#include "core/error.h"
#include "core/files.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/text16.h"
#include "core/token.h"
#include "platform/files.h"

// The directory block is read straight from the file and cast to LmoEntry, so the struct sizes and
// field offsets must equal the on-disk layout.
static_assert(sizeof(LmoHeader) == LMO_HEADER_SIZE, "archive header layout");
static_assert(sizeof(LmoEntry) == LMO_ENTRY_SIZE, "archive entry layout");
static_assert(offsetof(LmoEntry, loaded) == LMO_ENTRY_LOADED_AT, "archive entry layout");
static_assert(offsetof(LmoEntry, cid) == LMO_ENTRY_CID_AT, "archive entry layout");
static_assert(offsetof(LmoEntry, offset) == LMO_ENTRY_OFFSET_AT, "archive entry layout");
static_assert(offsetof(LmoEntry, size) == LMO_ENTRY_SIZEFIELD_AT, "archive entry layout");

// The block most recently loaded by LMO_LoadEntry, with "CID_NULL" and no data when there is none.
CurrentContent g_Content = {"CID_NULL", nullptr, 0, 0};

namespace {

// Only the first g_ArchiveCount records are live; the rest stay zeroed by FreeArchive.
LmoArchive g_Archives[LMO_MAX_ARCHIVES];
LmoContentSink g_Sink = {};
i8 g_ArchiveCount = 0;
// Only main archives add their entry count to the total. Progress is counter divided by total,
// taken before the increment, and it is computed only for an entry of a main archive, so the total
// is above zero there.
i32 g_PreloadTotal = 0;
i32 g_PreloadCounter = 0;

const char kBadResources[] = "Invalid LMO Files Found : LM89";

// When keep is 1, a loaded block is not freed by LMO_ResetCurrent and the entry is marked loaded.
// A row with a null loader still walks its entries and advances the progress, which is why PUP
// entries are counted twice.
struct ContentType {
  const char* type;
  LmoLoader loader;
  u8 keep;
};
// The preload order; "-M-" is where the material texts are parsed.
const ContentType kContentTypes[] = {
    {"TEX", LMO_LoadTEX, 0}, {"PAG", nullptr, 0},     {"MTL", LMO_LoadMTL, 1}, {"SND", LMO_LoadSND, 1},
    {"-M-", nullptr, 0},     {"PUP", nullptr, 0},     {"LVL", LMO_LoadLVL, 1}, {"TXT", nullptr, 0},
    {"PFX", LMO_LoadPFX, 1}, {"VSH", nullptr, 0},     {"PAN", LMO_LoadPAN, 1}, {"PUP", LMO_LoadPUP, 1},
    {"LEV", nullptr, 0},     {"BFM", LMO_LoadBFM, 1},
};

// Little-endian: bytes 01 02 00 00 give 513. p[3] is widened to u32 before the 24-bit shift so a
// high byte of 128 or more does not shift into a signed int's sign bit.
u32 ReadU32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }

// Reads exactly size bytes at offset; false on a short read.
bool ReadAt(int fd, void* out, u64 size, u64 offset) {
  // pread may return fewer bytes than asked, so the loop continues from where it stopped. A return
  // of 0 (end of file) or -1 ends it with false. The descriptor's own offset is never moved.
  u8* p = static_cast<u8*>(out);
  while (size > 0) {
    ssize_t n = pread(fd, p, size, static_cast<off_t>(offset));
    if (n <= 0) return false;
    p += n;
    size -= static_cast<u64>(n);
    offset += static_cast<u64>(n);
  }
  return true;
}

// entries points inside header, so it needs no free of its own. Zeroing the record makes a second
// call free nothing.
void FreeArchive(LmoArchive* a) {
  if (a->byCid) MEM_Free(a->byCid, a->fileName);
  if (a->header) MEM_Free(a->header, a->fileName);
  memset(a, 0, sizeof *a);
}

// Look-ups by id are binary searches over this order, not walks of the directory.
bool IndexArchive(LmoArchive* a) {
  // An empty archive keeps byCid null, so FindInArchive returns null for every id.
  if (a->count == 0) return true;
  a->byCid = static_cast<i32*>(MEM_Alloc(static_cast<u32>(a->count) * sizeof(i32), a->fileName));
  if (!a->byCid) return false;
  for (i32 i = 0; i < a->count; ++i) a->byCid[i] = i;
  const LmoEntry* e = a->entries;
  // Because the sort is stable, equal ids keep directory order, which makes lower_bound land on
  // the earliest of them.
  std::stable_sort(a->byCid, a->byCid + a->count, [e](i32 x, i32 y) { return strcmp(e[x].cid, e[y].cid) < 0; });
  return true;
}

// The first entry of the directory with this id, or null.
LmoEntry* FindInArchive(const LmoArchive& a, const char* cid) {
  if (!a.byCid) return nullptr;
  const LmoEntry* e = a.entries;
  const i32* at = std::lower_bound(a.byCid, a.byCid + a.count, cid,
                                   [e](i32 x, const char* id) { return strcmp(e[x].cid, id) < 0; });
  // lower_bound gives the first index whose id is not less than cid; the strcmp confirms it is
  // equal.
  return at != a.byCid + a.count && strcmp(e[*at].cid, cid) == 0 ? &a.entries[*at] : nullptr;
}

// With several archives beside each other, the report names the one at fault.
void NotThisGame(const char* fileName) {
  if (fileName) ERROR_Fatal("LMO file does not match EXE : %s", fileName);
  else ERROR_Fatal("LMO file does not match EXE");
}

// Either resource is skipped by passing -1 or null. Returning false lets callers write return
// Refuse(...).
bool Refuse(const char* fileName, const char* why, int fd, u8* block) {
  LOG_Print("LMO : %s : %s", fileName, why);
  if (fd >= 0) close(fd);
  if (block) MEM_Free(block, fileName);
  ERROR_BadResources(kBadResources);
  return false;
}

}  // namespace

i32 LMO_ArchiveCount() { return g_ArchiveCount; }
LmoArchive* LMO_Archive(i32 index) { return index >= 0 && index < g_ArchiveCount ? &g_Archives[index] : nullptr; }

// All archives found earlier are freed and the counters cleared, so every call starts from
// nothing.
bool LMO_FindArchives(const char* gameId) {
  for (LmoArchive& a : g_Archives) FreeArchive(&a);
  g_ArchiveCount = 0;
  g_PreloadTotal = 0;
  g_PreloadCounter = 0;
  LMO_ResetCurrent();
  std::vector<PLAT_DirEntry> files;
  PLAT_ListDir(".", &files);
  for (const PLAT_DirEntry& f : files) {
    const std::string& n = f.name;
    // "*.lmo": the name ends in ".lmo" in any case, with something before it.
    if (f.isDir || n.size() <= 4 || strcasecmp(n.c_str() + n.size() - 4, ".lmo") != 0) continue;
    // A skipped file returns true, so only a real failure stops the scan, and the archives added
    // before it stay registered.
    if (!LMO_AddArchive(n.c_str(), gameId)) return false;
  }
  return true;
}

bool LMO_CheckHeader(u8* header, const char* fileName) {
  // The header is decoded in place, so the caller's bytes change and the same buffer must not be
  // decoded twice.
  for (u32 i = 0; i < LMO_HEADER_SIZE; ++i) header[i] ^= LMO_HEADER_KEY[i % 8];
  if (memcmp(header, "LMO", 3) != 0) {
    NotThisGame(fileName);
    return false;
  }
  return true;
}

bool LMO_AddArchive(const char* fileName, const char* gameId) {
  if (strlen(fileName) >= sizeof(LmoArchive::fileName)) {  // would not fit the record: skipped
    LOG_Print("LMO : Skipping \"%s\" : the name is too long", fileName);
    return true;
  }
  // Never waits on the open (a FIFO would block start-up for good); only plain files count.
  int fd = open(fileName, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    LOG_Print("LMO : Skipping \"%s\" : it cannot be opened", fileName);
    return true;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    LOG_Print("LMO : Skipping \"%s\" : not a plain file", fileName);
    close(fd);
    return true;
  }
  const u64 fileSize = static_cast<u64>(st.st_size);
  u8 head[LMO_HEADER_SIZE];
  if (!ReadAt(fd, head, LMO_HEADER_SIZE, 0)) {
    close(fd);
    NotThisGame(fileName);
    return false;
  }
  if (!LMO_CheckHeader(head, fileName)) {
    close(fd);
    return false;
  }
  // The fields are unsigned on disk. A value of 2^31 or more turns negative here and is refused on
  // the next line.
  const i32 count = static_cast<i32>(ReadU32(head + LMO_HEADER_COUNT_AT));
  const i32 dirSize = static_cast<i32>(ReadU32(head + LMO_HEADER_DIRSIZE_AT));
  if (count < 0 || dirSize < 0) return Refuse(fileName, "negative count or directory size", fd, nullptr);
  // Computed in u64 so count times the entry size cannot wrap. With a count of 10, the directory
  // must hold the header plus ten entries.
  if (static_cast<u64>(dirSize) < LMO_HEADER_SIZE + static_cast<u64>(LMO_ENTRY_SIZE) * static_cast<u64>(count)) {
    return Refuse(fileName, "directory smaller than its entries", fd, nullptr);
  }
  if (static_cast<u64>(dirSize) > fileSize) return Refuse(fileName, "directory runs past the file", fd, nullptr);

  // dirSize is non-negative and no larger than the file, so the u32 allocation size is exact.
  u8* block = static_cast<u8*>(MEM_Alloc(static_cast<u32>(dirSize), fileName));
  if (!block) {
    close(fd);
    return false;
  }
  if (!ReadAt(fd, block, static_cast<u64>(dirSize), 0)) return Refuse(fileName, "short read", fd, block);
  close(fd);
  // The block was read from offset 0 again, so its first LMO_HEADER_SIZE bytes are the raw header
  // and need their own decode.
  if (!LMO_CheckHeader(block, fileName)) {
    MEM_Free(block, fileName);
    return false;
  }
  LmoEntry* entries = reinterpret_cast<LmoEntry*>(block + LMO_HEADER_SIZE);
  for (i32 i = 0; i < count; ++i) {
    LmoEntry& e = entries[i];
    // Forcing a terminator keeps every strcmp in the sort and the search inside the id field.
    e.cid[LMO_CID_SIZE - 1] = 0;
    // A size of 0xFFFFFFFF is refused because LMO_LoadEntry allocates size + 1, which would wrap
    // to 0 in u32. The u64 sum cannot wrap.
    if (e.size == 0xFFFFFFFFu || static_cast<u64>(e.offset) + e.size > fileSize) {
      return Refuse(fileName, "an entry runs past the file", -1, block);
    }
    // Whatever the file holds in this byte is discarded; an entry counts as loaded only after a
    // kept load.
    e.loaded = 0;
  }

  const i32 n = g_ArchiveCount;
  if (n == LMO_MAX_ARCHIVES) {
    MEM_Free(block, fileName);
    ERROR_Fatal("LMO : Too many LMO files found !");
    return false;
  }
  LmoArchive& a = g_Archives[n];
  snprintf(a.fileName, sizeof a.fileName, "%s", fileName);
  a.header = block;
  a.entries = entries;
  a.count = count;
  a.isMain = 0;
  // The index is built before the game id is read, because LMO_LoadFromArchive finds the id
  // through byCid.
  if (!IndexArchive(&a)) {
    FreeArchive(&a);
    return false;
  }

  // The id entry is loaded unkept. TOK_Close is called before LMO_ResetCurrent frees that block.
  u8* id = LMO_LoadFromArchive(LMO_GAMEID_CID, &a, false);
  bool good = false;
  if (id && TOK_FindKeyword(reinterpret_cast<const char*>(id), "GAMEID")) {
    char word[TOK_WORD_SIZE];
    good = TOK_Word(word) && strcasecmp(word, gameId) == 0;
  }
  TOK_Close();
  LMO_ResetCurrent();
  if (!good) {
    FreeArchive(&a);
    ERROR_BadResources(kBadResources);
    return false;
  }
  std::string mainName = std::string(APP_ProgramName()) + ".lmo";
  // The main archive is the one named like the program plus ".lmo", in any case. Only its entries
  // are preloaded and counted in the progress total.
  a.isMain = strcasecmp(fileName, mainName.c_str()) == 0;
  if (a.isMain) g_PreloadTotal += count;
  // The count rises only at the end, so a refused archive is never visible to the look-ups.
  g_ArchiveCount = static_cast<i8>(n + 1);
  return true;
}

// Archives are searched in the order they were added. When an id appears in two archives, the
// earlier archive wins.
bool LMO_FindCID(const char* cid, LmoArchive** archive, LmoEntry** entry) {
  for (i32 a = 0; a < g_ArchiveCount; ++a) {
    if (LmoEntry* e = FindInArchive(g_Archives[a], cid)) {
      if (archive) *archive = &g_Archives[a];
      if (entry) *entry = e;
      return true;
    }
  }
  return false;
}

bool LMO_CIDExists(const char* cid) { return LMO_FindCID(cid, nullptr, nullptr); }

u8* LMO_LoadEntry(LmoArchive* archive, LmoEntry* entry, bool keep) {
  // The previous current block is always released first. An entry already kept returns null, so it
  // loads once until LMO_ClearLoadedFlag clears its flag.
  LMO_ResetCurrent();
  if (entry->loaded) return nullptr;
  snprintf(g_Content.cid, sizeof g_Content.cid, "%s", entry->cid);
  g_Content.keep = keep;
  int fd = open(archive->fileName, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  u8* data = static_cast<u8*>(MEM_Alloc(entry->size + 1, entry->cid));
  if (!data) {
    close(fd);
    return nullptr;
  }
  bool ok = ReadAt(fd, data, entry->size, entry->offset);
  close(fd);
  if (!ok) {  // the file changed under us: a failed load
    LOG_Print("LMO : Could not read %s from %s", entry->cid, archive->fileName);
    MEM_Free(data, entry->cid);
    return nullptr;
  }
  data[entry->size] = 0;
  g_Content.data = data;
  g_Content.size = entry->size;
  // An unkept block stays current only until the next LMO_ResetCurrent frees it.
  if (keep) entry->loaded = 1;
  return data;
}

u8* LMO_LoadCID(const char* cid, bool keep) {
  LmoArchive* a;
  LmoEntry* e;
  if (!LMO_FindCID(cid, &a, &e)) {
    LMO_ResetCurrent();
    return nullptr;
  }
  return LMO_LoadEntry(a, e, keep);
}

u8* LMO_LoadFromArchive(const char* cid, LmoArchive* archive, bool keep) {
  if (LmoEntry* e = FindInArchive(*archive, cid)) return LMO_LoadEntry(archive, e, keep);
  LMO_ResetCurrent();
  return nullptr;
}

void LMO_ClearLoadedFlag(const char* cid) {
  LmoEntry* e;
  if (LMO_FindCID(cid, nullptr, &e)) e->loaded = 0;
}

void LMO_ResetCurrent() {
  // A kept block is only forgotten here, never freed.
  if (g_Content.data && !g_Content.keep) MEM_Free(g_Content.data, g_Content.cid);
  snprintf(g_Content.cid, sizeof g_Content.cid, "CID_NULL");
  g_Content.data = nullptr;
  g_Content.size = 0;
  g_Content.keep = 0;
}

void LMO_Shutdown() { LMO_ResetCurrent(); }

// The mode must start with 'r' and contain no '+': "rb" passes, while "r+" and "w" are fatal.
FILE* LMO_OpenCID(const char* cid, const char* mode) {
  // Archives are read only: any mode that could write is refused.
  if (!mode || mode[0] != 'r' || strchr(mode, '+')) {
    ERROR_Fatal("LMO_OpenCID used with illegal permissions : %s", cid);
    return nullptr;
  }
  LmoArchive* a;
  LmoEntry* e;
  if (!LMO_FindCID(cid, &a, &e)) {
    LOG_Print("LMO_OpenCID : Could Not Find The CID (%s)", cid);
    return nullptr;
  }
  char16_t name[64];
  STR16_FromUtf8(name, 64, a->fileName);
  FILE* f = FILE_Open(mode, APP_InstallDir(), name);
  if (!f || fseek(f, static_cast<long>(e->offset), SEEK_SET) != 0) {
    if (f) fclose(f);
    LOG_Print("LMO_OpenCID : Could Load The Lmo (%s)", cid);
    return nullptr;
  }
  // The stream replaces the current block; a block not kept by a loader is freed.
  if (g_Content.data && !g_Content.keep) MEM_Free(g_Content.data, g_Content.cid);
  g_Content.data = nullptr;
  // The stream sits at the entry's offset, and g_Content.size tells how many bytes from there
  // belong to it.
  g_Content.size = e->size;
  return f;
}

void LMO_SetContentSink(const LmoContentSink& sink) { g_Sink = sink; }
LmoContentSink LMO_GetContentSink() { return g_Sink; }

void LMO_LoadTempTexture(i32 slot, const char* cid) {
  // All four slot callbacks are needed. A slot that already holds this id is left alone.
  if (!g_Sink.slotHolds || !g_Sink.releaseSlot || !g_Sink.fillSlot || !g_Sink.nameSlot) return;
  if (g_Sink.slotHolds(slot, cid)) return;
  if (!LMO_CIDExists(cid)) return;
  // The block is loaded unkept, so fillSlot receives it while it is current and the next reset
  // frees it.
  u8* data = LMO_LoadCID(cid, false);
  if (!data || g_Content.size == 0) return;
  LOG_Print("Loading Temporary Texture : %s", cid);
  g_Sink.releaseSlot(slot);
  g_Sink.fillSlot(slot, data, g_Content.size);
  char name[LMO_CID_SIZE];
  snprintf(name, sizeof name, "%s", cid);
  g_Sink.nameSlot(slot, name);
}

// Only main archives are walked, in directory order. Each matching id is looked up again through
// every archive, so an earlier archive with the same id supplies the data. The loader runs only
// when the load returns a block, and g_App.quit is tested after every entry, matching or not.
bool LMO_PreloadType(const char* type, LmoLoader loader, bool keep) {
  for (i32 a = 0; a < g_ArchiveCount; ++a) {
    LmoArchive& arc = g_Archives[a];
    if (!arc.isMain) continue;
    for (i32 i = 0; i < arc.count; ++i) {
      LmoEntry& e = arc.entries[i];
      if (strncmp(e.cid, type, 3) == 0) {
        if (loader) {
          LmoArchive* fa;
          LmoEntry* fe;
          if (LMO_FindCID(e.cid, &fa, &fe) && LMO_LoadEntry(fa, fe, keep)) loader();
        }
        // Progress is taken before the increment, so with a total of 200 the frames show 0/200
        // through 199/200.
        f32 progress = static_cast<f32>(g_PreloadCounter) / static_cast<f32>(g_PreloadTotal);
        ++g_PreloadCounter;
        if (g_AppHooks.loadingDraw) g_AppHooks.loadingDraw(progress);
      }
      if (g_App.quit) return false;
    }
  }
  return true;
}

// parseMaterials runs at the "-M-" row: after the TEX, PAG, MTL and SND walks and before the PUP
// and later ones.
bool LMO_PreloadAll() {
  if (g_AppHooks.loadingInit) g_AppHooks.loadingInit();
  for (const ContentType& row : kContentTypes) {
    if (strcmp(row.type, "-M-") == 0) {
      if (g_Sink.parseMaterials) g_Sink.parseMaterials();
    } else if (!LMO_PreloadType(row.type, row.loader, row.keep)) {
      return false;
    }
  }
  if (g_Sink.logMaterials) g_Sink.logMaterials();
  return true;
}

// Each loader forwards the current block to its sink. Without a sink the entry is dropped, and an
// unkept block is freed at the next reset.
void LMO_LoadTEX() {
  if (g_Sink.texture) g_Sink.texture(g_Content.cid, g_Content.data, g_Content.size);
}
void LMO_LoadMTL() {
  if (g_Sink.material) g_Sink.material(g_Content.cid, reinterpret_cast<char*>(g_Content.data));
}
void LMO_LoadSND() {
  if (g_Sink.sound) g_Sink.sound(g_Content.cid, g_Content.data, g_Content.size);
}
void LMO_LoadLVL() {
  if (g_Sink.levelScene) g_Sink.levelScene(g_Content.data, g_Content.size);
}
void LMO_LoadPFX() {
  if (g_Sink.effect) g_Sink.effect(g_Content.cid, g_Content.data, g_Content.size);
}
void LMO_LoadPAN() {
  if (g_Sink.animation) g_Sink.animation(g_Content.cid, g_Content.data, g_Content.size);
}
void LMO_LoadPUP() {
  if (g_Sink.puppet) g_Sink.puppet(g_Content.cid, g_Content.data);
}
void LMO_LoadBFM() {
  if (g_Sink.mesh) g_Sink.mesh(g_Content.cid, g_Content.data, g_Content.size);
}
