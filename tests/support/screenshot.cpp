/*
 * Compares a frame with a stored PNG in the source tree. On a mismatch it either rewrites the
 * stored picture, when ZB_UPDATE_SCREENSHOTS starts with '1', or writes the actual frame and a
 * difference image under a temporary folder. SCREENSHOT_CompareDevice reads a device's back buffer
 * and hands it to SCREENSHOT_Compare.
 */
#include "support/screenshot.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/d3d/device.h"
#include "platform/d3d/image.h"
#include "platform/d3d/png.h"

namespace {

bool ReadFile(const std::string& path, std::vector<u8>* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  u8 buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
  std::fclose(f);
  return true;
}

// Creates every parent folder at each '/' after the first character, so the root of an absolute
// path is skipped and the final name is not made a folder. Failures, such as a folder that already
// exists, are ignored.
void MakeDirs(const std::string& file) {
  for (size_t i = 1; i < file.size(); ++i)
    if (file[i] == '/') mkdir(file.substr(0, i).c_str(), 0755);
}

}  // namespace

ScreenshotResult SCREENSHOT_Compare(const char* name, const u8* rgba, u32 width, u32 height,
                                    i32 tolerance, u32 budget) {
  ScreenshotResult r = {false, 0, ""};
  std::string stored = std::string(ZB_SOURCE_DIR) + "/tests/data/" + name + ".png";
  // A failing comparison leaves its pictures outside the build folder.
  std::error_code ec;
  std::string base = (std::filesystem::temp_directory_path(ec) / "zembricks-screenshots" / name).string();
  const char* update = std::getenv("ZB_UPDATE_SCREENSHOTS");
  bool updating = update && update[0] == '1';
  std::vector<u8> file;
  D3dDecodedImage ref;
  // The stored picture counts only if it reads, decodes and comes out as A8R8G8B8, the layout the
  // loop below indexes.
  bool haveRef = ReadFile(stored, &file) &&
                 D3D_DecodeImage(file.data(), (u32)file.size(), &ref) == D3D_OK &&
                 ref.format == D3DFMT_A8R8G8B8;
  if (haveRef && (ref.width != width || ref.height != height)) {
    // Setting a message here keeps the "no stored picture" text below from replacing the size
    // mismatch.
    r.message = "stored picture is " + std::to_string(ref.width) + "x" + std::to_string(ref.height);
    haveRef = false;
  }
  std::vector<u8> diff((size_t)width * height * 4);
  if (haveRef) {
    for (size_t i = 0; i < (size_t)width * height; ++i) {
      const u8* a = rgba + i * 4;
      // Because the stored bytes are in B, G, R, A order, red compares a[0] with b[2]. With
      // tolerance 2, a live red of 200 against a stored 203 counts as differing.
      const u8* b = &ref.bits[i * 4];  // B, G, R, A
      bool bad = std::abs(a[0] - b[2]) > tolerance || std::abs(a[1] - b[1]) > tolerance ||
                 std::abs(a[2] - b[0]) > tolerance;
      r.differing += bad;
      u8* d = &diff[i * 4];
      // A differing pixel becomes pure red, and any other pixel keeps its colour at a quarter
      // brightness.
      d[0] = bad ? 255 : a[0] / 4, d[1] = bad ? 0 : a[1] / 4, d[2] = bad ? 0 : a[2] / 4, d[3] = 255;
    }
    r.matches = r.differing <= budget;
    if (!r.matches) r.message = std::to_string(r.differing) + " pixels differ (budget " + std::to_string(budget) + ")";
  } else if (r.message.empty()) {
    r.message = "no stored picture " + stored;
  }
  // A match returns before anything is written to disk.
  if (r.matches) return r;
  if (updating) {
    MakeDirs(stored);
    // In update mode, the result counts as a match exactly when the new stored picture could be
    // written.
    r.matches = D3D_WritePng(stored.c_str(), rgba, width, height);
    r.message += r.matches ? "; stored picture written" : "; could not write the stored picture";
    return r;
  }
  MakeDirs(base);
  D3D_WritePng((base + ".actual.png").c_str(), rgba, width, height);
  // The difference image is written only when there was a reference, since otherwise `diff` holds
  // nothing but zeros.
  if (haveRef) D3D_WritePng((base + ".diff.png").c_str(), diff.data(), width, height);
  r.message += "; actual frame in " + base + ".actual.png";
  return r;
}

ScreenshotResult SCREENSHOT_CompareDevice(const char* name, D3dDevice* device, i32 tolerance, u32 budget) {
  u32 w = 0, h = 0;
  if (!device) return {false, 0, "no device"};
  device->GetBackBufferSize(&w, &h);
  std::vector<u8> rgba((size_t)w * h * 4);
  if (!device->ReadBackBuffer(rgba.data())) return {false, 0, "the device keeps no pixels"};
  return SCREENSHOT_Compare(name, rgba.data(), w, h, tolerance, budget);
}
