/*
 * Builds 512-byte sectors that are blank except for a type name and the closing signature, and
 * checks which volume kind is read from them. The signature decides first: without it the result
 * is FS_NONE, and with it but no known name FS_UNKNOWN. FAT names are looked for at their own
 * offsets and take precedence over the name at offset 3.
 */
#include "engine/volume/volume_kind.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct KindCase {
  const char* what;
  std::size_t at;      // where the name goes; 0 = no name
  const char* name;
  bool signature;
  std::uint8_t kind;
};

// Copies exactly 8 bytes, so a name must be padded to that length when at is not 0.
std::vector<std::uint8_t> Sector(const KindCase& c) {
  std::vector<std::uint8_t> s(512, 0);
  if (c.at != 0) std::memcpy(s.data() + c.at, c.name, 8);
  if (c.signature) {
    s[510] = 0x55;
    s[511] = 0xAA;
  }
  return s;
}

class IdentifyBootSectorKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(IdentifyBootSectorKinds, ReadsTheTypeNames) {
  EXPECT_EQ(IdentifyBootSector(Sector(GetParam())), GetParam().kind) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Names, IdentifyBootSectorKinds,
    ::testing::Values(KindCase{"fat12", 54, "FAT12   ", true, FS_FAT12}, KindCase{"fat16", 54, "FAT16   ", true, FS_FAT16},
                      KindCase{"fat32", 82, "FAT32   ", true, FS_FAT32}, KindCase{"ntfs", 3, "NTFS    ", true, FS_NTFS},
                      KindCase{"exfat", 3, "EXFAT   ", true, FS_EXFAT},
                      KindCase{"other name", 3, "MSDOS5.0", true, FS_UNKNOWN},
                      KindCase{"fat16 name without signature", 54, "FAT16   ", false, FS_NONE},
                      KindCase{"name needs its padding", 54, "FAT16  X", true, FS_UNKNOWN}));

// Both names are present here, so the order of the checks alone decides the result.
TEST(IdentifyBootSector, FatNamesWinOverTheOemName) {
  std::vector<std::uint8_t> s = Sector({"", 54, "FAT16   ", true, 0});
  std::memcpy(s.data() + 3, "NTFS    ", 8);
  EXPECT_EQ(IdentifyBootSector(s), FS_FAT16);
}

// Cutting the sector to 511 bytes removes the final 0xAA, so a valid NTFS name no longer counts;
// an empty span must be handled without reading from it.
TEST(IdentifyBootSector, ShortSectorHasNoSignature) {
  std::vector<std::uint8_t> s = Sector({"", 3, "NTFS    ", true, 0});
  EXPECT_EQ(IdentifyBootSector(std::span<const std::uint8_t>(s).first(511)), FS_NONE);
  EXPECT_EQ(IdentifyBootSector({}), FS_NONE);
}

}  // namespace
