// Files of a hand-built MFT: base and extension records through the attribute list, the
// checks that tie them together, attributes over several parts, and finding the MFT.
#include <gtest/gtest.h>

#include <functional>

#include "engine/ntfs/ntfs_layout.h"
#include "engine/ntfs/ntfs_loaded_file.h"
#include "engine/ntfs/ntfs_result.h"
#include "tests/engine/ntfs/ntfs_builder.h"

namespace {

using namespace kvtest::ntfsb;

// Record number in the low 48 bits, sequence number in the top 16; Ref(31, 5) is
// 0x000500000000001F. A reference matches a record only if both halves do.
constexpr std::uint64_t Ref(std::uint64_t number, std::uint16_t seq) { return (std::uint64_t{seq} << 48) | number; }
constexpr std::uint64_t kBaseRef = Ref(30, 3);
constexpr std::uint64_t kExtRef = Ref(31, 5);

// A file whose data lies in two parts: VCNs 0-3 in the base record, 4-7 in record 31.
struct SplitFile {
  RecordFixture base, ext;
  NonResidentAttributeFixture first, second;
  // Kept as separate entries so that a case can damage or add one without working out offsets in
  // the joined list.
  std::vector<Bytes> listEntries;
  bool listNonResident = false;
  std::uint64_t listCluster = 150;

  // Only the first part carries sizes, and they cover both parts: 8 clusters allocated, 4 in the
  // base record and 4 in record 31, of which the last 2 are a hole. The list names record 31
  // twice, once for the second part and once for the stream "s".
  SplitFile() {
    base.number = 30;
    base.sequence = 3;
    ext.number = 31;
    ext.sequence = 5;
    ext.base = kBaseRef;
    first.lowest = 0;
    first.highest = 3;
    first.runs = WideRuns({{4, 100}});
    first.allocated = 8 * 4096;
    first.dataSize = 30000;
    first.initialized = 30000;
    second.lowest = 4;
    second.highest = 7;
    second.runs = WideRuns({{2, 200}, {2, kSparse}});
    listEntries = {AttributeListEntry(0x10, 0, kBaseRef), AttributeListEntry(0x30, 0, kBaseRef),
                   AttributeListEntry(0x80, 0, kBaseRef), AttributeListEntry(0x80, 4, kExtRef),
                   AttributeListEntry(0x80, 0, kExtRef, u"s")};
  }

  Bytes List() const {
    Bytes l;
    for (const Bytes& e : listEntries) l.insert(l.end(), e.begin(), e.end());
    return l;
  }

  // Works on copies of the two records, so the fixture itself doesn't gain attributes. The list
  // attribute is built from listEntries at this point, which means that changes to the entries
  // must come before the call.
  void Put(MemoryVolume& v) const {
    RecordFixture b = base;
    const Bytes list = List();
    b.attributes.push_back(Resident(0x10, u"", Bytes(48, 0x10)));
    // The same list bytes go either into the record or into a cluster of their own, so both forms
    // must load alike.
    if (listNonResident) {
      NonResidentAttributeFixture l;
      l.type = 0x20;
      l.highest = 0;
      l.runs = WideRuns({{1, listCluster}});
      l.allocated = 4096;
      l.dataSize = l.initialized = list.size();
      b.attributes.push_back(NonResident(l));
      v.PutBytes(listCluster, list);
    } else {
      b.attributes.push_back(Resident(0x20, u"", list));
    }
    b.attributes.push_back(Resident(0x30, u"", FileNameValue(Ref(5, 5), u"split.bin")));
    b.attributes.push_back(NonResident(first));
    v.PutRecord(b);
    RecordFixture e = ext;
    e.attributes.push_back(NonResident(second));
    // Left at the fixture's defaults apart from its name: a non-resident stream without clusters.
    NonResidentAttributeFixture named;
    named.name = u"s";
    e.attributes.push_back(NonResident(named));
    v.PutRecord(e);
  }
};

// The value depends on the cluster number and on the position within the cluster, so clusters read
// from the wrong place or in the wrong order show up in a comparison.
void FillClusters(MemoryVolume& v, std::uint64_t first, std::uint64_t count, std::uint8_t seed) {
  for (std::uint64_t c = first; c < first + count; ++c) {
    for (std::uint32_t i = 0; i < 4096; ++i) v.Cluster(c)[i] = static_cast<std::uint8_t>(seed + c * 31 + i / 7);
  }
}

TEST(NtfsLoadFile, GathersExtensionRecordsAndEveryAttributeInOrder) {
  for (const bool nonResidentList : {false, true}) {
    MemoryVolume v;
    SplitFile f;
    f.listNonResident = nonResidentList;
    f.Put(v);
    clNtfsVolume volume(v);
    LoadedFile file;
    ASSERT_EQ(LoadFile(volume, 30, file), NTFS_OK) << nonResidentList;
    EXPECT_EQ(file.reference, kBaseRef);
    // Two list entries lead to record 31, yet it must be loaded only once.
    ASSERT_EQ(file.extensionReferences, std::vector<std::uint64_t>{kExtRef});
    ASSERT_EQ(file.extensions.size(), 1u);
    ASSERT_EQ(file.attributes.size(), 6u);
    const std::uint32_t types[] = {0x10, 0x20, 0x30, 0x80, 0x80, 0x80};
    // 0 stands for the base record and 1 for the first extension. The attribute list is itself
    // among the six attributes, though no list entry names it.
    const std::uint32_t records[] = {0, 0, 0, 0, 1, 1};
    for (std::size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(file.attributes[i].attribute.type(), types[i]) << i;
      EXPECT_EQ(file.attributes[i].record, records[i]) << i;
    }
    EXPECT_TRUE(file.attributes[5].attribute.NameIs(u"s"));
  }
}

// The parts join into 4 clusters at 100, 2 at 200 and a hole of 2. Reading returns the data size
// of 30000 bytes, not the 32768 allocated.
TEST(NtfsAttributeExtents, JoinsThePartsInVcnOrderAndReadsThroughThem) {
  MemoryVolume v;
  SplitFile f;
  f.Put(v);
  FillClusters(v, 100, 4, 1);
  FillClusters(v, 200, 2, 2);
  clNtfsVolume volume(v);
  LoadedFile file;
  ASSERT_EQ(LoadFile(volume, 30, file), NTFS_OK);
  ExtentList extents;
  ASSERT_EQ(AttributeExtents(file, 0x80, u"", 4096, volume.VolumeClusters(), extents), NTFS_OK);
  ASSERT_EQ(extents.count(), 3u);
  EXPECT_EQ(extents[0].start, 100u);
  EXPECT_EQ(extents[0].length, 4u);
  EXPECT_EQ(extents[1].start, 200u);
  EXPECT_EQ(extents[1].length, 2u);
  EXPECT_TRUE(extents[2].sparse());
  EXPECT_EQ(extents.totalClusters, 8u);
  EXPECT_EQ(extents.byteLength, 30000u);

  NtfsData data;
  ASSERT_EQ(ReadAttributeValue(volume, file, 0x80, u"", data), NTFS_OK);
  ASSERT_EQ(data.size, 30000u);
  const auto b = data.bytes();
  // The first 4 clusters fill bytes 0 to 16383 and the next 2 reach 24575. The remaining 5424
  // bytes lie in the hole and must read as zeros.
  EXPECT_TRUE(std::equal(b.begin(), b.begin() + 16384, v.Cluster(100)));
  EXPECT_TRUE(std::equal(b.begin() + 16384, b.begin() + 24576, v.Cluster(200)));
  EXPECT_TRUE(std::all_of(b.begin() + 24576, b.end(), [](std::uint8_t x) { return x == 0; }));

  // The named stream has no clusters and no allocated size: no list, no error.
  ASSERT_EQ(AttributeExtents(file, 0x80, u"s", 4096, volume.VolumeClusters(), extents), NTFS_OK);
  EXPECT_EQ(extents.count(), 0u);
  ASSERT_EQ(ReadAttributeValue(volume, file, 0x30, u"", data), NTFS_OK);
  // A resident value is read through the same call: 66 fixed bytes and the 9 characters of
  // "split.bin" make 84.
  EXPECT_EQ(data.size, 66u + 2 * 9);
  EXPECT_EQ(ReadAttributeValue(volume, file, 0x40, u"", data), NTFS_NOT_FOUND);
}

// Three answers are kept apart: not found for a number that has no base file behind it, invalid
// for a record that fails its checks, and read failed when the volume can't be read.
TEST(NtfsLoadFile, RecordsThatAreNotFilesHereAreNotFound) {
  MemoryVolume v;
  SplitFile f;
  f.Put(v);
  RecordFixture free;
  free.number = 40;
  free.flags = 0;
  v.PutRecord(free);
  clNtfsVolume volume(v);
  LoadedFile file;
  EXPECT_EQ(LoadFile(volume, 40, file), NTFS_NOT_FOUND);  // not in use
  EXPECT_EQ(LoadFile(volume, 31, file), NTFS_NOT_FOUND);  // an extension record
  EXPECT_EQ(LoadFile(volume, 64, file), NTFS_NOT_FOUND);  // past the MFT
  EXPECT_EQ(LoadFile(volume, 41, file), NTFS_INVALID);    // never written: no "FILE"
  v.failReads = true;
  EXPECT_EQ(LoadFile(volume, 30, file), NTFS_READ_FAILED);
}

TEST(NtfsLoadFile, BrokenTiesBetweenRecordsAreFormatErrors) {
  struct Case {
    const char* what;
    std::function<void(SplitFile&)> mutate;
    std::uint32_t expected;
  };
  // In a list entry the length is at byte 4 and the name length, in characters, at byte 6. Every
  // tie is checked from both sides: the list must give the extension's number and sequence (31,
  // 5), and the extension must name the base with its full reference (30, 3).
  const Case cases[] = {
      {"extension names another base", [](SplitFile& f) { f.ext.base = Ref(29, 3); }, NTFS_INVALID},
      {"base reference without its sequence", [](SplitFile& f) { f.ext.base = 30; }, NTFS_INVALID},
      {"extension reused under a new sequence", [](SplitFile& f) { f.ext.sequence = 6; }, NTFS_INVALID},
      {"extension is a directory", [](SplitFile& f) { f.ext.flags = 0x03; }, NTFS_INVALID},
      {"extension not in use", [](SplitFile& f) { f.ext.flags = 0x00; }, NTFS_INVALID},
      {"extension past the MFT",
       [](SplitFile& f) { f.listEntries.push_back(AttributeListEntry(0x80, 8, Ref(1000, 1))); },
       NTFS_INVALID},
      {"extension never written",
       [](SplitFile& f) { f.listEntries.push_back(AttributeListEntry(0x80, 8, Ref(50, 0))); },
       NTFS_INVALID},
      {"list entry of length 0", [](SplitFile& f) { Put(f.listEntries[1], 4, 0, 2); }, NTFS_INVALID},
      {"list entry shorter than its header", [](SplitFile& f) { Put(f.listEntries[1], 4, 24, 2); }, NTFS_INVALID},
      {"list entry past the list", [](SplitFile& f) { Put(f.listEntries.back(), 4, 0x200, 2); }, NTFS_INVALID},
      {"list entry name past the entry", [](SplitFile& f) { f.listEntries.back()[6] = 20; }, NTFS_INVALID},
      {"list cut inside an entry", [](SplitFile& f) { f.listEntries.push_back(Bytes(10, 0)); }, NTFS_INVALID},
      {"stored record number differs", [](SplitFile& f) { f.base.number = 33; },
       NTFS_INVALID},
  };
  for (const Case& c : cases) {
    MemoryVolume v;
    SplitFile f;
    c.mutate(f);
    // Taken after the mutation, since one case changes the number under which Put stores the
    // record.
    std::uint32_t number = f.base.number;
    f.Put(v);
    if (number != 30) {
      // The record claims another number but lies at 30.
      std::memcpy(v.RecordAt(30), v.RecordAt(number), 1024);
    }
    clNtfsVolume volume(v);
    LoadedFile file;
    EXPECT_EQ(LoadFile(volume, 30, file), c.expected) << c.what;
    // A file that fails to load exposes no attributes, not even those of a base record that was
    // good.
    EXPECT_TRUE(file.attributes.empty()) << c.what;
  }
}

TEST(NtfsLoadFile, NonResidentListsAreBoundedAndStartAtVcnZero) {
  struct Case {
    const char* what;
    std::function<void(Bytes&)> mutate;  // the base record in memory form
    std::uint32_t expected;
  };
  // Offset of the list attribute in the base record: after the 48-byte standard information.
  constexpr std::size_t kList = 56 + 72;
  // Offsets within the list attribute: lowest VCN at 16, highest at 24, data size at 48, runs at
  // 64, with the cluster number 5 bytes into the run. A size of 2^40 also exceeds the one
  // allocated cluster, but the expected answer is no memory, so the limit on list size has to be
  // applied first.
  const Case cases[] = {
      {"lowest VCN 1", [](Bytes& r) { Put(r, kList + 16, 1, 8); Put(r, kList + 24, 1, 8); }, NTFS_INVALID},
      {"data size past its cluster", [](Bytes& r) { Put(r, kList + 48, 5000, 8); }, NTFS_INVALID},
      {"data size past any sane list", [](Bytes& r) { Put(r, kList + 48, std::uint64_t{1} << 40, 8); }, NTFS_NO_MEMORY},
      {"run outside the volume", [](Bytes& r) { Put(r, kList + 64 + 5, 600, 4); }, NTFS_INVALID},
  };
  for (const Case& c : cases) {
    MemoryVolume v;
    SplitFile f;
    f.listNonResident = true;
    f.Put(v);
    Bytes r(v.RecordAt(30), v.RecordAt(30) + 1024);
    // Guards the fixed offset: if the record layout changed, the mutations would otherwise hit
    // unrelated bytes.
    ASSERT_EQ(Get(r, kList, 4), 0x20u);
    // Back to memory form, mutate, protect again.
    for (int k = 0; k < 2; ++k) Put(r, (k + 1) * 512 - 2, Get(r, 48 + 2 * (k + 1), 2), 2);
    c.mutate(r);
    v.PutRecordBytes(30, r);
    clNtfsVolume volume(v);
    LoadedFile file;
    EXPECT_EQ(LoadFile(volume, 30, file), c.expected) << c.what;
  }
}

TEST(NtfsAttributeExtents, PartsThatDoNotAddUpAreFormatErrors) {
  struct Case {
    const char* what;
    std::function<void(SplitFile&)> mutate;
  };
  // The unbroken file covers VCNs 0 to 7 with 8 * 4096 = 32768 bytes allocated. A second part
  // starting at 5 leaves VCN 4 uncovered, one ending at 9 needs 10 clusters, and a data size of
  // 32769 is one byte too many.
  const Case cases[] = {
      {"gap between the parts", [](SplitFile& f) { f.second.lowest = 5; f.second.runs = WideRuns({{3, 200}}); }},
      {"part past the allocated size",
       [](SplitFile& f) { f.second.highest = 9; f.second.runs = WideRuns({{6, 200}}); }},
      {"later part without clusters", [](SplitFile& f) { f.second.highest = kNoVcn; f.second.runs = {0}; }},
      {"allocated size 0 with clusters", [](SplitFile& f) { f.first.allocated = 0; f.first.dataSize = 0; }},
      {"allocated size without clusters", [](SplitFile& f) { f.first.highest = kNoVcn; f.first.runs = {0}; }},
      {"data size past the allocated size", [](SplitFile& f) { f.first.dataSize = 8 * 4096 + 1; }},
      {"allocated size not whole clusters", [](SplitFile& f) { f.first.allocated = 8 * 4096 - 512; }},
      {"run list short of its VCN range", [](SplitFile& f) { f.first.runs = WideRuns({{3, 100}}); }},
  };
  for (const Case& c : cases) {
    MemoryVolume v;
    SplitFile f;
    c.mutate(f);
    f.Put(v);
    clNtfsVolume volume(v);
    LoadedFile file;
    // Loading succeeds even so: how the parts fit together is checked only when the extents are
    // asked for.
    ASSERT_EQ(LoadFile(volume, 30, file), NTFS_OK) << c.what;
    ExtentList extents;
    EXPECT_EQ(AttributeExtents(file, 0x80, u"", 4096, volume.VolumeClusters(), extents), NTFS_INVALID) << c.what;
    // No partial list is left behind, so clusters joined before the error can't be used by
    // mistake.
    EXPECT_EQ(extents.count(), 0u) << c.what;
    NtfsData data;
    EXPECT_EQ(ReadAttributeValue(volume, file, 0x80, u"", data), NTFS_INVALID) << c.what;
  }
  MemoryVolume v;
  SplitFile f;
  f.Put(v);
  clNtfsVolume volume(v);
  LoadedFile file;
  ASSERT_EQ(LoadFile(volume, 30, file), NTFS_OK);
  ExtentList extents;
  // An attribute that is absent altogether is a format error here, whereas ReadAttributeValue
  // reports it as not found.
  EXPECT_EQ(AttributeExtents(file, 0xA0, u"$I30", 4096, volume.VolumeClusters(), extents), NTFS_INVALID);
}

// Record 0 of an MFT in two pieces: records 0-63 at cluster 4, 64-127 at cluster 300.
void PutSplitMft(MemoryVolume& v, bool withSecondPart) {
  RecordFixture mft;
  mft.number = 0;
  mft.attributes.push_back(Resident(0x10, u"", Bytes(48, 0)));
  // The list ties the second part, from VCN 16, to record 1. That record lies in the first part,
  // so it can be read before the rest of the MFT is known.
  if (withSecondPart) {
    mft.attributes.push_back(Resident(0x20, u"", Concat({AttributeListEntry(0x80, 0, Ref(0, 1)),
                                                         AttributeListEntry(0x80, 16, Ref(1, 1))})));
  }
  NonResidentAttributeFixture data;
  data.highest = 15;
  data.runs = WideRuns({{16, MemoryVolume::kMftCluster}});
  // The first part states the size of the whole MFT: 32 clusters when a second part follows,
  // otherwise 16. At 4 records per cluster that is 128 or 64 records.
  data.allocated = (withSecondPart ? 32 : 16) * 4096;
  data.dataSize = data.initialized = data.allocated;
  mft.attributes.push_back(NonResident(data));
  v.PutRecord(mft);
  if (!withSecondPart) return;
  RecordFixture ext;
  ext.number = 1;
  ext.base = Ref(0, 1);
  NonResidentAttributeFixture later;
  later.lowest = 16;
  later.highest = 31;
  later.runs = WideRuns({{16, 300}});
  ext.attributes.push_back(NonResident(later));
  v.PutRecord(ext);
  RecordFixture far;
  far.number = 100;
  Bytes r = BuildRecord(far);
  Protect(r, 48);
  // Record 100 is the 36th after record 64, so it lies 36864 bytes into the second piece. It is
  // written straight to the clusters, hence the explicit Protect before the copy.
  std::memcpy(v.Cluster(300) + (100 - 64) * 1024, r.data(), r.size());
}

TEST(NtfsLoadMftExtents, FindsTheMftFromItsFirstClusterWithAllItsParts) {
  {
    MemoryVolume v;
    PutSplitMft(v, false);
    // Cleared first, so that the extents checked below can only come from LoadMftExtents.
    v.mftExtents.Clear();
    v.mftRecordCount = 0;
    ASSERT_EQ(LoadMftExtents(v, MemoryVolume::kMftCluster), NTFS_OK);
    EXPECT_EQ(v.mftRecordCount, 64u);
    ASSERT_EQ(v.mftExtents.count(), 1u);
    EXPECT_EQ(v.mftExtents[0].start, MemoryVolume::kMftCluster);
    EXPECT_EQ(v.mftExtents[0].length, 16u);
  }
  MemoryVolume v;
  PutSplitMft(v, true);
  ASSERT_EQ(LoadMftExtents(v, MemoryVolume::kMftCluster), NTFS_OK);
  EXPECT_EQ(v.mftRecordCount, 128u);
  ASSERT_EQ(v.mftExtents.count(), 2u);
  EXPECT_EQ(v.mftExtents[1].start, 300u);
  clNtfsVolume volume(v);
  LoadedFile file;
  // Record 100 lies in the second piece, so finding it shows that the extents just loaded are used
  // for reading.
  ASSERT_EQ(LoadFile(volume, 100, file), NTFS_OK);
  EXPECT_EQ(file.reference, Ref(100, 1));

  // Not the MFT's first cluster, or not an MFT there: nothing is kept.
  EXPECT_EQ(LoadMftExtents(v, MemoryVolume::kMftCluster + 1), NTFS_INVALID);
  // The failed call also drops the extents of the successful one before it.
  EXPECT_EQ(v.mftRecordCount, 0u);
  EXPECT_EQ(v.mftExtents.count(), 0u);
  EXPECT_EQ(LoadMftExtents(v, 1 << 20), NTFS_INVALID);
}

// Records read in order come from one read of the MFT ahead, never past the records the
// volume counts; when reading ahead fails, the records still arrive one by one.
TEST(MftReadAhead, RecordsInOrderShareOneReadThatStopsAtTheCountedRecords) {
  struct Case {
    std::uint64_t records;
    std::uint32_t maxReadSectors;
    std::uint32_t reads;
    std::uint64_t sectors;
  };
  // A record is 2 sectors, so 64 records take 128 sectors in one read and 10 take 20. With at most
  // 2 sectors per read, the attempt to read 20 ahead fails but is counted, and ten reads of 2
  // follow: 11 reads and 40 sectors. A second attempt to read ahead would raise both numbers.
  for (const Case c : {Case{64, 0, 1, 128}, Case{10, 0, 1, 20}, Case{10, 2, 11, 40}}) {
    MemoryVolume v;
    // All the records are written even when only 10 are counted, so reading too far would succeed
    // and be noticed only in the number of sectors.
    for (std::uint32_t n = 0; n < MemoryVolume::kMftRecords; ++n) {
      RecordFixture r;
      r.number = n;
      // A different sequence number for each record lets the check at byte 16 tell whether the
      // right one came back.
      r.sequence = static_cast<std::uint16_t>(n + 1);
      v.PutRecord(r);
    }
    v.mftRecordCount = c.records;
    v.maxReadSectors = c.maxReadSectors;
    // One volume serves the whole loop while each RecordHolder lasts a single turn, so what was
    // read ahead has to be kept outside the holder.
    clNtfsVolume volume(v);
    for (std::uint32_t n = 0; n < c.records; ++n) {
      RecordHolder record;
      ASSERT_EQ(ReadMftRecord(volume, n, record), NTFS_OK) << n;
      EXPECT_EQ(Get(record.bytes(), 16, 2), n + 1) << n;
    }
    EXPECT_EQ(v.reads, c.reads) << c.records << " " << c.maxReadSectors;
    EXPECT_EQ(v.sectorsRead, c.sectors) << c.records << " " << c.maxReadSectors;
  }
}

}  // namespace
