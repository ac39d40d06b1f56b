// The key/value file standing in for the registry. Format, one value a line:
//   <name> TAB sz|dword TAB <value>
// with "\\", "\t", "\r" and "\n" escaped in names and values. Unknown lines are kept out.
#include "platform/registry.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "platform/files.h"

namespace {

// A stored value: isDword tells which of the two types its line carried, and text holds a dword as
// its decimal digits, so both types share one form in the file and in memory.
struct Value {
  bool isDword;
  std::string text;
};

// The single store: open is set only by a successful PLAT_RegOpen, and values is reloaded from the
// file before every read and write, so it mirrors the file rather than caching it.
struct Store {
  bool open = false;
  bool cut = false;  // the file was longer than what is read of it
  std::string path;
  std::map<std::string, Value> values;
};
Store g_Store;

// Backslash is escaped along with the rest, so a real tab becomes backslash-t while a literal
// backslash followed by t becomes three characters, and Unescape can tell the two apart.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  return out;
}

// A backslash followed by anything other than t, r or n gives that character, so a doubled
// backslash gives one and backslash-x gives x; a lone backslash at the very end is kept.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    out += c == 't' ? '\t' : c == 'r' ? '\r' : c == 'n' ? '\n' : c;
  }
  return out;
}

void Load() {
  g_Store.values.clear();
  std::vector<unsigned char> bytes;
  // When the read fails, the values stay empty and read as an empty store.
  if (!PLAT_ReadFile(g_Store.path.c_str(), &bytes, PLAT_REG_READ_LIMIT, &g_Store.cut)) return;
  // The store holds a few short values: a huge file would only slow every read down.
  if (g_Store.cut) {
    while (!bytes.empty() && bytes.back() != '\n') bytes.pop_back();  // no line cut in two
  }
  std::string all(bytes.begin(), bytes.end());
  size_t pos = 0;
  // Splits on '\n', and a final line without one is still read; a CRLF line loses its '\r', and
  // '#' lines such as the header Save writes are skipped.
  while (pos < all.size()) {
    size_t end = all.find('\n', pos);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // Both tabs must be present, or the line is skipped. The name is all before the first tab and
    // the value all after the second, e.g. "Volume\tdword\t80" gives name Volume, type dword, text
    // "80".
    size_t t1 = line.find('\t');
    size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
    if (t2 == std::string::npos) continue;
    std::string type = line.substr(t1 + 1, t2 - t1 - 1);
    if (type != "sz" && type != "dword") continue;
    // A later line with the same name overwrites an earlier one.
    g_Store.values[Unescape(line.substr(0, t1))] = {type == "dword", Unescape(line.substr(t2 + 1))};
  }
}

// Writes the whole map in name order after the header; lines Load skipped are not written back, so
// the first save drops them from the file.
bool Save() {
  std::string text = "# Stored values of Zembricks\n";
  for (const auto& kv : g_Store.values) {
    text += Escape(kv.first) + (kv.second.isDword ? "\tdword\t" : "\tsz\t") + Escape(kv.second.text) + "\n";
  }
  return PLAT_WriteFileAtomic(g_Store.path.c_str(), text.data(), text.size(), nullptr);
}

// Reloads first so another run's changes survive, and on a failed save puts the one entry back as
// it was, so the map never holds a value the file lacks.
bool Set(const char* name, const Value& v) {
  if (!g_Store.open || !name) return false;
  Load();  // pick up changes made by another run meanwhile
  Value old;
  bool had = g_Store.values.count(name) != 0;
  if (had) old = g_Store.values[name];
  g_Store.values[name] = v;
  if (Save()) return true;
  if (had) {
    g_Store.values[name] = old;
  } else {
    g_Store.values.erase(name);
  }
  return false;
}

}  // namespace

// Starts from a fresh store, so every failure leaves it closed. Builds the config folder, then one
// subfolder per key part, then makes sure Registry.txt exists before the first load.
bool PLAT_RegOpen(const char* keyPath, std::string* errorOut) {
  g_Store = Store();
  std::string base = PLAT_ConfigHome();
  if (base.empty()) {
    if (errorOut) *errorOut = "no configuration folder (HOME and XDG_CONFIG_HOME unset)";
    return false;
  }
  // "Software\Maker\Program" becomes <config>/Maker/Program.
  std::string key = PLAT_ToUtf8(PLAT_ToUtf16(keyPath).c_str(), true);
  // Only a leading "Software/" is removed; any other first part becomes a folder too.
  if (key.compare(0, 9, "Software/") == 0) key = key.substr(9);
  // The configuration folder itself may not exist yet on a fresh account.
  for (size_t i = 1; i <= base.size(); ++i) {
    // Stops at each '/' and at the end, so "/home/u/.config" checks "/home", "/home/u", then the
    // whole path; starting at 1 skips the empty part before a leading '/'.
    if (i < base.size() && base[i] != '/') continue;
    std::string part = base.substr(0, i);
    if (!PLAT_IsDir(part.c_str()) && !PLAT_MakeDir(part.c_str())) {
      if (errorOut) *errorOut = "cannot make " + part;
      return false;
    }
  }
  std::string dir = base;
  size_t pos = 0;
  while (pos < key.size()) {
    size_t end = key.find('/', pos);
    if (end == std::string::npos) end = key.size();
    std::string part = key.substr(pos, end - pos);
    pos = end + 1;
    // Empty, "." and ".." parts are skipped, so the key only adds folders below base: "A//../B"
    // gives base/A/B.
    if (part.empty() || part == "." || part == "..") continue;
    dir += "/" + part;
    if (!PLAT_MakeDir(dir.c_str())) {
      if (errorOut) *errorOut = "cannot make " + dir;
      return false;
    }
  }
  g_Store.path = dir + "/Registry.txt";
  // A FIFO or device of that name is left alone: reading it could wait for good.
  struct stat st;
  // Only an existing non-regular file is refused; a missing one falls through and is created by
  // Save below.
  if (stat(g_Store.path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (errorOut) *errorOut = g_Store.path + " is not a plain file";
    g_Store = Store();
    return false;
  }
  // A new store is written out holding only the header; if that write fails the store is not
  // opened.
  if (!PLAT_FileExists(g_Store.path.c_str()) && !Save()) {
    if (errorOut) *errorOut = "cannot write " + g_Store.path;
    g_Store = Store();
    return false;
  }
  g_Store.open = true;
  Load();
  return true;
}

bool PLAT_RegIsOpen() { return g_Store.open; }

void PLAT_RegClose() { g_Store = Store(); }

std::string PLAT_RegFilePath() { return g_Store.path; }

// cut is reported only while the store is open.
bool PLAT_RegCut() { return g_Store.open && g_Store.cut; }

bool PLAT_RegGetString(const char* name, std::string* out) {
  if (!g_Store.open || !name) return false;
  Load();
  auto it = g_Store.values.find(name);
  if (it == g_Store.values.end() || it->second.isDword) return false;
  *out = it->second.text;
  return true;
}

// A null value is stored as the empty string.
bool PLAT_RegSetString(const char* name, const char* value) { return Set(name, {false, value ? value : ""}); }

bool PLAT_RegGetDword(const char* name, uint32_t* out) {
  if (!g_Store.open || !name) return false;
  Load();
  auto it = g_Store.values.find(name);
  if (it == g_Store.values.end() || !it->second.isDword) return false;
  char* end = nullptr;
  unsigned long v = strtoul(it->second.text.c_str(), &end, 10);
  // The whole text must be the number: "12x" or an empty text fails; the result is then cut to 32
  // bits.
  if (end == it->second.text.c_str() || *end) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

// Stored as decimal text, e.g. 4294967295 as "4294967295".
bool PLAT_RegSetDword(const char* name, uint32_t value) { return Set(name, {true, std::to_string(value)}); }
