#include <gtest/gtest.h>

#include <cstring>

#include "base/alloc.h"
#include "base/scratch.h"

TEST(Alloc, GivesZeroFilledBlocksAndNoneForZeroOrTooLarge) {
  BlockPtr<std::uint8_t> block(static_cast<std::uint8_t*>(AllocZeroed(1000)));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(block.get()[i], 0) << i;
  EXPECT_EQ(AllocZeroed(0), nullptr);
  EXPECT_EQ(AllocZeroed(kMaxBlockSize + 1), nullptr);
  EXPECT_EQ(AllocBlock<std::uint32_t>(kMaxBlockSize / 2), nullptr);  // count x size past the limit
  FreeBlock(nullptr);
}

TEST(Scratch, GrowsInSteps256AndClearsTheRequestedBytes) {
  // Other tests have used the buffer already: start above what it holds now.
  const std::size_t step = (ScratchTextCapacity() / 256 + 1) * 256;
  char* a = ScratchText(step + 44);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(ScratchTextCapacity(), step + 256);
  std::memset(a, 'x', step + 256);
  // A smaller request keeps the buffer and clears only what was asked for.
  char* b = ScratchText(10);
  EXPECT_EQ(b, a);
  EXPECT_EQ(ScratchTextCapacity(), step + 256);
  EXPECT_EQ(b[9], 0);
  EXPECT_EQ(b[10], 'x');
  // Exactly a multiple of 256 still goes to the next step above it.
  ASSERT_NE(ScratchText(step + 512), nullptr);
  EXPECT_EQ(ScratchTextCapacity(), step + 768);
}

TEST(Scratch, WideBufferRefusesZeroAndReportsFailureWithCapacityZero) {
  EXPECT_EQ(ScratchTextW(0), nullptr);
  const std::size_t step = (ScratchTextWCapacity() / 256 + 1) * 256;
  ASSERT_NE(ScratchTextW(step), nullptr);
  EXPECT_EQ(ScratchTextWCapacity(), step + 256);
  EXPECT_EQ(ScratchTextW(static_cast<std::size_t>(kMaxBlockSize)), nullptr);
  EXPECT_EQ(ScratchTextWCapacity(), 0u);
  ASSERT_NE(ScratchTextW(2), nullptr);  // and it recovers on the next request
  EXPECT_EQ(ScratchTextWCapacity(), 256u);
}
