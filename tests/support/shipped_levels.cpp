/*
 * Finds the level files under content/levels in the source tree, lists their ids in sorted order
 * and reads any file there whole. In a ZB_SWEEP_SAMPLE build it narrows that list to a small
 * sample.
 */
#include "support/shipped_levels.h"

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <sstream>

std::string TEST_LevelsDir() { return std::string(ZB_SOURCE_DIR) + "/content/levels"; }

std::vector<std::string> TEST_LevelIds() {
  std::vector<std::string> ids;
  // A folder that cannot be opened yields an empty list.
  if (DIR* d = opendir(TEST_LevelsDir().c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      // Only names longer than four characters that end in ".lev" count, so a file named just
      // ".lev" is skipped.
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".lev") == 0) ids.push_back(n.substr(0, n.size() - 4));
    }
    closedir(d);
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

namespace {

// Board width ("DIM") first, then the number of lines, so ties go to the fuller board.
std::pair<int, size_t> BoardSize(const std::string& id) {
  const std::string text = TEST_LevelFile(id + ".lev");
  std::istringstream in(text);
  std::string word;
  int dim = 0;
  while (in >> word)
    if (word == "DIM" && in >> dim) break;
  return {dim, (size_t)std::count(text.begin(), text.end(), '\n')};
}

}  // namespace

std::vector<std::string> TEST_SweepLevelIds() {
  std::vector<std::string> all = TEST_LevelIds();
#ifndef ZB_SWEEP_SAMPLE
  return all;
#else
  std::vector<std::string> sample;
  for (const std::string& id : all)
    if (sample.empty() || sample.back()[0] != id[0]) sample.push_back(id);
  std::vector<std::string> bySize = all;
  // Sorts by (width, line count) in descending order. BoardSize reads the file again on every
  // comparison.
  std::stable_sort(bySize.begin(), bySize.end(),
                   [](const std::string& a, const std::string& b) { return BoardSize(a) > BoardSize(b); });
  for (size_t i = 0; i < bySize.size() && i < 2; i++)
    if (std::find(sample.begin(), sample.end(), bySize[i]) == sample.end()) sample.push_back(bySize[i]);
  std::sort(sample.begin(), sample.end());
  return sample;
#endif
}

std::string TEST_LevelFile(const std::string& name) {
  std::ifstream f(TEST_LevelsDir() + "/" + name, std::ios::binary);
  std::stringstream ss;
  // An unopened file leaves nothing in `ss`, so the result is empty.
  ss << f.rdbuf();
  return ss.str();
}
