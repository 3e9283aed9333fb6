// Attribute lookups in a record: an attribute that is not there is absent, but a record
// whose attributes break before the one sought says nothing about it, and the lookup
// must say the record is broken rather than that the attribute is absent.
#include <gtest/gtest.h>

#include "engine/ntfs/ntfs_attribute.h"
#include "engine/ntfs/ntfs_layout.h"
#include "engine/ntfs/ntfs_result.h"
#include "tests/engine/ntfs/ntfs_builder.h"

namespace {

using namespace kvtest::ntfsb;

constexpr std::uint32_t kStandardInformation = 0x10;
constexpr std::uint32_t kFileName = 0x30;
constexpr std::uint32_t kData = 0x80;

// A record holding a standard information attribute, then one whose length field is
// `secondLength`, then a data attribute.
Bytes RecordWithSecondLength(std::uint32_t secondLength) {
  RecordFixture f;
  f.attributes = {Resident(kStandardInformation, u"", Bytes(48, 1)), Resident(kFileName, u"", Bytes(66, 2)),
                  NonResident({kData, u"", 0, 3, WideRuns({{4, 100}}), 4 * 4096, 4 * 4096, 4 * 4096})};
  Bytes r = BuildRecord(f);
  const std::size_t first = Get(r, 20, 2);
  const std::size_t second = first + Get(r, first + 4, 4);
  Put(r, second + 4, secondLength, 4);
  return r;
}

TEST(NtfsAttributeLookup, AnAbsentAttributeIsNotFound) {
  Bytes r = RecordWithSecondLength(static_cast<std::uint32_t>(Round8(24 + 66)));
  NtfsAttribute a;
  EXPECT_EQ(FindFirstAttribute(r, kData, a), NTFS_OK);
  EXPECT_EQ(FindNonResident(r, kData, u"", a), NTFS_OK);
  EXPECT_EQ(FindFirstAttribute(r, 0xB0, a), NTFS_NOT_FOUND);
  EXPECT_EQ(FindNonResident(r, kData, u"$Bad", a), NTFS_NOT_FOUND);
}

// Lengths that end the walk before the data attribute: zero, not a multiple of 8, past
// the record's used bytes.
TEST(NtfsAttributeLookup, AWalkThatBreaksBeforeTheAttributeIsInvalidNotAbsent) {
  for (const std::uint32_t length : {0u, 12u, 0x10000u}) {
    Bytes r = RecordWithSecondLength(length);
    NtfsAttribute a;
    EXPECT_EQ(FindFirstAttribute(r, kData, a), NTFS_INVALID) << length;
    EXPECT_FALSE(a.valid()) << length;
    EXPECT_EQ(FindNonResident(r, kData, u"", a), NTFS_INVALID) << length;
    EXPECT_FALSE(a.valid()) << length;
    // What comes before the break is still found.
    EXPECT_EQ(FindFirstAttribute(r, kStandardInformation, a), NTFS_OK) << length;
  }
}

}  // namespace
