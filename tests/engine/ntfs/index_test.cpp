// Directory indexes of a hand-built volume: loading root, allocation and bitmap, the walk
// over their entries, the blocks' protection for writing, and index VCN units.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "engine/ntfs/ntfs_file_name.h"
#include "engine/ntfs/ntfs_index.h"
#include "engine/ntfs/ntfs_index_node.h"
#include "engine/ntfs/ntfs_result.h"
#include "tests/engine/ntfs/ntfs_builder.h"

namespace {

using namespace kvtest::ntfsb;

// Packs a file reference: the record number in the low 48 bits, the sequence number in the top 16.
// Ref(43, 2) is 0x000200000000002B. The number isn't masked, so it must stay below 2^48.
constexpr std::uint64_t Ref(std::uint64_t number, std::uint16_t seq) { return (std::uint64_t{seq} << 48) | number; }
constexpr std::uint64_t kDir = Ref(40, 1);
constexpr std::uint64_t kFirstBlockCluster = 60;

Bytes Key(std::u16string_view name) { return FileNameValue(kDir, name); }

// Record 40: a directory whose root points to block 0 ("a") and block 1 ("c") around
// its own entry "b"; block 2 is allocated but not in use and holds junk.
struct Directory {
  // Flag 0x01 gives "b" the child at VCN 0, holding the names before it. The end entry has 0x03,
  // last entry and child together, and leads to VCN 1 with the names after "b".
  std::vector<Bytes> rootEntries = {FileEntry(Ref(42, 1), Key(u"b"), 0x01, 0), EndEntry(0x03, 1)};
  std::vector<Bytes> blocks = {IndexBlock(0, {FileEntry(Ref(41, 1), Key(u"a")), EndEntry()}),
                               IndexBlock(1, {FileEntry(Ref(43, 2), Key(u"c")), EndEntry()})};
  // Goes only into the root value; the blocks keep their 4096 bytes, so another number here makes
  // the two disagree.
  std::uint32_t rootRecordBytes = 4096;
  // One bit per block, lowest first: 0x03 marks blocks 0 and 1 and leaves block 2 free.
  Bytes bitmap = {0x03, 0, 0, 0, 0, 0, 0, 0};
  NonResidentAttributeFixture allocation;
  bool withBitmap = true;
  // Applied to the finished root value just before it becomes an attribute, so a case can damage
  // bytes that IndexRootValue would write correctly.
  std::function<void(Bytes&)> mutateRoot;

  // The highest VCN, the run and the three sizes all describe the same 3 clusters; a case that
  // changes one of them alone makes the allocation inconsistent.
  Directory() {
    allocation.type = 0xA0;
    allocation.name = u"$I30";
    allocation.highest = 2;
    allocation.runs = WideRuns({{3, kFirstBlockCluster}});
    allocation.allocated = allocation.dataSize = allocation.initialized = 3 * 4096;
  }

  // Writes the record with its attributes in ascending type order, then the blocks to clusters 60
  // and 61. Cases must change the fixture before this call, as nothing is written back later.
  void Put(MemoryVolume& v) const {
    RecordFixture d;
    d.number = 40;
    d.flags = 0x03;
    d.attributes.push_back(Resident(0x30, u"", FileNameValue(Ref(5, 5), u"dir", 1, 0x10000000)));
    Bytes root = IndexRootValue(rootRecordBytes, 1, rootEntries, true);
    if (mutateRoot) mutateRoot(root);
    d.attributes.push_back(Resident(0x90, u"$I30", root));
    d.attributes.push_back(NonResident(allocation));
    if (withBitmap) d.attributes.push_back(Resident(0xB0, u"$I30", bitmap));
    v.PutRecord(d);
    for (std::size_t k = 0; k < blocks.size(); ++k) v.PutIndexBlock(kFirstBlockCluster + k, blocks[k]);
    // The junk begins 0, 13, 26, which is no INDX header, so loading would fail if block 2 were
    // checked despite its clear bit.
    for (std::uint32_t i = 0; i < 4096; ++i) v.Cluster(kFirstBlockCluster + 2)[i] = static_cast<std::uint8_t>(i * 13);
  }
};

// The volume object ends with this function while callers go on using the index and the file, so
// both must stay usable without it.
std::uint32_t Load(const Directory& d, NtfsIndex& index, MemoryVolume& v, LoadedFile& file) {
  d.Put(v);
  clNtfsVolume volume(v);
  const std::uint32_t r = LoadFile(volume, 40, file);
  if (r != NTFS_OK) return r;
  return LoadIndex(volume, file, u"$I30", index);
}

// Names under the node, and the child VCNs its entries point to.
std::uint32_t WalkNode(std::span<std::uint8_t> node, std::set<std::u16string>& names,
                       std::vector<std::uint64_t>* children) {
  NtfsIndexEntries walk(node);
  std::span<std::uint8_t> entry;
  while (walk.Next(entry)) {
    // Taken before the size test below, because the end entry has no name but may still point to a
    // child.
    if ((EntryFlags(entry) & 0x01) != 0 && children != nullptr) children->push_back(EntryChildVcn(entry));
    // 82 is the 16-byte entry header plus the 66 fixed bytes of a file name. An end entry is 16
    // bytes, or 24 with a child, while the shortest named entry takes 88.
    if (entry.size() <= 82) continue;
    NtfsFileName name;
    if (!ParseFileName(EntryKey(entry), name)) return NTFS_INVALID;
    names.insert(name.name);
  }
  // The walk stops both at the last entry and at a broken one; only the result tells them apart.
  return walk.result();
}

TEST(NtfsLoadIndex, RootAllocationAndBitmapOfADirectory) {
  MemoryVolume v;
  Directory d;
  NtfsIndex index;
  LoadedFile file;
  ASSERT_EQ(Load(d, index, v, file), NTFS_OK);
  EXPECT_EQ(index.recordBytes, 4096u);
  EXPECT_EQ(index.blockCount, 3u);
  EXPECT_EQ(index.allocation.size, 3u * 4096);
  EXPECT_TRUE(index.BlockInUse(0));
  EXPECT_TRUE(index.BlockInUse(1));
  EXPECT_FALSE(index.BlockInUse(2));
  EXPECT_FALSE(index.BlockInUse(3));
  // Blocks in use come back in memory form; the one not in use is left as read.
  EXPECT_TRUE(std::equal(d.blocks[0].begin(), d.blocks[0].end(), index.Block(0).begin()));
  EXPECT_TRUE(std::equal(d.blocks[1].begin(), d.blocks[1].end(), index.Block(1).begin()));
  EXPECT_TRUE(std::equal(index.Block(2).begin(), index.Block(2).end(), v.Cluster(kFirstBlockCluster + 2)));

  std::set<std::u16string> names;
  std::vector<std::uint64_t> children;
  ASSERT_EQ(WalkNode(index.RootNode(), names, &children), NTFS_OK);
  // The 0 comes from the entry "b" and the 1 from the end entry.
  EXPECT_EQ(children, (std::vector<std::uint64_t>{0, 1}));
  for (std::uint32_t k = 0; k < index.blockCount; ++k) {
    if (!index.BlockInUse(k)) continue;
    ASSERT_EQ(WalkNode(index.BlockNode(k), names, nullptr), NTFS_OK) << k;
  }
  EXPECT_EQ(names, (std::set<std::u16string>{u"a", u"b", u"c"}));
}

// Loading puts the true bytes back at the end of each sector of a block in use, and copying for
// writing has to reverse that exactly. Block 2 was not converted on loading, so its junk must come
// out unchanged as well. A block number past the last one and a buffer one byte short are refused.
TEST(NtfsLoadIndex, BlocksCopiedForWritingAreProtectedAsTheyWereRead) {
  MemoryVolume v;
  Directory d;
  NtfsIndex index;
  LoadedFile file;
  ASSERT_EQ(Load(d, index, v, file), NTFS_OK);
  Bytes out(4096);
  for (std::uint32_t k = 0; k < 3; ++k) {
    ASSERT_TRUE(CopyIndexBlockProtected(index, k, out)) << k;
    EXPECT_TRUE(std::equal(out.begin(), out.end(), v.Cluster(kFirstBlockCluster + k))) << k;
  }
  EXPECT_FALSE(CopyIndexBlockProtected(index, 3, out));
  Bytes small(4095);
  EXPECT_FALSE(CopyIndexBlockProtected(index, 0, small));
}

TEST(NtfsLoadIndex, BrokenIndexesAreFormatErrors) {
  struct Case {
    const char* what;
    std::function<void(Directory&)> mutate;
  };
  // In the root value the node header starts at byte 16, in a block at byte 24; its fields are the
  // entries offset at 0, the bytes in use at 4 and the bytes allocated at 8. A 4096-byte block
  // therefore has 4096 - 24 = 4072 bytes to allocate, which both 4000 and 4096 contradict.
  const Case cases[] = {
      {"root record size differs from the volume's", [](Directory& d) { d.rootRecordBytes = 8192; }},
      {"root bytes in use past its value",
       [](Directory& d) { d.mutateRoot = [](Bytes& r) { Put(r, 16 + 4, 0x400, 4); }; }},
      {"root entries before its header ends", [](Directory& d) { d.mutateRoot = [](Bytes& r) { Put(r, 16, 8, 4); }; }},
      {"root value too short", [](Directory& d) { d.mutateRoot = [](Bytes& r) { r.resize(20); }; }},
      {"block without INDX", [](Directory& d) { d.blocks[1][0] = 'X'; }},
      {"block bytes allocated differ", [](Directory& d) { Put(d.blocks[0], 24 + 8, 4000, 4); }},
      {"block bytes in use past allocated", [](Directory& d) { Put(d.blocks[0], 24 + 4, 4096, 4); }},
      {"block entries over its sequence array", [](Directory& d) { Put(d.blocks[0], 24, 16, 4); }},
      {"block sequence count wrong", [](Directory& d) { Put(d.blocks[1], 6, 8, 2); }},
      {"allocation smaller than its data", [](Directory& d) { d.allocation.dataSize = 4 * 4096; }},
      {"allocation without a bitmap", [](Directory& d) { d.withBitmap = false; }},
      {"bitmap too short for the blocks",
       [](Directory& d) {
         // Ten blocks need ten bits, but the single bitmap byte set below covers only eight. The
         // allocation itself stays consistent, so the bitmap is the only thing wrong.
         d.allocation.highest = 9;
         d.allocation.runs = WideRuns({{10, kFirstBlockCluster}});
         d.allocation.allocated = d.allocation.dataSize = 10 * 4096;
         d.bitmap = {0x03};
       }},
      {"allocation run outside the volume", [](Directory& d) { d.allocation.runs = WideRuns({{3, 511}}); }},
  };
  for (const Case& c : cases) {
    MemoryVolume v;
    Directory d;
    c.mutate(d);
    NtfsIndex index;
    LoadedFile file;
    EXPECT_EQ(Load(d, index, v, file), NTFS_INVALID) << c.what;
    // A failed load leaves no blocks behind, so a loop over blockCount does nothing.
    EXPECT_EQ(index.blockCount, 0u) << c.what;
  }
  // A torn block on disk.
  MemoryVolume v;
  Directory d;
  d.Put(v);
  // Byte 2047 ends the fourth 512-byte sector of block 1, where the update sequence number is
  // kept. Flipping a bit there makes that sector look as if it came from a different write.
  v.Cluster(kFirstBlockCluster + 1)[2047] ^= 0x40;
  clNtfsVolume volume(v);
  LoadedFile file;
  ASSERT_EQ(LoadFile(volume, 40, file), NTFS_OK);
  NtfsIndex index;
  EXPECT_EQ(LoadIndex(volume, file, u"$I30", index), NTFS_INVALID);
  EXPECT_EQ(LoadIndex(volume, file, u"$O", index), NTFS_INVALID);  // no such root
}

TEST(NtfsIndexEntries, EntriesThatLeaveTheirNodeAreRejected) {
  struct Case {
    const char* what;
    std::function<void(Bytes&)> mutate;  // node = header at 0, entries at 16
  };
  // Entry 0 "x" is 16 + Round8(68) = 88 bytes, then the end entry.
  const Case cases[] = {
      {"entry of length 0", [](Bytes& n) { Put(n, 16 + 8, 0, 2); }},
      {"entry shorter than its header", [](Bytes& n) { Put(n, 16 + 8, 8, 2); }},
      {"entry past the bytes in use", [](Bytes& n) { Put(n, 16 + 8, 200, 2); }},
      {"key past the entry", [](Bytes& n) { Put(n, 16 + 10, 80, 2); }},
      {"child VCN over the key", [](Bytes& n) { Put(n, 16 + 12, 1, 2); Put(n, 16 + 10, 72, 2); }},
      {"no last entry", [](Bytes& n) { Put(n, 16 + 88 + 12, 0, 2); }},
      {"bytes in use past the node", [](Bytes& n) { Put(n, 4, 0x1000, 4); }},
      {"entries offset past the bytes in use", [](Bytes& n) { Put(n, 0, 0x200, 4); }},
  };
  for (const Case& c : cases) {
    Bytes node = IndexNode({FileEntry(Ref(44, 1), Key(u"x")), EndEntry()}, 16, 0);
    // Header, entry and end entry make 120 bytes, and the cases count on it: an entry length of
    // 200 would end at 216, and a key of 80 bytes would end at 96 in an entry of 88.
    ASSERT_EQ(node.size(), 16u + 88 + 16);
    {
      std::set<std::u16string> names;
      // An unchanged copy is walked first, so a later failure can come only from the mutation.
      Bytes good = node;
      ASSERT_EQ(WalkNode(good, names, nullptr), NTFS_OK);
      ASSERT_EQ(names.size(), 1u);
    }
    c.mutate(node);
    std::set<std::u16string> names;
    EXPECT_EQ(WalkNode(node, names, nullptr), NTFS_INVALID) << c.what;
  }
}

// When a record is at least as large as a cluster, VCNs count clusters; otherwise they count
// 512-byte units. With 8192-byte clusters a 4096-byte record spans 8 units, so block 3 starts at
// VCN 24; with 2048-byte clusters an 8192-byte record spans 4 clusters and block 3 starts at 12.
TEST(NtfsIndexUnits, RecordsSmallerThanAClusterCountIn512ByteUnits) {
  struct Case {
    std::uint32_t cluster, record, unit;
    std::uint8_t perRecord;
    std::uint64_t vcnOfBlock3;
  };
  const Case cases[] = {
      {512, 4096, 512, 8, 24},     {1024, 4096, 1024, 4, 12},  {4096, 4096, 4096, 1, 3},
      {8192, 4096, 512, 8, 24},    {65536, 4096, 512, 8, 24},  {65536, 65536, 65536, 1, 3},
      {2048, 8192, 2048, 4, 12},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IndexVcnUnitBytes(c.cluster, c.record), c.unit) << c.cluster;
    EXPECT_EQ(IndexClustersPerRecord(c.record, c.cluster), c.perRecord) << c.cluster;
    EXPECT_EQ(IndexBlockVcn(3, c.record, c.cluster), c.vcnOfBlock3) << c.cluster;
  }
}

TEST(NtfsFileName, ValuesAndTheirComparison) {
  const Bytes a = FileNameValue(kDir, u"Name.txt", 1, 0x10000000, 77);
  NtfsFileName n;
  ASSERT_TRUE(ParseFileName(a, n));
  EXPECT_EQ(n.parent, kDir);
  EXPECT_EQ(n.name, u"Name.txt");
  EXPECT_EQ(n.realSize, 77u);
  EXPECT_EQ(n.nameSpace, 1);
  EXPECT_TRUE(n.directory());
  // Two values are the same name when parent, name and name space agree; the flags and sizes,
  // which differ here, do not count.
  EXPECT_TRUE(SameFileName(a, FileNameValue(kDir, u"Name.txt", 1, 0x20, 5)));
  // The comparison is exact, without folding case, and the parent must match with its sequence
  // number too.
  EXPECT_FALSE(SameFileName(a, FileNameValue(kDir, u"name.txt", 1)));
  EXPECT_FALSE(SameFileName(a, FileNameValue(kDir, u"Name.txt", 2)));
  EXPECT_FALSE(SameFileName(a, FileNameValue(Ref(40, 2), u"Name.txt", 1)));
  Bytes cut = a;
  // The name now ends one byte before its stated length. Such a value doesn't parse, and it equals
  // nothing, not even itself.
  cut.resize(a.size() - 1);
  EXPECT_FALSE(ParseFileName(cut, n));
  EXPECT_FALSE(SameFileName(cut, cut));
  // One byte less than the 66 fixed bytes that come before the name.
  EXPECT_FALSE(ParseFileName(Bytes(65, 0), n));
}

}  // namespace
