#include "support/shipped_levels.h"

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <sstream>

std::string TEST_LevelsDir() { return std::string(ZB_SOURCE_DIR) + "/content/levels"; }

std::vector<std::string> TEST_LevelIds() {
  std::vector<std::string> ids;
  if (DIR* d = opendir(TEST_LevelsDir().c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".lev") == 0) ids.push_back(n.substr(0, n.size() - 4));
    }
    closedir(d);
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::string TEST_LevelFile(const std::string& name) {
  std::ifstream f(TEST_LevelsDir() + "/" + name, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}
