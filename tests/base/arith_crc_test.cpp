#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "base/arith.h"
#include "base/crc32.h"

TEST(CeilDiv64, RoundsUp) {
  const struct {
    std::uint64_t a, b, want;
  } cases[] = {{4097, 4096, 2}, {4096, 4096, 1}, {0, 4096, 0}, {0, 1, 0}, {1, 4096, 1},
               {~0ull, 1, ~0ull}, {~0ull, 2, 1ull << 63}, {5, 0, 0}};
  for (const auto& c : cases) EXPECT_EQ(CeilDiv64(c.a, c.b), c.want) << c.a << " / " << c.b;
}

TEST(SwapBytes, ReversesLowPairOrAllFour) {
  EXPECT_EQ(SwapBytes16(0x12345678u), 0x12347856u);
  EXPECT_EQ(SwapBytes16(0x00000200u), 0x00000002u);
  EXPECT_EQ(SwapBytes32(0x12345678u), 0x78563412u);
  EXPECT_EQ(SwapBytes32(0x000000FFu), 0xFF000000u);
}

TEST(ByteSum, WrapsAtEightBits) {
  std::vector<std::uint8_t> block(512, 0x80);
  EXPECT_EQ(ByteSum(block.data(), block.size()), 0);
  block[511] = 0x81;
  EXPECT_EQ(ByteSum(block.data(), block.size()), 1);
  const std::uint8_t bytes[] = {0xFF, 0x02};
  EXPECT_EQ(ByteSum(bytes, 2), 1);
  EXPECT_EQ(ByteSum(bytes, 0), 0);
}

TEST(Crc32, MatchesTheCheckValue) {
  EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc32("", 0), 0u);
}

TEST(Crc32, AgreesWithZlibOnRandomBuffers) {
  std::mt19937 random(20240611);
  std::vector<std::uint8_t> buffer(70000);
  for (auto& b : buffer) b = static_cast<std::uint8_t>(random());
  for (std::size_t size : {0, 1, 2, 3, 7, 8, 15, 16, 63, 255, 256, 511, 512, 513, 4096, 65535, 70000}) {
    const std::size_t offset = random() % (buffer.size() - size + 1);
    const std::uint8_t* p = buffer.data() + offset;
    const auto want = static_cast<std::uint32_t>(crc32(0, p, static_cast<uInt>(size)));
    EXPECT_EQ(Crc32(p, size), want) << size;
    // Split anywhere, the continued CRC is the same.
    const std::size_t cut = size ? random() % size : 0;
    EXPECT_EQ(Crc32Update(Crc32(p, cut), p + cut, size - cut), want) << size;
  }
}
