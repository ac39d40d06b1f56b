// Archive writer and lister.
#include "core/archive_write.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>

#include "core/archive_format.h"

namespace {

// Stores v little-endian, low byte first, as the archive format requires; 0x12345678 becomes the
// bytes 78 56 34 12.
void PutU32(u8* p, u32 v) {
  p[0] = static_cast<u8>(v);
  p[1] = static_cast<u8>(v >> 8);
  p[2] = static_cast<u8>(v >> 16);
  p[3] = static_cast<u8>(v >> 24);
}

// Reads a little-endian u32; the top byte is cast to u32 before its shift so that a byte of 0x80
// or more does not land in the sign bit of an int.
u32 GetU32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }

// A byte source reports its vector's length, a file source its stat size; only a regular file
// passes, so a missing path or a directory fails with an error naming both the path and the
// content id.
bool SourceSize(const LmoSource& s, u64* size, std::string* error) {
  if (!s.fromFile) {
    *size = s.data.size();
    return true;
  }
  struct stat st;
  if (stat(s.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = "cannot read \"" + s.path + "\" for " + s.cid;
    return false;
  }
  *size = static_cast<u64>(st.st_size);
  return true;
}

// Copies exactly the size measured before the directory was built, in 1 MiB chunks; a short read
// means the file shrank since it was measured and fails, because the directory already records the
// old size.
bool CopyFile(FILE* out, const LmoSource& s, u64 size, std::string* error) {
  if (!s.fromFile) return fwrite(s.data.data(), 1, s.data.size(), out) == s.data.size();
  FILE* in = fopen(s.path.c_str(), "rb");
  if (!in) {
    *error = "cannot open \"" + s.path + "\"";
    return false;
  }
  std::vector<char> buf(1 << 20);
  u64 left = size;
  while (left > 0) {
    // The smaller of what is left and the buffer; with 2.5 MiB left the loop copies 1 MiB, 1 MiB,
    // then 0.5 MiB.
    size_t want = left < buf.size() ? static_cast<size_t>(left) : buf.size();
    size_t got = fread(buf.data(), 1, want, in);
    if (got != want || fwrite(buf.data(), 1, got, out) != got) {
      fclose(in);
      *error = "\"" + s.path + "\" changed or could not be copied";
      return false;
    }
    left -= got;
  }
  fclose(in);
  return true;
}

}  // namespace

LmoSource LMOW_FromFile(const std::string& cid, const std::string& path) { return {cid, path, {}, true}; }

LmoSource LMOW_FromBytes(const std::string& cid, const void* data, size_t size) {
  const u8* p = static_cast<const u8*>(data);
  return {cid, std::string(), std::vector<u8>(p, p + size), false};
}

LmoSource LMOW_FromText(const std::string& cid, const std::string& text) {
  return LMOW_FromBytes(cid, text.data(), text.size());
}

// An id must be non-empty, shorter than 32 characters so its NUL fits the 32-byte field, other
// than the reserved "CID_NULL", and printable ASCII without blanks.
std::string LMOW_CheckId(const std::string& cid) {
  if (cid.empty()) return "empty content id";
  if (cid.size() >= LMO_CID_SIZE) return "content id \"" + cid + "\" has 32 characters or more";
  if (cid == "CID_NULL") return "\"CID_NULL\" names no content";
  for (char c : cid) {
    // Refuses control characters and space (up to 0x20) and DEL or any non-ASCII byte (0x7F and
    // up); the unsigned cast keeps high bytes from reading as negative chars.
    if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7F) {
      return "content id \"" + cid + "\" holds a blank or a character that is not printable ASCII";
    }
  }
  return std::string();
}

bool LMOW_ReadManifest(const char* manifestPath, std::vector<LmoSource>* out, std::string* error) {
  out->clear();
  FILE* f = fopen(manifestPath, "rb");
  if (!f) {
    *error = std::string("cannot open manifest \"") + manifestPath + "\"";
    return false;
  }
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  fclose(f);
  // Folder that relative paths hang from: "a/b/list.txt" gives "a/b", "/list.txt" gives "/" (a
  // slash at 0 keeps one character), and a bare "list.txt" gives ".".
  std::string dir = manifestPath;
  size_t slash = dir.rfind('/');
  dir = slash == std::string::npos ? "." : dir.substr(0, slash == 0 ? 1 : slash);
  size_t pos = 0;
  int line = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string l = text.substr(pos, end - pos);
    // Moves past the newline; a last line without one sets pos to text.size() + 1, which ends the
    // loop.
    pos = end + 1;
    ++line;
    // Drops the carriage return of CRLF line endings.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    // Lines of only blanks and tabs are skipped, but line still counts them so errors name the
    // file's own line number.
    if (l.find_first_not_of(" \t") == std::string::npos) continue;
    // Splits at the first space: the id before it, the path all the rest, spaces included; no
    // space, a leading space or nothing after it is an error.
    size_t blank = l.find(' ');
    if (blank == std::string::npos || blank == 0 || blank + 1 >= l.size()) {
      *error = std::string(manifestPath) + ":" + std::to_string(line) + ": expected \"<content id> <file>\"";
      return false;
    }
    std::string cid = l.substr(0, blank);
    std::string path = l.substr(blank + 1);
    if (path[0] != '/') path = dir + "/" + path;
    out->push_back(LMOW_FromFile(cid, path));
  }
  return true;
}

// Checks every id and measures every size before anything is written, then builds header and
// directory in memory and streams the contents after them.
bool LMOW_Write(const char* outPath, const std::vector<LmoSource>& entries, std::string* error) {
  std::set<std::string> seen;
  std::vector<u64> sizes;
  // Header plus one 296-byte record per entry; 3 entries give 20 + 888 = 908, which is also where
  // the first content starts.
  const u64 dirSize = LMO_HEADER_SIZE + static_cast<u64>(LMO_ENTRY_SIZE) * entries.size();
  u64 total = dirSize;
  for (const LmoSource& s : entries) {
    std::string why = LMOW_CheckId(s.cid);
    if (!why.empty()) {
      *error = why;
      return false;
    }
    if (!seen.insert(s.cid).second) {
      *error = "content id \"" + s.cid + "\" appears twice";
      return false;
    }
    u64 size;
    if (!SourceSize(s, &size, error)) return false;
    sizes.push_back(size);
    total += size;
  }
  // Offsets and sizes are stored as u32, and the directory size is read back as i32, so it must
  // stay a positive i32.
  if (total > 0xFFFFFFFFull || dirSize > 0x7FFFFFFFull) {
    *error = "the archive would reach 4 GiB";
    return false;
  }

  // The zero-filled block leaves the unused bytes and the loaded flag zero and pads each id with
  // NULs after its last character.
  std::vector<u8> head(static_cast<size_t>(dirSize), 0);
  memcpy(head.data(), "LMO", 3);
  PutU32(&head[LMO_HEADER_COUNT_AT], static_cast<u32>(entries.size()));
  PutU32(&head[LMO_HEADER_DIRSIZE_AT], static_cast<u32>(dirSize));
  // Only the 20 header bytes are XORed, after count and directory size are in place; the directory
  // stays plain.
  for (u32 i = 0; i < LMO_HEADER_SIZE; ++i) head[i] ^= LMO_HEADER_KEY[i % 8];
  // Contents follow the directory back to back in entry order, each offset the previous one plus
  // its size.
  u64 offset = dirSize;
  for (size_t i = 0; i < entries.size(); ++i) {
    u8* e = &head[LMO_HEADER_SIZE + i * LMO_ENTRY_SIZE];
    memcpy(e + LMO_ENTRY_CID_AT, entries[i].cid.c_str(), entries[i].cid.size());
    PutU32(e + LMO_ENTRY_OFFSET_AT, static_cast<u32>(offset));
    PutU32(e + LMO_ENTRY_SIZEFIELD_AT, static_cast<u32>(sizes[i]));
    offset += sizes[i];
  }

  // Everything goes to "<outPath>.part" and is renamed only after a full write, flush, sync and
  // close, so an archive already at outPath stays whole until the rename.
  std::string temp = std::string(outPath) + ".part";
  FILE* out = fopen(temp.c_str(), "wb");
  if (!out) {
    *error = "cannot write \"" + temp + "\"";
    return false;
  }
  bool ok = fwrite(head.data(), 1, head.size(), out) == head.size();
  if (!ok) *error = "cannot write \"" + temp + "\"";
  // ok stops the loop at the first failed copy, keeping that copy's error.
  for (size_t i = 0; ok && i < entries.size(); ++i) ok = CopyFile(out, entries[i], sizes[i], error);
  // fflush hands the stdio buffer to the system; fsync asks for it on disk before the rename makes
  // the file visible.
  if (ok && (fflush(out) != 0 || fsync(fileno(out)) != 0)) {
    ok = false;
    *error = "cannot flush \"" + temp + "\"";
  }
  // The stream is always closed; a close failure is reported only when nothing failed before, so
  // the first error stands.
  if (fclose(out) != 0 && ok) {
    ok = false;
    *error = "cannot close \"" + temp + "\"";
  }
  if (ok && rename(temp.c_str(), outPath) != 0) {
    ok = false;
    *error = std::string("cannot rename to \"") + outPath + "\"";
  }
  // Any failure removes the partial file.
  if (!ok) unlink(temp.c_str());
  return ok;
}

bool LMOW_List(const char* path, std::vector<LmoListed>* out, std::string* error) {
  out->clear();
  FILE* f = fopen(path, "rb");
  if (!f) {
    *error = std::string("cannot open \"") + path + "\"";
    return false;
  }
  struct stat st;
  fstat(fileno(f), &st);
  const u64 fileSize = static_cast<u64>(st.st_size);
  u8 head[LMO_HEADER_SIZE];
  if (fread(head, 1, sizeof head, f) != sizeof head) {
    fclose(f);
    *error = "shorter than an archive header";
    return false;
  }
  for (u32 i = 0; i < LMO_HEADER_SIZE; ++i) head[i] ^= LMO_HEADER_KEY[i % 8];
  const i32 count = static_cast<i32>(GetU32(head + LMO_HEADER_COUNT_AT));
  const i32 dirSize = static_cast<i32>(GetU32(head + LMO_HEADER_DIRSIZE_AT));
  std::string why;
  // Checks run in order: magic, then count and directory size non-negative and the directory large
  // enough for count records, then the directory inside the file; count 2 needs a directory size
  // of at least 20 + 592 = 612.
  if (memcmp(head, "LMO", 3) != 0) {
    why = "not an archive (bad magic)";
  } else if (count < 0 || dirSize < 0 ||
             static_cast<u64>(dirSize) < LMO_HEADER_SIZE + static_cast<u64>(LMO_ENTRY_SIZE) * count) {
    why = "bad entry count or directory size";
  } else if (static_cast<u64>(dirSize) > fileSize) {
    why = "the directory runs past the end of the file";
  }
  if (!why.empty()) {
    fclose(f);
    *error = why;
    return false;
  }
  // Reads count records straight after the header.
  std::vector<u8> dir(static_cast<size_t>(count) * LMO_ENTRY_SIZE);
  if (fread(dir.data(), 1, dir.size(), f) != dir.size()) {
    fclose(f);
    *error = "short read of the directory";
    return false;
  }
  fclose(f);
  for (i32 i = 0; i < count; ++i) {
    const u8* e = &dir[static_cast<size_t>(i) * LMO_ENTRY_SIZE];
    char cid[LMO_CID_SIZE];
    memcpy(cid, e + LMO_ENTRY_CID_AT, LMO_CID_SIZE);
    // Forces a final NUL so that an id filling all 32 bytes still ends.
    cid[LMO_CID_SIZE - 1] = 0;
    LmoListed l = {cid, GetU32(e + LMO_ENTRY_OFFSET_AT), GetU32(e + LMO_ENTRY_SIZEFIELD_AT)};
    // The sum is taken in u64 so offset plus size cannot wrap; on failure the entries listed
    // before stay in out.
    if (static_cast<u64>(l.offset) + l.size > fileSize) {
      *error = "entry " + l.cid + " runs past the end of the file";
      return false;
    }
    out->push_back(l);
  }
  return true;
}
