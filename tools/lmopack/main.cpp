// lmopack MANIFEST OUT.lmo  builds a resource archive from a manifest ("<id> <file>" lines)
// lmopack --list FILE       prints an archive's directory
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/archive_write.h"

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "--list") == 0) {
    std::vector<LmoListed> entries;
    std::string error;
    if (!LMOW_List(argv[2], &entries, &error)) {
      fprintf(stderr, "lmopack: %s: %s\n", argv[2], error.c_str());
      return 1;
    }
    printf("%zu entries\n", entries.size());
    for (const LmoListed& e : entries) printf("%-31s %10u %10u\n", e.cid.c_str(), e.offset, e.size);
    return 0;
  }
  if (argc != 3 || argv[1][0] == '-') {
    fprintf(stderr, "usage: lmopack MANIFEST OUT.lmo\n       lmopack --list FILE\n");
    return 2;
  }
  std::vector<LmoSource> sources;
  std::string error;
  if (!LMOW_ReadManifest(argv[1], &sources, &error) || !LMOW_Write(argv[2], sources, &error)) {
    fprintf(stderr, "lmopack: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
