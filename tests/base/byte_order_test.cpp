#include "base/byte_order.h"

#include <gtest/gtest.h>

#include <array>

TEST(ByteOrder, ReadsAndWritesLittleEndianFields) {
  std::array<std::uint8_t, 16> b{};
  put64(b, 3, 0x0102030405060708ULL);
  EXPECT_EQ(b[3], 0x08);
  EXPECT_EQ(b[10], 0x01);
  EXPECT_EQ(le64(b, 3), 0x0102030405060708ULL);
  EXPECT_EQ(le32(b, 3), 0x05060708u);
  EXPECT_EQ(le16(b, 9), 0x0102);
}
