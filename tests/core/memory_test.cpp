/*
 * Tests for the per-frame scratch allocator and the heap and file helpers. Scratch requests come
 * from 1024-byte buffers. A request is served from the current buffer only if it leaves that
 * buffer's last byte unused; otherwise it moves to another buffer in a chain. MEM_F_Reset rewinds
 * to the first buffer and reuses the chain, and MEM_F_Restart in the fixture gives each test an
 * empty start. Heap tests check zeroed allocation, freeing null, and loading and saving whole
 * files.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/memory.h"
#include "core_test_util.h"

namespace {

class FrameScratch : public ::testing::Test {
 protected:
  // Without this the current buffer would hold earlier tests' requests, and the pointer
  // comparisons would not hold.
  void SetUp() override { MEM_F_Restart(); }
};

TEST_F(FrameScratch, RequestsFillABufferButNeverItsLastByte) {
  u8* start = static_cast<u8*>(MEM_F_Alloc(0));
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(MEM_F_Alloc(0), start);  // zero bytes change nothing
  EXPECT_EQ(MEM_F_Alloc(1000), start);
  // 1000 + 23 = 1023 bytes, which still leaves the buffer's last byte unused.
  EXPECT_EQ(MEM_F_Alloc(23), start + 1000);  // 1023 used: still this buffer
  // One more byte would make 1024 and reach the last byte, so this request must come from outside
  // the first buffer.
  u8* next = static_cast<u8*>(MEM_F_Alloc(1));  // would fill the last byte
  EXPECT_TRUE(next < start || next >= start + 1024);
}

// 1000 + 24 = 1024, one byte past what a buffer will hand out.
TEST_F(FrameScratch, TwentyFourBytesAfterAThousandMoveOn) {
  u8* start = static_cast<u8*>(MEM_F_Alloc(1000));
  u8* p = static_cast<u8*>(MEM_F_Alloc(24));
  EXPECT_TRUE(p < start || p >= start + 1024);
}

TEST_F(FrameScratch, LargestRequestTakesABufferOfItsOwn) {
  u8* empty = static_cast<u8*>(MEM_F_Alloc(1023));  // the current buffer is still empty
  // The current buffer holds 1023 bytes, so even one byte moves on. Then 1 + 1023 = 1024 does not
  // fit after a, so b needs a third buffer.
  u8* a = static_cast<u8*>(MEM_F_Alloc(1));
  u8* b = static_cast<u8*>(MEM_F_Alloc(1023));
  EXPECT_NE(a, empty + 1023);
  EXPECT_TRUE(b < a || b >= a + 1024);
  memset(b, 0xAB, 1023);  // the whole block is usable (ASan checks it)
}

// After Reset the same requests get the same addresses, so the chain is reused from its first
// buffer.
TEST_F(FrameScratch, ResetRewindsToTheFirstBufferAndReusesTheChain) {
  u8* first = static_cast<u8*>(MEM_F_Alloc(10));
  u8* second = static_cast<u8*>(MEM_F_Alloc(1020));
  MEM_F_Reset();
  EXPECT_EQ(MEM_F_Alloc(10), first);
  EXPECT_EQ(MEM_F_Alloc(1020), second);
}

TEST_F(FrameScratch, OversizedAndNegativeRequestsYieldNull) {
  // 1023 is the largest request a 1024-byte buffer can take. Anything larger, or a negative size,
  // yields null without ending the frame.
  EXPECT_EQ(MEM_F_Alloc(1024), nullptr);
  EXPECT_EQ(MEM_F_Alloc(5000), nullptr);
  EXPECT_EQ(MEM_F_Alloc(-1), nullptr);
  EXPECT_NE(MEM_F_Alloc(8), nullptr);  // the frame goes on
}

TEST(Heap, AllocZeroClearsAndFreeOfNullIsQuiet) {
  u8* p = static_cast<u8*>(MEM_AllocZero(64, "test"));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(p[i], 0);
  MEM_Free(p, "test");
  MEM_Free(nullptr, "test");
  MEM_Free(nullptr, nullptr);
}

// MEM_LoadFile puts a zero byte after the data, so the data reads as a C string, and reports the
// size without it. A missing file returns null and sets the size to 0.
TEST(Heap, LoadFileAddsAZeroByteAndSaveFileRoundTrips) {
  TempDir dir;
  std::string path = dir / "level.lev";
  ASSERT_TRUE(MEM_SaveFile(path.c_str(), "abc\r\ndef", 8));
  u32 size = 99;
  u8* data = MEM_LoadFile(path.c_str(), &size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(size, 8u);
  EXPECT_STREQ(reinterpret_cast<char*>(data), "abc\r\ndef");
  MEM_Free(data, "test");

  size = 99;
  EXPECT_EQ(MEM_LoadFile((dir / "missing").c_str(), &size), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_FALSE(MEM_SaveFile((dir / "no/such/folder").c_str(), "x", 1));
}

}  // namespace
