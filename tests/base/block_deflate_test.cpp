// Blocks packed and unpacked again come back byte for byte; a block that does not pack into
// the room given is refused, and packed bytes that are cut, run on, or unpacked into the
// wrong size are refused rather than half-answered.
#include "base/block_deflate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> Pattern(const char* kind, std::size_t bytes) {
  std::vector<std::uint8_t> out(bytes, 0);
  std::uint64_t x = 88172645463325252ull;
  for (std::size_t k = 0; k < bytes; ++k) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    if (kind[0] == 'n') out[k] = static_cast<std::uint8_t>(x);           // noise
    if (kind[0] == 'r' && k % 1024 < 24) out[k] = static_cast<std::uint8_t>(x);  // records
  }
  return out;
}

struct Case {
  const char* kind;
  std::size_t bytes;
  bool packs;  // into less than its own size
};

class BlockDeflate : public ::testing::TestWithParam<Case> {};

TEST_P(BlockDeflate, RoundTripsOrRefusesWhatDoesNotFit) {
  const Case& c = GetParam();
  const std::vector<std::uint8_t> in = Pattern(c.kind, c.bytes);
  clBlockDeflater deflater;
  clBlockInflater inflater;
  std::vector<std::uint8_t> packed(c.bytes - 1);
  const std::size_t n = deflater.Pack(in, packed);
  if (!c.packs) {
    EXPECT_EQ(n, 0u);
    return;
  }
  ASSERT_GT(n, 0u);
  ASSERT_LT(n, c.bytes);
  packed.resize(n);
  std::vector<std::uint8_t> out(c.bytes, 0xEE);
  ASSERT_TRUE(inflater.Unpack(packed, out));
  EXPECT_EQ(out, in);
  // The same states serve the next block.
  std::vector<std::uint8_t> again(c.bytes);
  ASSERT_EQ(deflater.Pack(in, again), n);
  ASSERT_TRUE(inflater.Unpack(packed, out));
  EXPECT_EQ(out, in);

  std::vector<std::uint8_t> wrong(c.bytes + 1);
  EXPECT_FALSE(inflater.Unpack(packed, wrong)) << "unpacked into a larger block";
  std::vector<std::uint8_t> shorter(c.bytes - 1);
  EXPECT_FALSE(inflater.Unpack(packed, shorter)) << "unpacked into a smaller block";
  EXPECT_FALSE(inflater.Unpack(std::span<const std::uint8_t>(packed).first(n / 2), out)) << "cut";
  std::vector<std::uint8_t> longer = packed;
  longer.push_back(0);
  EXPECT_FALSE(inflater.Unpack(longer, out)) << "bytes after the stream's end";
}

INSTANTIATE_TEST_SUITE_P(Blocks, BlockDeflate,
                         ::testing::Values(Case{"zeros", 65536, true}, Case{"records", 65536, true},
                                           Case{"records", 4096, true}, Case{"noise", 65536, false},
                                           Case{"noise", 512, false}),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return std::string(i.param.kind) + std::to_string(i.param.bytes);
                         });

}  // namespace
