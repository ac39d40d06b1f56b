// Writing and listing resource archives: used by lmopack, by the tests' fixtures and
// by the benchmark, so that all of them make archives with the game's own format code.
#pragma once
#include <string>
#include <vector>

#include "core/types.h"

struct LmoSource {
  std::string cid;
  std::string path;    // read from this file when data is not given
  std::vector<u8> data;
  bool fromFile;
};

LmoSource LMOW_FromFile(const std::string& cid, const std::string& path);
LmoSource LMOW_FromBytes(const std::string& cid, const void* data, size_t size);
LmoSource LMOW_FromText(const std::string& cid, const std::string& text);

// Empty when the id can be stored, else why not.
std::string LMOW_CheckId(const std::string& cid);
// Reads "<cid> <path>" lines; paths are relative to the manifest's folder unless absolute.
bool LMOW_ReadManifest(const char* manifestPath, std::vector<LmoSource>* out, std::string* error);
// Writes the archive (through a temporary file renamed over outPath). Refuses bad or
// duplicate ids and archives of 4 GiB or more.
bool LMOW_Write(const char* outPath, const std::vector<LmoSource>& entries, std::string* error);

struct LmoListed {
  std::string cid;
  u32 offset;
  u32 size;
};
// Reads an archive's directory with the same checks the game makes.
bool LMOW_List(const char* path, std::vector<LmoListed>* out, std::string* error);
