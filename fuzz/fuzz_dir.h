// A scratch folder made current for the whole fuzz run and removed at exit, for
// targets whose code under test reads and writes files by relative name.
#pragma once
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace fuzzdir {
inline std::string& Path() {
  static std::string path;
  return path;
}
inline int RemoveOne(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }
inline void Remove() {
  if (!Path().empty()) nftw(Path().c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}
// Makes the folder on the first call; later calls do nothing.
inline void Enter() {
  if (!Path().empty()) return;
  char name[] = "/tmp/zbfuzzXXXXXX";
  if (!mkdtemp(name)) abort();
  Path() = name;
  if (chdir(name) != 0) abort();
  atexit(Remove);
}
}  // namespace fuzzdir
