// How a physical disk measures its sector size, its size and its geometry, and what it
// answers when the device will not tell.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "devices/nt/nt_disk.h"
#include "devices/scsi/scsi_cdb.h"
#include "os/device_io.h"
#include "tests/devices/model/sim_disk_fixture.h"

namespace {
// Measures a simulated disk whose answers are scripted to fail or to lie, and checks the value
// given, whether it is kept, and that no handle stays open. Each case carries a script that Probed
// runs on the device before the probe; the test then calls the getters and compares the length of
// the request log before and after to tell a kept value from a fresh question. Getters influence
// each other through the kept sector size, so the order of calls inside a test matters.
constexpr std::uint64_t kSectors = 3000;

using DiskScript = std::function<void(os::sim::SimDisk&)>;

// READ CAPACITY(10) reports both block length and last block, so failing it removes a source for
// the sector size and one for the sector count.
void NoCapacity(os::sim::SimDisk& d) { d.failingOpcodes.insert(cdb::kReadCapacity10); }
void NoGeometry(os::sim::SimDisk& d) { d.failingRequests[os::kIoctlDiskGetDriveGeometry] = os::kErrorInvalidFunction; }
void NoLength(os::sim::SimDisk& d) { d.failingRequests[os::kIoctlDiskGetLengthInfo] = os::kErrorInvalidFunction; }

class DiskMeasures : public devtest::SimDiskTest {
protected:
  // The script runs before the path is set and the disk probed, so no request can see the device
  // in its unscripted state.
  clNtDisk& Probed(const DiskScript& setup) {
    os::sim::SimDisk& d = AddDisk(1, kSectors);
    sim = &d;
    setup(d);
    nt.SetDevicePath(d.DevicePath().c_str());
    nt.Probe();
    return nt;
  }
  std::size_t Requests() const { return sim->requests.size(); }

  os::sim::SimDisk* sim = nullptr;
  clNtDisk nt;
};

struct SizeCase {
  const char* name;
  DiskScript setup;
  std::uint32_t size;
  // False for an answer that must be asked for again at the next call.
  bool cached;
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class SectorSizes : public DiskMeasures, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SectorSizes, AnswerAndWhetherItIsKept) {
  const SizeCase& c = GetParam();
  clNtDisk& disk = Probed(c.setup);
  EXPECT_EQ(disk.GetSectorSize(), c.size);
  const std::size_t asked = Requests();
  EXPECT_EQ(disk.GetSectorSize(), c.size);
  // A kept size is not asked again; an unknown one is asked at every call.
  EXPECT_EQ(Requests() == asked, c.cached);
  EXPECT_EQ(os::sim::OpenDeviceHandles(), 0u);
}

// The order is READ CAPACITY, then the geometry, then 512. A zero block length from READ CAPACITY
// counts as no answer and moves on to the geometry, but a zero from the geometry is handed out as
// it is. Neither that zero nor the default 512 is kept, so a device that answers later can still
// be measured.
INSTANTIATE_TEST_SUITE_P(
    Fallbacks, SectorSizes,
    ::testing::Values(
        SizeCase{"ReadCapacity", [](os::sim::SimDisk& d) { d.readCapacityBlockLength = 4096; }, 4096, true},
        SizeCase{"GeometryWhenReadCapacityFails", NoCapacity, 512, true},
        SizeCase{"GeometryWhenReadCapacityAnswersZero",
                 [](os::sim::SimDisk& d) {
                   d.readCapacityBlockLength = 0;
                   d.geometryBytesPerSector = 2048;
                 },
                 2048, true},
        SizeCase{"ZeroFromTheGeometryIsAnswered",
                 [](os::sim::SimDisk& d) {
                   NoCapacity(d);
                   d.geometryBytesPerSector = 0;
                 },
                 0, false},
        SizeCase{"DefaultWhenNothingAnswers",
                 [](os::sim::SimDisk& d) {
                   NoCapacity(d);
                   NoGeometry(d);
                 },
                 512, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct CountCase {
  const char* name;
  DiskScript setup;
  std::uint64_t count;
  std::uint32_t sizeAfter;  // the kept sector size afterwards
};
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class SectorCounts : public DiskMeasures, public ::testing::WithParamInterface<CountCase> {};

TEST_P(SectorCounts, Answer) {
  const CountCase& c = GetParam();
  clNtDisk& disk = Probed(c.setup);
  EXPECT_EQ(disk.GetSectorCount(), c.count);
  // Reads the field itself, because GetSectorSize could ask the disk and fill in a size that the
  // count had not left behind.
  EXPECT_EQ(disk.bytesPerSector, c.sizeAfter);
  EXPECT_EQ(os::sim::OpenDeviceHandles(), 0u);
}

// The length in bytes is divided by the sector size: 3000 * 512 = 1536000 bytes make 375 sectors
// of 4096. Without a length, the last block number plus one is the count, so 1999 gives 2000. When
// both fail the size stays 0 too, although the geometry could have told it. A sector size of 0
// makes the count 0, even with a known length.
INSTANTIATE_TEST_SUITE_P(
    Fallbacks, SectorCounts,
    ::testing::Values(
        CountCase{"LengthBySectorSize", [](os::sim::SimDisk&) {}, kSectors, 512},
        CountCase{"LengthByALargerSectorSize", [](os::sim::SimDisk& d) { d.readCapacityBlockLength = 4096; },
                  kSectors * 512 / 4096, 4096},
        CountCase{"ReadCapacityWhenLengthFails",
                  [](os::sim::SimDisk& d) {
                    NoLength(d);
                    d.readCapacityLastLba = 1999;
                    d.readCapacityBlockLength = 4096;
                  },
                  2000, 4096},
        CountCase{"NothingWhenBothFail",
                  [](os::sim::SimDisk& d) {
                    NoLength(d);
                    NoCapacity(d);
                  },
                  0, 0},
        // The 10-byte command's largest answer says the disk is too large for it, not that
        // it has 2^32 sectors.
        CountCase{"TooLargeForReadCapacityIsUnknown",
                  [](os::sim::SimDisk& d) {
                    NoLength(d);
                    d.readCapacityLastLba = 0xFFFFFFFF;
                  },
                  0, 512},
        CountCase{"LengthWithSectorSizeZeroIsUnknown",
                  [](os::sim::SimDisk& d) {
                    NoCapacity(d);
                    d.geometryBytesPerSector = 0;
                  },
                  0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Both objects point at the same device, so the unchanged log also proves that the unprobed one
// sent nothing, even though it has a path.
TEST_F(DiskMeasures, ACountIsKeptAndAnUnprobedDiskAnswersNothing) {
  clNtDisk& disk = Probed([](os::sim::SimDisk&) {});
  ASSERT_EQ(disk.GetSectorCount(), kSectors);
  const std::size_t asked = Requests();
  EXPECT_EQ(disk.GetSectorCount(), kSectors);
  EXPECT_EQ(Requests(), asked);

  clNtDisk unprobed;
  unprobed.SetDevicePath(sim->DevicePath().c_str());
  EXPECT_EQ(unprobed.GetSectorCount(), 0u);
  EXPECT_EQ(Requests(), asked);
}

// Nothing may be transferred when bytes cannot be worked out from sectors, so the calls fail
// before the device sees any.
TEST_F(DiskMeasures, ASectorSizeOfZeroFailsEveryTransferWithoutTouchingTheDisk) {
  clNtDisk& disk = Probed([](os::sim::SimDisk& d) {
    NoCapacity(d);
    d.geometryBytesPerSector = 0;
  });
  std::vector<std::uint8_t> buffer(4096);
  EXPECT_FALSE(disk.ReadSectors(0, 0, buffer.data(), 1));
  EXPECT_FALSE(disk.WriteSectors(0, 0, buffer.data(), 1));
  EXPECT_FALSE(disk.FillSectors(0, 1, 0));
  EXPECT_TRUE(sim->transfers.empty());
}

struct GeometryCase {
  const char* name;
  DiskScript setup;
  bool ok;
};
void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

class Geometries : public DiskMeasures, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(Geometries, Checked) {
  clNtDisk& disk = Probed(GetParam().setup);
  std::uint32_t heads = 0, sectors = 0;
  EXPECT_EQ(disk.GetGeometry(heads, sectors), GetParam().ok);
  // The two outputs are checked only on success; callers get no promise about them after a
  // failure.
  if (GetParam().ok) {
    EXPECT_EQ(heads, 128u);
    EXPECT_EQ(sectors, 32u);
  }
  EXPECT_EQ(os::sim::OpenDeviceHandles(), 0u);
}

// One unusable field rejects the whole answer. A sector size of 520 is refused because it leaves 8
// over when divided by 512.
INSTANTIATE_TEST_SUITE_P(
    Answers, Geometries,
    ::testing::Values(
        GeometryCase{"Usable", [](os::sim::SimDisk& d) { d.params.tracksPerCylinder = 128; d.params.sectorsPerTrack = 32; },
                     true},
        GeometryCase{"RequestFails", NoGeometry, false},
        GeometryCase{"SectorSizeZero", [](os::sim::SimDisk& d) { d.geometryBytesPerSector = 0; }, false},
        GeometryCase{"SectorSizeNotAMultipleOf512", [](os::sim::SimDisk& d) { d.geometryBytesPerSector = 520; },
                     false},
        GeometryCase{"NoHeads", [](os::sim::SimDisk& d) { d.params.tracksPerCylinder = 0; }, false},
        GeometryCase{"NoSectorsPerTrack", [](os::sim::SimDisk& d) { d.params.sectorsPerTrack = 0; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The two sources disagree here: READ CAPACITY says 4096 and the geometry 512. The size asked for
// first is kept until GetGeometry succeeds and overwrites it, after which the geometry itself is
// answered from memory.
TEST_F(DiskMeasures, GeometryIsKeptAndReplacesAKeptSectorSize) {
  clNtDisk& disk = Probed([](os::sim::SimDisk& d) {
    d.readCapacityBlockLength = 4096;
    d.geometryBytesPerSector = 512;
  });
  ASSERT_EQ(disk.GetSectorSize(), 4096u);
  std::uint32_t heads = 0, sectors = 0;
  ASSERT_TRUE(disk.GetGeometry(heads, sectors));
  EXPECT_EQ(disk.GetSectorSize(), 512u);
  const std::size_t asked = Requests();
  ASSERT_TRUE(disk.GetGeometry(heads, sectors));
  EXPECT_EQ(heads, 255u);
  EXPECT_EQ(sectors, 63u);
  EXPECT_EQ(Requests(), asked);
}

TEST_F(DiskMeasures, RefreshMediaChangesNothingOnAFixedDisk) {
  clNtDisk& disk = Probed([](os::sim::SimDisk&) {});
  ASSERT_EQ(disk.GetSectorCount(), kSectors);
  sim->params.writable = false;
  disk.RefreshMedia();
  // Looks at the field and not at GetSectorCount, which would measure 3000 again and hide a count
  // that had been dropped.
  EXPECT_EQ(disk.sectorCount, kSectors);
  EXPECT_FALSE(disk.writeProtected);
}

// Swapping the image alone changes nothing for the disk object, which still answers 3000.
// RefreshMedia drops the kept count and geometry and reads the write protection anew, and the next
// GetSectorCount finds 8000.
TEST_F(DiskMeasures, RefreshMediaOnRemovableMediaMeasuresTheNewMedium) {
  clNtDisk& disk = Probed([](os::sim::SimDisk& d) { d.params.removableMedia = true; });
  EXPECT_TRUE(disk.removableMedia);
  ASSERT_EQ(disk.GetSectorCount(), kSectors);
  std::uint32_t heads = 0, sectors = 0;
  ASSERT_TRUE(disk.GetGeometry(heads, sectors));
  // Another card goes in: larger, and locked.
  sim->image = clImageDisk::Create((dir_ / "card.img").string(), 512, 8000, 1);
  ASSERT_TRUE(sim->image);
  sim->params.writable = false;
  EXPECT_EQ(disk.GetSectorCount(), kSectors);  // still the old measure
  disk.RefreshMedia();
  EXPECT_TRUE(disk.writeProtected);
  // Zero stands for a geometry not yet known.
  EXPECT_EQ(disk.tracksPerCylinder, 0u);
  EXPECT_EQ(disk.GetSectorCount(), 8000u);
  EXPECT_EQ(os::sim::OpenDeviceHandles(), 0u);
}
}  // namespace
