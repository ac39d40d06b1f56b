// Image decoders and the matrix helpers of the device layer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "platform/d3d/d3dx.h"
#include "platform/d3d/image.h"
#include "platform/d3d/recording.h"
#include "support/test_images.h"

namespace {

// B, G, R, A of pixel (x, y).
std::vector<u8> Pixel(const D3dDecodedImage& img, u32 x, u32 y) {
  // Rows are width*4 bytes with no padding, and the size_t cast keeps y*width from wrapping in
  // u32; for example, (2, 1) in a 3-wide image starts at (1*3+2)*4 = 20.
  const u8* p = &img.bits[((size_t)y * img.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST(ImageDecode, CommonFormats) {
  D3dDecodedImage img;
  std::vector<u8> bmp = TEST_Bmp24(3, 2, 10, 20, 30);
  ASSERT_EQ(D3D_DecodeImage(bmp.data(), (u32)bmp.size(), &img), D3D_OK);
  EXPECT_EQ(img.width, 3u);
  EXPECT_EQ(img.fileFormat, (u32)D3DFMT_R8G8B8);
  // A 24-bit file has no alpha, so the decoded pixel gets 255.
  EXPECT_EQ(Pixel(img, 2, 1), (std::vector<u8>{30, 20, 10, 255}));
  // The same pixels without the file header read as a DIB.
  ASSERT_EQ(D3D_DecodeImage(bmp.data() + 14, (u32)bmp.size() - 14, &img), D3D_OK);
  EXPECT_EQ(img.fileType, (u32)D3DXIFF_DIB);
  std::vector<u8> tga = TEST_Tga32(2, 2, 1, 2, 3, 4);
  ASSERT_EQ(D3D_DecodeImage(tga.data(), (u32)tga.size(), &img), D3D_OK);
  EXPECT_EQ(img.fileFormat, (u32)D3DFMT_A8R8G8B8);
  EXPECT_EQ(Pixel(img, 1, 1), (std::vector<u8>{3, 2, 1, 4}));
  const char ppm[] = "P3\n# one red, one blue\n2 1\n255\n255 0 0  0 0 255\n";
  ASSERT_EQ(D3D_DecodeImage(reinterpret_cast<const u8*>(ppm), sizeof ppm - 1, &img), D3D_OK);
  // Decoded pixels are B, G, R, A, so the red sample reads as 0, 0, 255.
  EXPECT_EQ(Pixel(img, 0, 0), (std::vector<u8>{0, 0, 255, 255}));
  EXPECT_EQ(Pixel(img, 1, 0), (std::vector<u8>{255, 0, 0, 255}));
  const u8 rgba[8] = {255, 0, 0, 128, 0, 255, 0, 255};
  std::vector<u8> png = TEST_Png(2, 1, rgba);
  ASSERT_FALSE(png.empty());
  ASSERT_EQ(D3D_DecodeImage(png.data(), (u32)png.size(), &img), D3D_OK);
  EXPECT_EQ(img.fileFormat, (u32)D3DFMT_A8R8G8B8);
  // The PNG's alpha of 128 is kept, while red moves to the third byte.
  EXPECT_EQ(Pixel(img, 0, 0), (std::vector<u8>{0, 0, 255, 128}));
  std::vector<u8> dds = TEST_DdsDxt1(8, 4, 0x07E0);
  ASSERT_EQ(D3D_DecodeImage(dds.data(), (u32)dds.size(), &img), D3D_OK);
  EXPECT_EQ(img.format, (u32)D3DFMT_DXT1);
  // DXT1 stays compressed: 8x4 pixels are two 4x4 blocks of 8 bytes, hence 16 bytes, and
  // D3D_DecodeDxt expands them into 8*4*4 bytes of BGRA.
  EXPECT_EQ(img.bits.size(), 16u);
  std::vector<u8> bgra(8 * 4 * 4);
  D3D_DecodeDxt(D3DFMT_DXT1, 8, 4, img.bits.data(), bgra.data());
  EXPECT_EQ(bgra[1], 255);  // green
  EXPECT_EQ(bgra[2], 0);
}

TEST(ImageDecode, RunLengthTga) {
  // 3x1, one run packet of two red pixels and one raw blue pixel, bottom row first.
  std::vector<u8> f(18, 0);
  // In the TGA header, image type 10 is run-length true colour, offset 12 holds the width, 14 the
  // height and 16 the bits per pixel.
  f[2] = 10, f[12] = 3, f[14] = 1, f[16] = 24;
  // 0x81 sets the run bit with a count of 1+1 = 2 pixels of B, G, R 0, 0, 255; 0x00 is a raw
  // packet of one pixel.
  const u8 data[] = {0x81, 0, 0, 255, 0x00, 255, 0, 0};
  f.insert(f.end(), data, data + sizeof data);
  D3dDecodedImage img;
  ASSERT_EQ(D3D_DecodeImage(f.data(), (u32)f.size(), &img), D3D_OK);
  EXPECT_EQ(Pixel(img, 1, 0), (std::vector<u8>{0, 0, 255, 255}));
  EXPECT_EQ(Pixel(img, 2, 0), (std::vector<u8>{255, 0, 0, 255}));
  // 0x83 asks for 4 pixels where only 3 fit, so the decoder must fail instead of writing past the
  // image.
  f[18] = 0x83;  // a run longer than the image
  EXPECT_NE(D3D_DecodeImage(f.data(), (u32)f.size(), &img), D3D_OK);
}

// Every file here is malformed, and the index streamed on a failed check names the one that
// decoded anyway.
TEST(ImageDecode, HostileFilesFailWithoutExiting) {
  D3dDecodedImage img;
  std::vector<std::vector<u8>> files;
  std::vector<u8> bmp = TEST_Bmp24(4, 4, 0, 0, 0);
  files.push_back(std::vector<u8>(bmp.begin(), bmp.begin() + 60));  // truncated pixels
  std::vector<u8> wide = bmp;
  // Bytes 18 to 21 are the little-endian BMP width, here 0x7FFFFFFF.
  wide[18] = 0xFF, wide[19] = 0xFF, wide[20] = 0xFF, wide[21] = 0x7F;  // huge width
  files.push_back(wide);
  std::vector<u8> tga = TEST_Tga32(64, 64, 0, 0, 0, 0);
  tga[12] = 0xFF, tga[13] = 0xFF, tga[14] = 0xFF, tga[15] = 0xFF;  // 65535 x 65535
  files.push_back(tga);
  files.push_back({0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0});  // cut JPEG
  files.push_back({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13});  // cut PNG
  std::vector<u8> dds = TEST_DdsDxt1(64, 64, 0);
  // 64x64 DXT1 needs 16*16 blocks of 8 bytes, far more than 200 bytes hold.
  dds.resize(200);
  files.push_back(dds);
  const char ppm[] = "P6 100000 100000 255 ";
  files.push_back(std::vector<u8>(ppm, ppm + sizeof ppm - 1));
  files.push_back({1, 2});
  for (size_t i = 0; i < files.size(); ++i)
    EXPECT_NE(D3D_DecodeImage(files[i].data(), (u32)files[i].size(), &img), D3D_OK) << i;
  EXPECT_NE(D3D_DecodeImage(nullptr, 0, &img), D3D_OK);
}

TEST(ImageDecode, TextureCreationReportsTheFile) {
  RecordingDevice dev;
  std::vector<u8> tga = TEST_Tga32(5, 3, 0, 0, 0, 0);
  D3dImageInfo info;
  D3dTexture* t = nullptr;
  // With D3DX_DEFAULT for width and height, info still reports the file's 5x3 size and TGA type.
  ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(&dev, tga.data(), (u32)tga.size(), D3DX_DEFAULT, D3DX_DEFAULT,
                                                1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_LINEAR,
                                                D3DX_FILTER_LINEAR, 0, &info, nullptr, &t),
            D3D_OK);
  EXPECT_EQ(info.width, 5u);
  EXPECT_EQ(info.height, 3u);
  EXPECT_EQ(info.imageFileFormat, (u32)D3DXIFF_TGA);
  t->Release();
}

TEST(Matrices, ProjectionViewAndRoundTrip) {
  f32 proj[16], view[16], world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  D3DXMatrixPerspectiveFovLH(proj, 0.7853982f, 4.0f / 3, 0.1f, 500.0f);
  // proj[5] is the cotangent of half the field of view: 0.7853982 halves to 0.3926991.
  EXPECT_NEAR(proj[5], 1.0f / std::tan(0.3926991f), 1e-5);
  // proj[11] = 1 copies view-space z into w for the perspective divide.
  EXPECT_EQ(proj[11], 1.0f);
  const f32 eye[3] = {0, 0, -10}, at[3] = {0, 0, 0}, up[3] = {0, 1, 0};
  D3DXMatrixLookAtLH(view, eye, at, up);
  // The eye sits 10 units behind the origin, so the view moves the origin to z = 10.
  EXPECT_NEAR(view[14], 10.0f, 1e-6);
  D3dViewport vp = {0, 0, 800, 600, 0, 1};
  const f32 p[3] = {1, 2, 3};
  f32 s[3], back[3];
  D3DXVec3Project(s, p, vp, proj, view, world);
  // The point lands right of the 400-pixel centre and above the 300-pixel centre, since screen y
  // grows downward.
  EXPECT_GT(s[0], 400.0f);
  EXPECT_LT(s[1], 300.0f);
  D3DXVec3Unproject(back, s, vp, proj, view, world);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], p[i], 1e-3);
  // Near and far planes map to depth 0 and 1.
  const f32 nearP[3] = {0, 0, -9.9f}, farP[3] = {0, 0, 490};
  // In view space these points lie at z = 0.1 and 500, exactly the near and far planes given to
  // the projection.
  D3DXVec3Project(s, nearP, vp, proj, view, world);
  EXPECT_NEAR(s[2], 0.0f, 1e-4);
  D3DXVec3Project(s, farP, vp, proj, view, world);
  EXPECT_NEAR(s[2], 1.0f, 1e-4);
  f32 t[16];
  D3DXMatrixTranspose(t, view);
  EXPECT_EQ(t[3], view[12]);
}

}  // namespace
