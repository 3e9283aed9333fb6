// Update sequences of protected records, the FILE record checks and new records.
#include <gtest/gtest.h>

#include <cstring>

#include "base/byte_order.h"
#include "engine/copy/clone_result.h"
#include "engine/ntfs/ntfs_record.h"
#include "engine/ntfs/ntfs_result.h"
#include "tests/engine/ntfs/ntfs_builder.h"

namespace {

using namespace kvtest::ntfsb;

// A record whose blocks end in distinct values, so a misplaced restore shows.
Bytes DistinctRecord(std::uint32_t size) {
  RecordFixture s;
  s.number = 7;
  s.usn = 0x4A5B;
  Bytes r = BuildRecord(s, size);
  // Block k gets 0x1100 + k in its last two bytes, so in a 1024-byte record offsets 510 and 1022
  // hold 0x1100 and 0x1101.
  for (std::uint32_t k = 0; k < size / 512; ++k) Put(r, (k + 1) * 512 - 2, 0x1100 + k, 2);
  // The same values go into the array, whose entry 0 at offset 48 is the sequence number and whose
  // entry k + 1 belongs to block k. Protecting a record saves the block ends there, so without
  // this line the array would differ after a round trip and the comparison with the starting bytes
  // would fail.
  for (std::uint32_t k = 0; k < size / 512; ++k) Put(r, 48 + 2 * (k + 1), 0x1100 + k, 2);
  return r;
}

TEST(NtfsFixups, ProtectThenApplyRestoresEveryBlockAtEverySize) {
  for (std::uint32_t size : {512u, 1024u, 4096u, 65536u}) {
    const Bytes memory = DistinctRecord(size);
    Bytes disk = memory;
    ASSERT_TRUE(ProtectRecord(disk)) << size;
    // The block ends carry the number the fixture stored, which shows that ProtectRecord uses it
    // as it stands and does not advance it.
    for (std::uint32_t k = 0; k < size / 512; ++k) EXPECT_EQ(Get(disk, (k + 1) * 512 - 2, 2), 0x4A5Bu) << k;
    Bytes expected = memory;
    Protect(expected, 48);
    EXPECT_EQ(disk, expected) << size;
    ASSERT_TRUE(ApplyFixups(disk)) << size;
    EXPECT_EQ(disk, memory) << size;
  }
}

TEST(NtfsFixups, BrokenSequencesAreRefusedAndLeaveTheRecordUntouched) {
  struct Case {
    const char* what;
    void (*mutate)(Bytes&);
  };
  // A 1024-byte record needs a count of 3: the number and one entry for each of two blocks. At
  // offset 506 those entries reach bytes 510 and 511, the first block's own end; at offset 2 they
  // cover the offset and count fields at 4 to 7.
  const Case cases[] = {
      {"count 2 for a 1024-byte record", [](Bytes& r) { Put(r, 6, 2, 2); }},
      {"count 4 for a 1024-byte record", [](Bytes& r) { Put(r, 6, 4, 2); }},
      {"count 0", [](Bytes& r) { Put(r, 6, 0, 2); }},
      {"second block torn", [](Bytes& r) { r[1022] ^= 1; }},
      {"first block torn", [](Bytes& r) { r[511] ^= 0x80; }},
      {"array past the first block", [](Bytes& r) { Put(r, 4, 506, 2); }},
      {"array over its own header", [](Bytes& r) { Put(r, 4, 2, 2); }},
      {"array at the end of the record", [](Bytes& r) { Put(r, 4, 0xFFFF, 2); }},
  };
  for (const Case& c : cases) {
    Bytes r = DistinctRecord(1024);
    Protect(r, 48);
    c.mutate(r);
    const Bytes before = r;
    EXPECT_FALSE(ApplyFixups(r)) << c.what;
    // With the second block torn the first still matches, so code that restored blocks while
    // checking them would have changed bytes 510 and 511 by now. All checks have to come before
    // the first write.
    EXPECT_EQ(r, before) << c.what;
  }
  // 600 bytes is not a whole number of 512-byte blocks.
  Bytes shortRecord(600, 0);
  EXPECT_FALSE(ApplyFixups(shortRecord));
  EXPECT_FALSE(ProtectRecord(shortRecord));
}

TEST(NtfsFileRecordCheck, AcceptsASoundRecordAndRejectsEachBrokenField) {
  RecordFixture s;
  s.number = 3;
  s.attributes.push_back(Resident(0x10, u"", Bytes(48, 0x11)));
  Bytes good = BuildRecord(s);
  Bytes disk = good;
  Protect(disk, 48);
  // ValidateFileRecord undoes the fixups in the buffer it is given, so it gets a copy and the
  // protected bytes in disk remain for the cases below.
  Bytes ok = disk;
  ASSERT_TRUE(ValidateFileRecord(ok));
  EXPECT_EQ(ok, good);

  struct Case {
    const char* what;
    void (*mutate)(Bytes&);
  };
  // The header edits leave the block ends at 510 and 1022 alone, so a refusal there is not due to
  // a torn block. With a count of 3 the array fills bytes 48 to 53, which is why a first attribute
  // at 50 is wrong.
  const Case cases[] = {
      {"magic", [](Bytes& r) { r[0] = 'B'; }},
      {"bytes allocated", [](Bytes& r) { Put(r, 28, 2048, 4); }},
      {"bytes in use past allocated", [](Bytes& r) { Put(r, 24, 1025, 4); }},
      {"first attribute inside the array", [](Bytes& r) { Put(r, 20, 50, 2); }},
      {"count 2 for 1024 bytes", [](Bytes& r) { Put(r, 6, 2, 2); }},
      {"torn block", [](Bytes& r) { r[1023] ^= 0xFF; }},
  };
  for (const Case& c : cases) {
    Bytes r = disk;
    c.mutate(r);
    EXPECT_FALSE(ValidateFileRecord(r)) << c.what;
  }
}

TEST(NtfsNewRecord, InitFileRecordLaysOutTheHeaderForEachSize) {
  for (std::uint32_t size : {1024u, 4096u}) {
    // The filler is not zero, so a byte that InitFileRecord leaves unwritten fails the zero check
    // below.
    Bytes r(size, 0xCC);
    ASSERT_TRUE(InitFileRecord(r));
    EXPECT_EQ(std::memcmp(r.data(), "FILE", 4), 0);
    const std::uint32_t count = size / 512 + 1;
    EXPECT_EQ(Get(r, 4, 2), 48u);
    EXPECT_EQ(Get(r, 6, 2), count);
    EXPECT_EQ(Get(r, 28, 4), size);
    // For 1024 bytes the array ends at 48 + 6 = 54 and the first attribute goes to 56; for 4096
    // bytes it ends at 66 and the attribute goes to 72.
    EXPECT_EQ(Get(r, 20, 2), Round8(48 + 2 * count));
    EXPECT_EQ(Get(r, 24, 4), 0u);
    for (std::size_t i = 4 + 4; i < size; ++i) {
      if (i >= 20 && i < 22) continue;
      if (i >= 28 && i < 32) continue;
      ASSERT_EQ(r[i], 0) << "byte " << i;
    }
    // A new record, once finished by its owner, goes to disk and back.
    Put(r, 48, 0x0707, 2);
    // The end marker stands where the first attribute would be, and the bytes in use then run 8
    // past that offset: 56 + 8 = 64 in a 1024-byte record.
    Put(r, Get(r, 20, 2), 0xFFFFFFFF, 4);
    Put(r, 24, Get(r, 20, 2) + 8, 4);
    const Bytes memory = r;
    ASSERT_TRUE(ProtectRecord(r));
    ASSERT_TRUE(ValidateFileRecord(r));
    EXPECT_EQ(r, memory);
  }
  Bytes odd(1000, 0);
  EXPECT_FALSE(InitFileRecord(odd));
}

TEST(NtfsRecordReference, TakesTheStoredNumberOnlyWhenTheHeaderHasRoomForIt) {
  RecordFixture s;
  s.number = 0x123456;
  s.sequence = 0x0203;
  Bytes r = BuildRecord(s);
  // The sequence fills the top 16 bits and the record number the low 48. The 99 is the caller's
  // own number, which gives way to the stored one here and is used in the next check.
  EXPECT_EQ(RecordReference(r, 99), (std::uint64_t{0x0203} << 48) | 0x123456);
  Put(r, 4, 42, 2);  // an older header: the array sits where the number would be
  EXPECT_EQ(RecordReference(r, 99), (std::uint64_t{0x0203} << 48) | 99);
}

TEST(NtfsResultMapping, InternalResultsBecomeEngineCodes) {
  const std::pair<std::uint32_t, std::uint32_t> table[] = {
      {NTFS_OK, CLONE_OK},           {NTFS_NO_MEMORY, CLONE_NO_MEMORY},     {NTFS_READ_FAILED, CLONE_READ_ERROR},
      {NTFS_INVALID, CLONE_FORMAT_ERROR}, {NTFS_NOT_FOUND, CLONE_FORMAT_ERROR}, {1, CLONE_BAD_ARGUMENT},
      {6, CLONE_BAD_ARGUMENT},       {1004, CLONE_BAD_ARGUMENT},
  };
  for (const auto& [in, out] : table) EXPECT_EQ(MapNtfsResult(in), out) << in;
}

TEST(NtfsResultMapping, WhilePreparingEveryFailureButMemoryIsAReadError) {
  // Code 6 is a bad argument in the table above but a read error here, as are the two results that
  // above mean a format error.
  const std::pair<std::uint32_t, std::uint32_t> table[] = {
      {NTFS_OK, CLONE_OK},          {NTFS_NO_MEMORY, CLONE_NO_MEMORY}, {NTFS_READ_FAILED, CLONE_READ_ERROR},
      {NTFS_INVALID, CLONE_READ_ERROR}, {NTFS_NOT_FOUND, CLONE_READ_ERROR}, {6, CLONE_READ_ERROR},
  };
  for (const auto& [in, out] : table) EXPECT_EQ(MapNtfsPrepareResult(in), out) << in;
}

}  // namespace
