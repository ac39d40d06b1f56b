// Archive reader: the input is an archive with its header in plain form (the target
// scrambles it), registered, listed and read entry by entry.
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/archive.h"
#include "core/archive_write.h"

namespace {
std::string g_FuzzDir;
int RemoveOne(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }
void RemoveFuzzDir() {
  if (!g_FuzzDir.empty()) nftw(g_FuzzDir.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}
// A scratch folder made current for the whole run and removed at exit.
void EnterFuzzDir() {
  char name[] = "/tmp/zbfuzzXXXXXX";
  g_FuzzDir = mkdtemp(name);
  if (chdir(g_FuzzDir.c_str()) != 0) abort();
  atexit(RemoveFuzzDir);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_FuzzDir.empty()) EnterFuzzDir();
  std::vector<u8> bytes(data, data + size);
  for (size_t i = 0; i < bytes.size() && i < LMO_HEADER_SIZE; ++i) bytes[i] ^= LMO_HEADER_KEY[i % 8];
  FILE* f = fopen("Fuzz.lmo", "wb");
  if (!f) return 0;
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);

  std::vector<LmoListed> listed;
  std::string error;
  LMOW_List("Fuzz.lmo", &listed, &error);

  g_App.quit = 0;
  if (LMO_FindArchives("ZEMB")) {
    LmoArchive* a = LMO_Archive(0);
    for (i32 i = 0; a && i < a->count; ++i) {
      u8* block = LMO_LoadCID(a->entries[i].cid, false);
      if (block && block[g_Content.size] != 0) abort();
    }
    if (a && a->count > 0) {
      FILE* s = LMO_OpenCID(a->entries[0].cid, "rb");
      if (s) fclose(s);
    }
  }
  LMO_ResetCurrent();
  return 0;
}
