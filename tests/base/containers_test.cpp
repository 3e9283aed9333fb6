#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "base/bit_map.h"
#include "base/pointer_array.h"

TEST(PointerArray, GrowsByEightAndKeepsEntries) {
  PointerArray array{};
  std::array<int, 20> values{};
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(PushPointer(array, &values[i]), i);
    EXPECT_EQ(array.capacity, (i / 8 + 1) * 8u) << i;
  }
  EXPECT_EQ(array.count, 20u);
  for (std::uint32_t i = 0; i < 20; ++i) EXPECT_EQ(PointerAt(array, i), &values[i]);
  EXPECT_EQ(PointerAt(array, 20), nullptr);
}

TEST(PointerArray, ReleaseIfEmptyFreesOnlyEmptyArrays) {
  PointerArray array{};
  int x = 0;
  PushPointer(array, &x);
  ReleaseIfEmpty(array);
  EXPECT_EQ(array.capacity, 8u);
  EXPECT_EQ(PointerAt(array, 0), &x);
  array.count = 0;
  ReleaseIfEmpty(array);
  EXPECT_EQ(array.capacity, 0u);
  EXPECT_EQ(array.items, nullptr);
  EXPECT_EQ(PushPointer(array, &x), 0);
}

TEST(BitMap, AddressesBitsLeastSignificantFirst) {
  std::array<std::uint8_t, 4> map{};
  SetBit(map, 0);
  SetBit(map, 9);
  SetBit(map, 31);
  EXPECT_EQ(map, (std::array<std::uint8_t, 4>{0x01, 0x02, 0x00, 0x80}));
  EXPECT_TRUE(TestBit(map, 9));
  EXPECT_FALSE(TestBit(map, 10));
  SetBit(map, 32);  // past the end: ignored
  SetBit(map, ~0ull);
  EXPECT_FALSE(TestBit(map, 32));
  EXPECT_FALSE(TestBit(map, (1ull << 40) + 9)) << "no wrap of 64-bit bit numbers";
}

TEST(BitMap, SetsRunsAndCountsBits) {
  const struct {
    std::uint64_t first, count;
    std::uint32_t set;
    std::vector<std::uint8_t> want;
  } cases[] = {
      {3, 2, 2, {0x18, 0, 0, 0}},
      {5, 20, 20, {0xE0, 0xFF, 0xFF, 0x01}},
      {0, 32, 32, {0xFF, 0xFF, 0xFF, 0xFF}},
      {30, 100, 2, {0, 0, 0, 0xC0}},  // clipped at the end of the map
      {40, 1, 0, {0, 0, 0, 0}},
      {8, 0, 0, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> map(4);
    EXPECT_EQ(SetBitRun(map, c.first, c.count), c.set) << c.first << "+" << c.count;
    EXPECT_EQ(map, c.want) << c.first << "+" << c.count;
    EXPECT_EQ(CountBits(map), c.set);
  }
  const std::uint8_t bytes[] = {0xFF, 0x01, 0x00};
  EXPECT_EQ(CountBits(bytes), 9u);
}

TEST(BitMap, ByteHelpersTakeBitsZeroToSeven) {
  EXPECT_EQ(SetBitInByte(0x00, 0), 0x01);
  EXPECT_EQ(SetBitInByte(0x01, 7), 0x81);
  EXPECT_EQ(SetBitInByte(0x01, 8), 0x01);
  EXPECT_EQ(SetBitInByte(0x01, -1), 0x01);
  EXPECT_TRUE(TestBitInByte(0x80, 7));
  EXPECT_FALSE(TestBitInByte(0x80, 6));
  EXPECT_FALSE(TestBitInByte(0xFF, 8));
}
