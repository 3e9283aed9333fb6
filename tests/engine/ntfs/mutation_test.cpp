// Corrupt metadata of every kind read through the same paths the clone uses: each broken
// field named here is a format error, and sweeps over every byte of a record, an
// attribute list, an index block and the log's restart pages end in a result (never an
// overrun, which the sanitized build would report).
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "engine/ntfs/ntfs_index.h"
#include "engine/ntfs/ntfs_layout.h"
#include "engine/ntfs/ntfs_index_node.h"
#include "engine/ntfs/ntfs_loaded_file.h"
#include "engine/ntfs/ntfs_log_file.h"
#include "engine/ntfs/ntfs_result.h"
#include "engine/ntfs/ntfs_run_list.h"
#include "base/byte_order.h"
#include "base/utf8_text.h"
#include "engine/copy/clone_result.h"
#include "engine/ntfs/ntfs_attribute.h"
#include "engine/ntfs/ntfs_geometry.h"
#include "engine/ntfs/ntfs_record.h"
#include "tests/engine/ntfs/ntfs_builder.h"
#include "tests/engine/ntfs/ntfs_clone_rig.h"
#include "tests/engine/ntfs/ntfs_tool_volumes.h"

namespace {

using namespace kvtest::ntfsb;

// The sequence number fills the top 16 bits and the record number the low 48, so Ref(30, 1) is
// 0x000100000000001E. The number is not masked: one of 2^48 or more would spill into the sequence.
constexpr std::uint64_t Ref(std::uint64_t number, std::uint16_t seq) { return (std::uint64_t{seq} << 48) | number; }
constexpr std::uint64_t kBase = Ref(30, 1);

// Record 30: standard information, a resident attribute list naming record 31, a named
// resident value, and data in two parts (VCNs 0-1 here, 2-3 in record 31). A directory
// index lives in record 40 with one block at cluster 60.
struct Layout {
  // Byte offsets of the attributes inside base, which the mutations add to. The first attribute
  // starts at 56; the constructor works out the rest once the sizes are known.
  std::size_t std = 56, list = 0, named = 0, data = 0;
  Bytes base, ext, dir, block, listValue;

  Layout() {
    // Each entry gives a type, the lowest VCN of the part, the record that holds it and a name.
    // The unnamed data therefore appears twice, at VCN 0 in record 30 and at VCN 2 in record 31.
    listValue = Concat({AttributeListEntry(0x10, 0, kBase), AttributeListEntry(0x80, 0, kBase),
                        AttributeListEntry(0x80, 2, Ref(31, 1)), AttributeListEntry(0x80, 0, Ref(31, 1), u"ads")});
    // VCN 0 lies at cluster 100 and VCN 1 is sparse. The sizes are those of the whole attribute,
    // not of this part: four clusters allocated, and 3 x 4096 + 5 = 12293 bytes of data, which end
    // in the fourth.
    NonResidentAttributeFixture first;
    first.highest = 1;
    first.runs = WideRuns({{1, 100}, {1, kSparse}});
    first.allocated = 4 * 4096;
    first.dataSize = first.initialized = 3 * 4096 + 5;
    RecordFixture b;
    b.number = 30;
    b.attributes = {Resident(0x10, u"", Bytes(48, 1)), Resident(0x20, u"", listValue),
                    Resident(0x80, u"meta", Bytes(10, 2)), NonResident(first)};
    // Attributes lie back to back, so each offset is the previous one plus that attribute's size.
    // These sums follow the order of b.attributes; moving an attribute there without changing them
    // would aim the mutations at the wrong fields.
    list = std + b.attributes[0].size();
    named = list + b.attributes[1].size();
    data = named + b.attributes[2].size();
    base = BuildRecord(b);

    // The continuation, VCNs 2-3 at clusters 120-121. It sets no sizes, since the part that starts
    // at VCN 0 carries them for the whole attribute.
    NonResidentAttributeFixture second;
    second.lowest = 2;
    second.highest = 3;
    second.runs = WideRuns({{2, 120}});
    NonResidentAttributeFixture ads;
    ads.name = u"ads";
    ads.highest = 0;
    ads.runs = WideRuns({{1, 130}});
    ads.allocated = 4096;
    ads.dataSize = ads.initialized = 100;
    RecordFixture e;
    e.number = 31;
    // This has to equal the base's own reference, sequence number included; one of the mutations
    // changes it to record 29 and expects a refusal.
    e.base = kBase;
    e.attributes = {NonResident(second), NonResident(ads)};
    ext = BuildRecord(e);

    const std::uint64_t dirRef = Ref(40, 1);
    // Names stand in ascending order, as an index node needs, and the end entry closes the node.
    block = IndexBlock(0, {FileEntry(Ref(41, 1), FileNameValue(dirRef, u"alpha")),
                           FileEntry(Ref(42, 1), FileNameValue(dirRef, u"beta")), EndEntry()});
    NonResidentAttributeFixture alloc;
    alloc.type = 0xA0;
    alloc.name = u"$I30";
    alloc.highest = 0;
    // Cluster 60 must agree with the place where Put writes the block.
    alloc.runs = WideRuns({{1, 60}});
    alloc.allocated = alloc.dataSize = alloc.initialized = 4096;
    RecordFixture d;
    d.number = 40;
    // In use (1) and a directory (2).
    d.flags = 0x03;
    // The root holds no names, only an end entry that is both last and a parent (0x03) and leads
    // to the block at VCN 0. The bitmap's first byte, 1, marks that block as in use; were it 0,
    // ReadDirectory40 would skip the block and its entries would go unchecked.
    d.attributes = {Resident(0x90, u"$I30", IndexRootValue(4096, 1, {EndEntry(0x03, 0)}, true)), NonResident(alloc),
                    Resident(0xB0, u"$I30", Bytes{1, 0, 0, 0, 0, 0, 0, 0})};
    dir = BuildRecord(d);
  }

  // Writes all four structures on every call, so a volume used again keeps nothing of an earlier
  // mutation of them. The value of the attribute list goes out inside base, so changing listValue
  // after construction has no effect here.
  void Put(MemoryVolume& v) const {
    v.PutRecordBytes(30, base);
    v.PutRecordBytes(31, ext);
    v.PutRecordBytes(40, dir);
    v.PutIndexBlock(60, block);
  }
};

// Everything the clone reads of file 30: the file, then each attribute's extents and value.
std::uint32_t ReadFile30(MemoryVolume& v) {
  // A new reader for each call: what it learned of an earlier state of v cannot answer for this
  // one.
  clNtfsVolume volume(v);
  LoadedFile file;
  std::uint32_t r = LoadFile(volume, 30, file);
  // Without a loaded file there are no attributes to walk.
  if (r != NTFS_OK) return r;
  for (const LoadedAttribute& a : file.attributes) {
    if (a.attribute.nonResident()) {
      ExtentList runs;
      const std::uint32_t d = DecodeRunList(a.attribute, volume.VolumeClusters(), runs);
      // An error is kept but does not end the loop, so the remaining run lists are still decoded.
      if (d != NTFS_OK) r = d;
    }
  }
  // The unnamed data spans two records, "ads" lies wholly in the extension and "meta" is resident,
  // so the three names take different ways to a value.
  for (std::u16string_view name : {u"", u"ads", u"meta"}) {
    ExtentList extents;
    const std::uint32_t e = AttributeExtents(file, 0x80, name, 4096, volume.VolumeClusters(), extents);
    NtfsData data;
    const std::uint32_t d = ReadAttributeValue(volume, file, 0x80, name, data);
    // A resident value has no clusters, so the extents' result for "meta" is left out and only its
    // value counts. From here on the first error is the one returned, though the later reads still
    // run.
    if (r == NTFS_OK && name != u"meta") r = e;
    if (r == NTFS_OK) r = d;
  }
  return r;
}

std::uint32_t ReadDirectory40(MemoryVolume& v) {
  clNtfsVolume volume(v);
  LoadedFile file;
  std::uint32_t r = LoadFile(volume, 40, file);
  if (r != NTFS_OK) return r;
  NtfsIndex index;
  r = LoadIndex(volume, file, u"$I30", index);
  if (r != NTFS_OK) return r;
  // Goes through the blocks by number instead of following the root's child pointer, so a broken
  // pointer does not keep a block in use from being walked.
  for (std::uint32_t k = 0; k < index.blockCount; ++k) {
    if (!index.BlockInUse(k)) continue;
    NtfsIndexEntries walk(index.BlockNode(k));
    std::span<std::uint8_t> entry;
    while (walk.Next(entry)) (void)EntryKey(entry);
    // Next gives false both at the end entry and at a broken one; only result() tells them apart.
    // The keys are fetched for the bounds checks on the way, and their values are dropped.
    if (walk.result() != NTFS_OK) return walk.result();
  }
  return NTFS_OK;
}

// The results a read of corrupt metadata may end in. NTFS_NOT_FOUND belongs here because a changed
// type or name can hide an attribute without breaking the structure around it.
bool IsResult(std::uint32_t r) {
  return r == NTFS_OK || r == NTFS_NO_MEMORY || r == NTFS_INVALID || r == NTFS_NOT_FOUND;
}

// The baseline for the tests below: if the layout itself were refused, every mutation would seem
// to be caught.
TEST(NtfsMutations, TheUnbrokenLayoutReadsCleanly) {
  MemoryVolume v;
  Layout l;
  l.Put(v);
  EXPECT_EQ(ReadFile30(v), NTFS_OK);
  EXPECT_EQ(ReadDirectory40(v), NTFS_OK);
}

TEST(NtfsMutations, EachBrokenFieldIsAFormatError) {
  struct Case {
    const char* what;
    std::function<void(Layout&)> mutate;
  };
  // Sums such as l.list + 24 + 32 + 4 walk the structure: 24 bytes of resident header, one list
  // entry of 32, then the length field at 4 in the second entry. In l.data + 64 + 5, the run list
  // starts at 64 and its first run has one header byte and four length bytes before the offset. In
  // the root, 56 + 32 + 8 passes the record header, then the attribute header with its name, to
  // reach the block size.
  const Case cases[] = {
      // Records.
      {"first attribute past bytes in use", [](Layout& l) { Put(l.base, 20, 1016, 2); }},
      {"no end marker inside bytes in use", [](Layout& l) { Put(l.base, 24, Get(l.base, 24, 4) - 8, 4); }},
      {"sequence array offset past the first block", [](Layout& l) { Put(l.base, 4, 0x1F8, 2); }},
      {"sequence count for another size", [](Layout& l) { Put(l.base, 6, 9, 2); }},
      // Attribute headers.
      {"attribute length 0", [](Layout& l) { Put(l.base, l.named + 4, 0, 4); }},
      {"attribute length past bytes in use", [](Layout& l) { Put(l.base, l.named + 4, 0x1000, 4); }},
      {"attribute shorter than its header", [](Layout& l) { Put(l.base, l.data + 4, 56, 4); }},
      {"name past its attribute", [](Layout& l) { l.base[l.named + 9] = 40; }},
      {"name offset past its attribute", [](Layout& l) { Put(l.base, l.named + 10, 0xFFF0, 2); }},
      {"value past its attribute", [](Layout& l) { Put(l.base, l.named + 16, 0x100, 4); }},
      {"value offset past its attribute", [](Layout& l) { Put(l.base, l.named + 20, 0xFFFF, 2); }},
      {"run list offset past its attribute", [](Layout& l) { Put(l.base, l.data + 32, 0x200, 2); }},
      {"run list offset inside the header", [](Layout& l) { Put(l.base, l.data + 32, 40, 2); }},
      {"lowest VCN above highest", [](Layout& l) { Put(l.base, l.data + 16, 5, 8); }},
      {"highest VCN past 48 bits", [](Layout& l) { Put(l.base, l.data + 24, std::uint64_t{1} << 50, 8); }},
      {"attribute of type 0", [](Layout& l) { Put(l.base, l.std, 0, 4); }},
      {"attribute type between the types", [](Layout& l) { Put(l.base, l.named, 0x81, 4); }},
      {"attributes out of type order", [](Layout& l) { Put(l.base, l.list, 0x90, 4); }},
      {"form byte neither resident nor non-resident", [](Layout& l) { l.base[l.data + 8] = 2; }},
      // Run lists.
      {"runs to the attribute's end",
       [](Layout& l) { std::fill(l.base.begin() + l.data + 64 + 9, l.base.begin() + l.data + 80, 0x01); }},
      {"run length field of 9 bytes", [](Layout& l) { l.base[l.data + 64] = 0x49; }},
      {"run offset field of 9 bytes", [](Layout& l) { l.base[l.data + 64] = 0x94; }},
      {"run past the volume", [](Layout& l) { Put(l.base, l.data + 64 + 5, 0x7FFFFFF0, 4); }},
      // Attribute lists.
      {"list entry length 0", [](Layout& l) { Put(l.base, l.list + 24 + 32 + 4, 0, 2); }},
      {"list entry past the list", [](Layout& l) { Put(l.base, l.list + 24 + 96 + 4, 0x100, 2); }},
      // Extension records.
      {"extension for another base", [](Layout& l) { Put(l.ext, 32, Ref(29, 1), 8); }},
      {"extension flags differ", [](Layout& l) { Put(l.ext, 22, 3, 2); }},
      // Index blocks and the root.
      {"block without INDX", [](Layout& l) { l.block[3] = 'Y'; }},
      {"block header past the block", [](Layout& l) { Put(l.block, 24 + 4, 0x2000, 4); }},
      {"index entry of length 0", [](Layout& l) { Put(l.block, 0x40 + 8, 0, 2); }},
      {"index entry past its block's bytes in use", [](Layout& l) { Put(l.block, 0x40 + 8, 0x800, 2); }},
      {"index key past its entry", [](Layout& l) { Put(l.block, 0x40 + 10, 0x90, 2); }},
      {"root of another record size", [](Layout& l) { Put(l.dir, 56 + 32 + 8, 2048, 4); }},
  };
  // Each case starts from an unbroken layout and an empty volume, so a failure belongs to the one
  // field named in what.
  for (const Case& c : cases) {
    MemoryVolume v;
    Layout l;
    c.mutate(l);
    l.Put(v);
    const std::uint32_t file = ReadFile30(v);
    const std::uint32_t dir = ReadDirectory40(v);
    // A mutation touches either the file or the directory, so one NTFS_INVALID is enough; the
    // other read usually succeeds. Both must still end in a known result.
    EXPECT_TRUE(file == NTFS_INVALID || dir == NTFS_INVALID) << c.what << ": " << file << ", " << dir;
    EXPECT_TRUE(IsResult(file) && IsResult(dir)) << c.what;
  }
}

// Every byte set to a few values, through the clone's reads: a result each time.
template <class Mutate, class Read>
void Sweep(std::size_t from, std::size_t to, Mutate mutate, Read read) {
  // One volume for the sweep: every mutated structure is written over its old place.
  MemoryVolume v;
  // Built once and copied for each value, which spares building every record again for each byte
  // of the sweep.
  const Layout pristine;
  for (std::size_t at = from; at < to; ++at) {
    // The values reach different limits: 0 ends lists and empties lengths, 0xFF gives the largest
    // byte, 0x80 sets just the top bit, and 0x41 as a run header means one length byte and four
    // offset bytes.
    for (std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0xFF}, std::uint8_t{0x80}, std::uint8_t{0x41}}) {
      Layout l = pristine;
      mutate(l, at, value);
      l.Put(v);
      const std::uint32_t r = read(v);
      // A failed ASSERT leaves this function only; the test that called it goes on to its next
      // sweep.
      ASSERT_TRUE(IsResult(r)) << "byte " << at << " = " << int(value) << ": " << r;
    }
  }
}

TEST(NtfsMutations, EveryByteOfARecordAndItsAttributeList) {
  Layout l;
  // Offset 24 holds the record's bytes in use, so the sweep covers the header and the attributes
  // and stops before the unused tail.
  Sweep(0, Get(l.base, 24, 4), [](Layout& x, std::size_t at, std::uint8_t b) { x.base[at] = b; }, ReadFile30);
  Sweep(0, Get(l.ext, 24, 4), [](Layout& x, std::size_t at, std::uint8_t b) { x.ext[at] = b; }, ReadFile30);
}

TEST(NtfsMutations, EveryByteOfADirectoryRecordAndItsIndexBlock) {
  Layout l;
  Sweep(0, Get(l.dir, 24, 4), [](Layout& x, std::size_t at, std::uint8_t b) { x.dir[at] = b; }, ReadDirectory40);
  // The first entry starts at 0x40, so this covers the block's header and the 0xF0 bytes after it,
  // 0x130 in all.
  Sweep(0, 0x40 + 0xF0, [](Layout& x, std::size_t at, std::uint8_t b) { x.block[at] = b; }, ReadDirectory40);
}

TEST(NtfsMutations, EveryByteOfTheRestartPagesLeavesTheLogPatchedOrUntouched) {
  Bytes log(0x4000, 0);
  // Two restart pages alike but for the number at 0x30, which is 10 in the first and 10 + 0x1000 =
  // 4106 in the second, so the second is the higher.
  for (std::size_t page : {std::size_t{0}, std::size_t{0x1000}}) {
    Put(log, page + 0x18, 0x30, 2);
    Put(log, page + 0x30 + 0x16, 0x30, 2);
    Put(log, page + 0x30, 10 + page, 8);
  }
  Put(log, 0x2020, 0x40, 8);
  // Visits 0 to 0x80, jumps to 0x1000 to 0x1080, then goes on from 0x2000 to 0x20FF: 129 + 129 +
  // 256 = 514 offsets, each with three values. The unused middle of the pages is passed over.
  for (std::size_t at = 0; at < 0x2100; at = at == 0x80 ? 0x1000 : at == 0x1080 ? 0x2000 : at + 1) {
    for (std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0xFF}, std::uint8_t{0xF1}}) {
      Bytes l = log;
      l[at] = value;
      // Taken after the byte is broken, since the comparison is with what the patch was given and
      // not with the sound log.
      const Bytes before = l;
      const std::uint32_t r = PatchLogFileRestart(l);
      ASSERT_TRUE(r == NTFS_OK || r == NTFS_INVALID) << at;
      // Only a refusal promises an untouched log; a successful patch is free to change it.
      if (r != NTFS_INVALID) continue;
      ASSERT_EQ(l, before) << at;
    }
  }
}

// The clone itself over a volume made by mkntfs and filled by ntfs-3g, with one of its
// structures broken: records, run lists, an attribute list, index blocks, the log.
class CloneOverCorruptVolume : public testing::Test {
protected:
  // Finds where each structure lies by reading the sound image through the clone's own source
  // classes, and leaves the offsets in the members below. A fatal failure or a skip here keeps the
  // test body from running, so the tests can rely on those members being filled.
  void SetUp() override {
    std::string why;
    const std::filesystem::path* dir = kvtest::CloneVolumes(why);
    if (dir == nullptr) {
      if (why.rfind("FAIL", 0) == 0) FAIL() << why;
      GTEST_SKIP() << why;
    }
    std::ifstream in(*dir / "clone_small.img", std::ios::binary);
    image.assign(std::istreambuf_iterator<char>(in), {});
    ASSERT_EQ(image.size(), 8u << 20);
    // Each line is a record number and a path. The extraction stops at white space, so a path in
    // this list cannot contain a space.
    std::ifstream list(*dir / "clone_small.txt");
    std::uint64_t number = 0;
    std::string path;
    while (list >> number >> path) records[path] = number;
    ASSERT_EQ(records.size(), 3u);
    // Added after the count is checked, because these two are not in the list: NTFS fixes the root
    // directory at record 5 and the log at record 2.
    records["/"] = 5;
    records["$LogFile"] = 2;

    kvtest::VectorDisk disk(image);
    clDriveKestovarProcess process;
    process.source = std::make_unique<clCloneDiskDriveRead>();
    clCloneDiskDriveRead& source = *process.source;
    // The order matters: the disk is bound before Open, the geometry comes from the boot sector
    // that is then at hand, and the MFT's extents must be known before LoadFile can find a record.
    source.Bind(&disk, 0, disk.GetSectorCount());
    NtfsBootFacts facts;
    ASSERT_TRUE(source.Open());
    ASSERT_EQ(LoadNtfsGeometry(source.bootSector, source.geometry, &facts), 0u);
    ASSERT_EQ(LoadMftExtents(source, facts.mftCluster), NTFS_OK);
    ASSERT_EQ(source.mftExtents.count(), 1u);  // a fresh volume: record k lies at k x 1024
    mftAt = facts.mftCluster * 4096;
    clNtfsVolume volume(source);
    for (const auto& [name, record] : records) {
      LoadedFile file;
      ASSERT_EQ(LoadFile(volume, record, file), NTFS_OK) << name;
      for (const LoadedAttribute& a : file.attributes) {
        // An attribute from an extension record lies in another buffer, so its distance from the
        // base record's bytes would mean nothing.
        if (a.record != 0) continue;
        const std::size_t at = static_cast<std::size_t>(a.attribute.bytes().data() - file.base.bytes().data());
        attributes[name].push_back({a.attribute.type(), at});
        // Only the part that starts at VCN 0 can give the attribute's first cluster; a later part
        // would give a place in its middle.
        if (a.attribute.nonResident() && a.attribute.lowestVcn() == 0 && a.attribute.hasClusters()) {
          ExtentList runs;
          ASSERT_EQ(DecodeRunList(a.attribute, volume.VolumeClusters(), runs), NTFS_OK);
          // The type goes into the key in decimal, so the index allocation of "many" (0xA0) is
          // under "many:160". Should a file have several such attributes of one type, the last one
          // found stays.
          firstCluster[name + ":" + std::to_string(a.attribute.type())] = runs[0].start;
        }
      }
    }
  }

  // Relies on the MFT being in one piece. If it began at cluster 4, the root would be at 4 x 4096
  // + 5 x 1024 = 21504. A name that SetUp did not record throws.
  std::size_t Record(const std::string& name) const { return static_cast<std::size_t>(mftAt + records.at(name) * 1024); }
  // Where, in the record, the first attribute of that type starts.
  std::size_t Attribute(const std::string& name, std::uint32_t type) const {
    for (const auto& [t, at] : attributes.at(name)) {
      if (t == type) return at;
    }
    // Marks the test as failed without ending it; the 0 then only keeps the offset inside the
    // record.
    ADD_FAILURE() << name << " has no attribute " << type;
    return 0;
  }
  // Byte offset in the image of the attribute's first cluster. A resident attribute has no entry
  // in the map, and asking for it throws.
  std::size_t Cluster(const std::string& name, std::uint32_t type) const {
    return static_cast<std::size_t>(firstCluster.at(name + ":" + std::to_string(type)) * 4096);
  }

  std::vector<std::uint8_t> image;
  std::map<std::string, std::uint64_t> records;
  std::map<std::string, std::vector<std::pair<std::uint32_t, std::size_t>>> attributes;
  std::map<std::string, std::uint64_t> firstCluster;
  std::uint64_t mftAt = 0;
};

// CLONE_BAD_ARGUMENT is left out on purpose of the check: damage on the volume has to show as a
// failure of reading, writing, format or memory, not as a wrong call.
bool IsCloneResult(std::uint32_t r) {
  return r == CLONE_OK || r == CLONE_NO_MEMORY || r == CLONE_READ_ERROR || r == CLONE_WRITE_ERROR ||
         r == CLONE_FORMAT_ERROR;
}

TEST_F(CloneOverCorruptVolume, EachBrokenStructureEndsTheCloneWithAnError) {
  // The sound image must clone first, or the errors below could not be put down to the mutations.
  const kvtest::MemoryCloneOutcome clean = kvtest::CloneInMemory(image);
  ASSERT_EQ(clean.result, CLONE_OK);
  ASSERT_EQ(clean.strayWrites, 0u);
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> mutate;
  };
  // All places are worked out on the sound image. The mutations capture them by reference and
  // apply them to a copy of the same size.
  const std::size_t root = Record("/"), many = Record("many"), frag = Record("frag.bin"), links = Record("links/base");
  const std::size_t fragData = frag + Attribute("frag.bin", 0x80);
  const std::size_t list = links + Attribute("links/base", 0x20);
  const std::size_t block = Cluster("many", 0xA0);
  const std::size_t log = Cluster("$LogFile", 0x80);
  // Offsets stored in the structures are read from the copy as the mutation runs: le16 at 32 of
  // the data attribute leads to its first run header, and le16 at 20 of the list to its first
  // entry. A sequence count of 9 is that of a 4096-byte record; one of 1024 bytes takes 3.
  const Case cases[] = {
      {"root record without its magic", [&](auto& b) { b[root] = 'X'; }},
      {"directory record with a sequence count for another size", [&](auto& b) { put16(b, many + 6, 9); }},
      {"file record whose bytes in use pass its size", [&](auto& b) { put32(b, frag + 24, 0x500); }},
      {"attribute of length 0", [&](auto& b) { put32(b, frag + le16(b, frag + 20) + 4, 0); }},
      {"run with a 9-byte length field", [&](auto& b) { b[fragData + le16(b, fragData + 32)] = 0x49; }},
      {"runs that stop short of the attribute's VCNs", [&](auto& b) { b[fragData + le16(b, fragData + 32)] = 0; }},
      {"run past the volume",
       [&](auto& b) {
         const std::size_t run = fragData + le16(b, fragData + 32);
         b[run] = 0x41;  // one length byte, four offset bytes
         // The length byte at run + 1 stays, and the offset fills the next four. It is positive as
         // a signed number and far beyond the 8 MiB image, which has 2048 clusters of 4096 bytes.
         put32(b, run + 2, 0x7FFFFFF0);
       }},
      {"attribute list entry of length 0", [&](auto& b) { put16(b, list + le16(b, list + 20) + 4, 0); }},
      {"attribute list naming a record outside the MFT",
       [&](auto& b) { put32(b, list + le16(b, list + 20) + 16, 0xFFFFFF); }},
      {"index block without its magic", [&](auto& b) { b[block + 3] = 'Y'; }},
      {"index entry of length 0", [&](auto& b) { put16(b, block + 24 + le32(b, block + 24) + 8, 0); }},
      {"index block naming another VCN", [&](auto& b) { put64(b, block + 16, 77); }},
      {"log restart page overwritten", [&](auto& b) { b[log + 0x2000] = 0; }},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> broken = image;
    c.mutate(broken);
    // A mutation that writes what was already there would test nothing, so it has to change the
    // image.
    ASSERT_NE(broken, image) << c.what;
    const kvtest::MemoryCloneOutcome out = kvtest::CloneInMemory(broken);
    EXPECT_NE(out.result, CLONE_OK) << c.what;
    EXPECT_TRUE(IsCloneResult(out.result)) << c.what << ": " << out.result;
    EXPECT_EQ(out.strayWrites, 0u) << c.what;
  }
}

// An entry of /many/ that leads back to the root: the root is marked before its index is
// walked, so the entry is kept as it is instead of being walked again without end. The
// file the entry named is still in use in /many/, so the walk's end finds it unlisted and
// the rebuild refuses to drop it (the run then copies the volume sector by sector).
TEST_F(CloneOverCorruptVolume, AnEntryLeadingBackToTheRootEndsTheWalk) {
  std::vector<std::uint8_t> cyclic = image;
  const std::size_t block = Cluster("many", 0xA0);
  // The index header starts 24 bytes into the block, and its first field counts from there to the
  // first entry: a value of 0x28 puts the entry at 24 + 40 = 0x40.
  const std::size_t entry = block + 24 + le32(cyclic, block + 24);
  // Read before the reference is overwritten, as it is the only trace here of the file that loses
  // its entry.
  const std::uint64_t lost = ntfs::RecordNumberOf(le64(cyclic, entry));
  // Carries the sequence number now in the root's record, at offset 16, so the reference is a
  // current one and not refused as stale.
  const std::uint64_t root = 5 | std::uint64_t{le16(cyclic, Record("/") + 16)} << 48;
  // Replaces the reference alone; the name in the entry stays that of the lost file.
  put64(cyclic, entry, root);
  const kvtest::MemoryCloneOutcome out = kvtest::CloneInMemory(cyclic);
  EXPECT_EQ(out.result, CLONE_FORMAT_ERROR);
  const std::string named = Utf16ToUtf8(out.unlistedFile);
  const std::string tail = " (MFT record " + std::to_string(lost) + ")";
  // Checks the ending only, and that something stands before it: the message must name the file as
  // well as give its record number.
  EXPECT_TRUE(named.size() > tail.size() && named.compare(named.size() - tail.size(), tail.size(), tail) == 0)
      << named;
  // The strategy refuses rather than drop the file; the run then copies the partition
  // sector by sector, so there is no rebuilt volume to judge here.
  EXPECT_EQ(out.strayWrites, 0u);
  // Undamaged, the same volume names no file.
  EXPECT_EQ(kvtest::CloneInMemory(image).unlistedFile, u"");
}

// Folders nested past the longest path the clone names: a format error, not an overrun.
TEST(CloneOverDeepVolume, APathTooLongForTheBufferEndsTheClone) {
  std::string why;
  const std::filesystem::path* dir = kvtest::CloneVolumes(why);
  if (dir == nullptr) {
    if (why.rfind("FAIL", 0) == 0) FAIL() << why;
    GTEST_SKIP() << why;
  }
  std::ifstream in(*dir / "clone_deep.img", std::ios::binary);
  const std::vector<std::uint8_t> image{std::istreambuf_iterator<char>(in), {}};
  ASSERT_EQ(image.size(), 8u << 20);
  const kvtest::MemoryCloneOutcome out = kvtest::CloneInMemory(image);
  // Nothing is broken in the image after it is read, so the exact code is expected here and not
  // just some failure.
  EXPECT_EQ(out.result, CLONE_FORMAT_ERROR);
  EXPECT_EQ(out.strayWrites, 0u);
}

// Bytes of each structure set to a few values in turn: either a clone whose destination
// ntfsfix accepts, or the failure's result code; never a write outside the destination,
// nothing the sanitized build reports.
TEST_F(CloneOverCorruptVolume, SweepsOverTheStructuresEndInACheckedCloneOrAResult) {
  // SetUp has made sure of the volumes, but the judge of the result is a separate tool.
  if (!kvtest::HaveTools({"ntfsfix"})) GTEST_SKIP() << "ntfsfix missing";
  kvtest::TempDir scratch;
  struct Range {
    const char* what;
    std::size_t from, count, stride;
  };
  // The strides keep the number of whole clones down: 147 + 94 + 114 + 17 = 372 offsets with two
  // values each, so 744 runs.
  const Range ranges[] = {
      {"root directory record", Record("/"), 1024, 7},
      {"file record with an attribute list", Record("links/base"), 1024, 11},
      {"index block", Cluster("many", 0xA0), 1024, 9},
      {"log restart page", Cluster("$LogFile", 0x80), 512, 31},
  };
  for (const Range& range : ranges) {
    for (std::size_t at = range.from; at < range.from + range.count; at += range.stride) {
      for (const std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
        std::vector<std::uint8_t> broken = image;
        // The byte may already hold this value; the run then clones the sound image, which has to
        // pass as well.
        broken[at] = value;
        const kvtest::MemoryCloneOutcome out = kvtest::CloneInMemory(broken);
        ASSERT_TRUE(IsCloneResult(out.result)) << range.what << " +" << at - range.from << ": " << out.result;
        ASSERT_EQ(out.strayWrites, 0u) << range.what << " +" << at - range.from;
        // A clone that ended in an error leaves no finished volume for ntfsfix to judge.
        if (out.result != CLONE_OK) continue;
        std::string why;
        // Judged against the broken image, since that is what was cloned. A refusal is recorded
        // and the sweep goes on, whereas an unknown result or a stray write ends the test.
        EXPECT_TRUE(kvtest::NtfsCloneAccepted(broken, out, scratch / "destination.img", &why))
            << range.what << " +" << at - range.from << " = " << int(value) << ": the clone succeeded but ntfsfix says\n"
            << why;
      }
    }
  }
}

}  // namespace
