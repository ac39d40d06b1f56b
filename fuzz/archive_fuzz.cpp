// Archive reader: the input is an archive with its header in plain form (the target
// scrambles it), registered, listed and read entry by entry.
#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/fuzz_dir.h"
#include "core/app.h"
#include "core/archive.h"
#include "core/archive_write.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzdir::Enter();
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
