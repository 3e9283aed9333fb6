// The destination MFT's record store against a plain array of the same records: made,
// edited, evicted and read back in a scattered order under budgets of a few pages, then
// flushed; what the channel holds, un-protected record by record, must be the array.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "base/byte_order.h"
#include "engine/copy/clone_result.h"
#include "engine/ntfs/ntfs_layout.h"
#include "engine/ntfs/ntfs_record.h"
#include "engine/ntfs/rebuild/ntfs_mft_store.h"

namespace {

// The new MFT's clusters as a byte array; writes can be made to fail from a given one on,
// and a read can be made to come back damaged.
class MemoryChannel : public clMftPageChannel {
public:
  explicit MemoryChannel(std::uint64_t bytes) : bytes(bytes, 0xEE) {}
  bool WriteMftBytes(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    if (offset + data.size() > bytes.size() || offset % sector != 0 || data.size() % sector != 0) return false;
    if (writes++ >= failWritesFrom) return false;
    std::memcpy(bytes.data() + offset, data.data(), data.size());
    return true;
  }
  bool ReadMftBytes(std::uint64_t offset, std::span<std::uint8_t> data) override {
    if (offset + data.size() > bytes.size() || offset % sector != 0 || data.size() % sector != 0) return false;
    std::memcpy(data.data(), bytes.data() + offset, data.size());
    if (damageReads) data[510] ^= 1;  // the first block's sequence number no longer matches
    ++reads;
    return true;
  }
  std::vector<std::uint8_t> bytes;
  std::uint32_t sector = 512;
  std::uint64_t writes = 0, reads = 0;
  std::uint64_t failWritesFrom = ~std::uint64_t{0};
  bool damageReads = false;
};

// What an edit leaves in a record: its mark at a place of its own, inside the record.
void Mark(std::span<std::uint8_t> record, std::uint64_t number, std::uint32_t round) {
  put32(record, 0x100, static_cast<std::uint32_t>(number));
  put32(record, 0x104, round);
  record[record.size() - 3] = static_cast<std::uint8_t>(round * 7 + number);
}

struct StoreCase {
  const char* name;
  std::uint32_t recordBytes, sectorBytes;
  std::uint64_t budget;
  bool evicts;
};

class MftStore : public testing::TestWithParam<StoreCase> {};

TEST_P(MftStore, ScatteredEditsComeBackAsTheyWereLeft) {
  const StoreCase& c = GetParam();
  constexpr std::uint64_t kRecords = 1024;
  const std::uint64_t mftBytes = kRecords * c.recordBytes + 4096;  // a last cluster past the records
  MemoryChannel channel(mftBytes);
  channel.sector = c.sectorBytes;
  clNtfsMftStore store;
  ASSERT_EQ(store.Start(kRecords, c.recordBytes, c.sectorBytes, mftBytes, 16, c.budget), CLONE_OK);
  store.Place(&channel, false);

  // The model: every record as it must end up.
  std::vector<std::vector<std::uint8_t>> model(kRecords, std::vector<std::uint8_t>(c.recordBytes));
  for (std::uint64_t k = 0; k < kRecords; ++k) EmptyMftRecord(model[k], k);
  std::mt19937 random(7);
  std::vector<std::uint64_t> order;
  for (std::uint64_t k = 0; k < kRecords; k += 1 + k % 3) order.push_back(k);  // some never made
  std::shuffle(order.begin(), order.end(), random);
  std::uint32_t round = 1;
  for (const std::uint64_t k : order) {
    // A file of three records pinned together, as NewRecords hands them out.
    clMftRecordPins pins;
    for (const std::uint64_t n : {k, (k * 31 + 5) % kRecords, (k + 517) % kRecords}) {
      ASSERT_EQ(pins.Add(store, n, false), CLONE_OK) << n;
    }
    EmptyMftRecord(pins[0], k);
    std::memcpy(model[k].data(), pins[0].data(), c.recordBytes);
    for (std::size_t i = 0; i < pins.size(); ++i) {
      const std::uint64_t n = i == 0 ? k : i == 1 ? (k * 31 + 5) % kRecords : (k + 517) % kRecords;
      // Each pinned record must still be what was last left in it.
      ASSERT_TRUE(std::equal(pins[i].begin(), pins[i].end(), model[n].begin())) << n << " round " << round;
      Mark(pins[i], n, round);
      std::memcpy(model[n].data(), pins[i].data(), c.recordBytes);
    }
    ++round;
  }
  ASSERT_EQ(store.Flush(), CLONE_OK);
  for (std::uint64_t k = 0; k < kRecords; ++k) {
    std::vector<std::uint8_t> record(channel.bytes.begin() + static_cast<std::ptrdiff_t>(k * c.recordBytes),
                                     channel.bytes.begin() + static_cast<std::ptrdiff_t>((k + 1) * c.recordBytes));
    // Protected on the way out: each 512-byte block ends in the sequence number.
    ASSERT_EQ(le16(record, 510), le16(record, le16(record, ntfs::rec::kUpdateSeqOffset))) << k;
    ASSERT_TRUE(ApplyFixups(record)) << k;
    ASSERT_EQ(record, model[k]) << k;
  }
  for (std::uint64_t at = kRecords * c.recordBytes; at < mftBytes; ++at) ASSERT_EQ(channel.bytes[at], 0) << at;
  std::vector<std::uint8_t> head;
  ASSERT_EQ(store.HeadBytes(4 * c.recordBytes, head), CLONE_OK);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), channel.bytes.begin()));
  const std::uint64_t page = std::max(c.recordBytes, c.sectorBytes);
  if (c.evicts) {
    EXPECT_GT(store.PagesRead(), 100u);
    EXPECT_GT(channel.reads, 100u);
    // The head, the budget's slots (at least four) and one file's three pinned pages.
    const std::uint64_t slots = (16 * c.recordBytes + page - 1) / page + std::max<std::uint64_t>(4, c.budget / page) + 3;
    EXPECT_LE(store.PeakBytes(), slots * page);
  } else {
    EXPECT_EQ(store.PagesRead(), 0u);
    EXPECT_EQ(channel.reads, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Budgets, MftStore,
                         testing::Values(StoreCase{"smallest", 1024, 512, 0, true},
                                         StoreCase{"sectors_of_four_records", 1024, 4096, 0, true},
                                         StoreCase{"large_records", 4096, 512, 32768, true},
                                         StoreCase{"ten_pages", 1024, 512, 10240, true},
                                         StoreCase{"all_in_memory", 1024, 512, 2u << 20, false}),
                         [](const testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.name); });

// A page that cannot go out, or comes back other than it went, ends the store with the
// write error: every later request and the final flush give it too.
TEST(MftStoreFaults, FailedWritesAndDamagedReadsGiveTheWriteError) {
  struct Fault {
    const char* name;
    std::uint64_t failWritesFrom;
    bool damageReads;
  };
  for (const Fault& f : {Fault{"first write", 0, false}, Fault{"tenth write", 9, false},
                         Fault{"damaged read", ~std::uint64_t{0}, true}}) {
    SCOPED_TRACE(f.name);
    constexpr std::uint64_t kRecords = 256;
    MemoryChannel channel(kRecords * 1024);
    channel.failWritesFrom = f.failWritesFrom;
    channel.damageReads = f.damageReads;
    clNtfsMftStore store;
    ASSERT_EQ(store.Start(kRecords, 1024, 512, kRecords * 1024, 16, 0), CLONE_OK);
    store.Place(&channel, false);
    std::uint32_t first = CLONE_OK;
    std::uint64_t at = 0;
    // Made in order, then each edited again: the edits need the evicted pages back.
    for (std::uint64_t pass = 0; pass < 2 && first == CLONE_OK; ++pass) {
      for (at = 16; at < kRecords && first == CLONE_OK; ++at) {
        std::span<std::uint8_t> record;
        first = store.Pin(at, pass == 0, record);
        if (first == CLONE_OK) store.Unpin(at);
      }
    }
    EXPECT_EQ(first, CLONE_WRITE_ERROR);
    std::span<std::uint8_t> record;
    EXPECT_EQ(store.Pin(16, true, record), CLONE_WRITE_ERROR);
    EXPECT_TRUE(record.empty());
    EXPECT_EQ(store.Flush(), CLONE_WRITE_ERROR);
  }
}

TEST(MftStoreFaults, RecordsOutsideTheMftAndUnfitLayoutsAreRefused) {
  clNtfsMftStore store;
  EXPECT_EQ(store.Start(0, 1024, 512, 1024, 16, 0), CLONE_BAD_ARGUMENT);
  EXPECT_EQ(store.Start(64, 1000, 512, 64 * 1024, 16, 0), CLONE_BAD_ARGUMENT);      // no power of two
  EXPECT_EQ(store.Start(64, 1024, 512, 63 * 1024, 16, 0), CLONE_BAD_ARGUMENT);      // more records than room
  EXPECT_EQ(store.Start(6, 1024, 4096, 6 * 1024 + 2048, 16, 0), CLONE_BAD_ARGUMENT);  // a page half records
  ASSERT_EQ(store.Start(64, 1024, 512, 64 * 1024, 16, 0), CLONE_OK);
  std::span<std::uint8_t> record;
  EXPECT_EQ(store.Pin(64, true, record), CLONE_FORMAT_ERROR);
  EXPECT_EQ(store.Keep(64), CLONE_FORMAT_ERROR);
  // Unplaced, nothing can be flushed.
  EXPECT_EQ(store.Flush(), CLONE_BAD_ARGUMENT);
}

// A walk that writes nothing drops evicted pages, but what it kept for the end survives
// them: the records named by Keep, and only those.
TEST(MftStoreKeepOnly, KeptRecordsSurviveEvictionAndNothingIsWritten) {
  constexpr std::uint64_t kRecords = 512;
  MemoryChannel channel(kRecords * 1024);
  clNtfsMftStore store;
  ASSERT_EQ(store.Start(kRecords, 1024, 512, kRecords * 1024, 16, 0), CLONE_OK);
  store.Place(&channel, true);
  for (std::uint64_t k = 16; k < kRecords; ++k) {
    std::span<std::uint8_t> record;
    ASSERT_EQ(store.Pin(k, true, record), CLONE_OK);
    Mark(record, k, 1);
    if (k % 10 == 0) {
      ASSERT_EQ(store.Keep(k), CLONE_OK);
    }
    store.Unpin(k);
  }
  const std::vector<std::uint64_t> kept = store.KeptRecords();
  ASSERT_EQ(kept.size(), 50u);
  EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
  for (std::uint64_t k = 16; k < kRecords; ++k) {
    std::span<std::uint8_t> record;
    ASSERT_EQ(store.Pin(k, false, record), CLONE_OK);
    EXPECT_EQ(le32(record, 0x100) == k, k % 10 == 0) << k;
    EXPECT_EQ(le32(record, ntfs::mft::kRecordNumber), k);
    store.Unpin(k);
  }
  EXPECT_EQ(store.Flush(), CLONE_OK);
  EXPECT_EQ(channel.writes, 0u);
  EXPECT_EQ(channel.reads, 0u);
}

}  // namespace
