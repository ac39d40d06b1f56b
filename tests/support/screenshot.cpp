// Screenshot comparison against stored PNG pictures.
#include "support/screenshot.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "platform/d3d/image.h"
#include "platform/d3d/png.h"

namespace {

std::string Parent(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

void MakeDirs(const std::string& path) {
    for (size_t at = 1; (at = path.find('/', at)) != std::string::npos; ++at)
        mkdir(path.substr(0, at).c_str(), 0755);
    mkdir(path.c_str(), 0755);
}

}  // namespace

testing::AssertionResult TEST_MatchScreenshot(const char* name, const u8* rgba, u32 width,
                                              u32 height, u32 tolerance, u32 budget) {
    std::string stored = std::string(ZB_SOURCE_DIR) + "/tests/data/" + name + ".png";
    if (std::getenv("ZB_UPDATE_SCREENSHOTS")) {
        MakeDirs(Parent(stored));
        if (!D3D_WritePng(stored.c_str(), rgba, width, height))
            return testing::AssertionFailure() << "cannot write " << stored;
        return testing::AssertionSuccess();
    }
    std::ifstream in(stored, std::ios::binary);
    std::vector<u8> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    D3dDecodedImage image;
    if (file.empty() || D3D_DecodeImage(file.data(), u32(file.size()), &image) != D3D_OK ||
        image.format != D3DFMT_A8R8G8B8)
        return testing::AssertionFailure() << "cannot read " << stored;
    if (image.width != width || image.height != height)
        return testing::AssertionFailure() << stored << " is " << image.width << "x" << image.height
                                           << ", the frame " << width << "x" << height;

    std::vector<u8> diff(size_t(width) * height * 4, 0);
    u32 differing = 0;
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        const u8* a = rgba + i * 4;
        const u8* b = &image.bits[i * 4];  // B, G, R, A
        const u8 expected[4] = {b[2], b[1], b[0], b[3]};
        u32 worst = 0;
        for (int c = 0; c < 4; ++c) {
            u32 d = a[c] > expected[c] ? a[c] - expected[c] : expected[c] - a[c];
            if (d > worst) worst = d;
        }
        u8* out = &diff[i * 4];
        out[3] = 255;
        if (worst > tolerance) {
            ++differing;
            out[0] = 255;
        } else {
            out[1] = out[2] = u8(worst * 16 > 255 ? 255 : worst * 16);
        }
    }
    if (differing <= budget) return testing::AssertionSuccess();
    std::string folder = std::string(ZB_BINARY_DIR) + "/screenshots";
    MakeDirs(folder);
    std::string actual = folder + "/" + name + ".actual.png";
    std::string difference = folder + "/" + name + ".diff.png";
    for (char& c : actual) if (c == '/' && &c > &actual[folder.size()]) c = '_';
    for (char& c : difference) if (c == '/' && &c > &difference[folder.size()]) c = '_';
    D3D_WritePng(actual.c_str(), rgba, width, height);
    D3D_WritePng(difference.c_str(), diff.data(), width, height);
    return testing::AssertionFailure() << differing << " pixels differ from " << stored
                                       << " (budget " << budget << "); see " << actual << " and "
                                       << difference;
}
