// The cloner's disks on the machine's own devices, on the simulated machine: which pairs
// it refuses and why, that "\\.\PhysicalDriveN" is the device layer's disk N and any
// other path an image file, and a whole run from an image file onto a disk and back,
// judged by sfdisk, fsck.fat and mtools.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "devices/model/disk.h"
#include "devices/model/disk_list.h"
#include "devices/model/drive_list.h"
#include "engine/clone_setup.h"
#include "engine/disk_clone_run.h"
#include "engine/copy/progress_step.h"
#include "os/sim/resources.h"
#include "resources/boot/first_boot_loader_resources.h"
#include "tests/devices/drives/drive_fixture.h"
#include "tests/support/partition_dump.h"
#include "tests/support/system_tool.h"
#include "tools/clone/machine_disks.h"

namespace {
// Most checks go through clMachineDisks::Open, which takes a request naming two paths and returns
// an empty string or the reason for refusing. The fixture first builds five simulated disks and
// enumerates them into the two lists that each clMachineDisks is given. After a successful Open,
// Source and Destination hand out the pair through one sector interface, whether a disk or a file
// lies behind it. RunClone plans on that pair and then runs the copy with the clMachineDisks
// object itself as the place to find disks by number.
constexpr std::uint64_t kSectors = 65536;  // 32 MiB

class MachineDisks : public drvtest::DriveTest {
protected:
  void SetUp() override {
    drvtest::DriveTest::SetUp();
    // Disk 0 holds the system (C:), disk 3 a mounted E:, disks 1 and 2 nothing mounted;
    // disk 4 counts 4096-byte sectors.
    for (int n = 0; n < 4; ++n) images_of_[n] = Disk(n, 512);
    images_of_[4] = Disk(4, 4096);
    os::sim::AddSimVolume(Volume('C', 0, 1 << 20, 8 << 20));
    os::sim::AddSimVolume(Volume('E', 3, 1 << 20, 8 << 20));
    // Enumeration comes last, since the lists are filled once here and the tests never refresh
    // them.
    disks_.Enumerate();
    drives_.Enumerate();
  }

  // The sector count shrinks as the sector grows, so each disk holds 32 MiB: 65536 sectors of 512
  // bytes, or 8192 of 4096. The result is the host path of the image behind the disk, which lets a
  // test read or change its bytes directly.
  std::string Disk(int n, std::uint32_t sectorSize) {
    os::sim::SimDiskParams p = Params(n);
    AddDisk(p, kSectors * 512 / sectorSize, sectorSize);
    return (dir_.path() / ("disk" + std::to_string(images_ - 1) + ".img")).string();
  }

  MachineDiskRequest Request(const std::string& source, const std::string& destination) const {
    MachineDiskRequest r;
    r.sourcePath = source;
    r.destinationPath = destination;
    return r;
  }

  // A blank image file on the simulated machine's C:, sparse where the host allows.
  std::string File(const char* windowsPath, std::uint64_t bytes) {
    const std::filesystem::path host = os::sim::HostPath(windowsPath);
    // resize_file needs an existing file, so an empty one is created first; opening it this way
    // also empties a file left under that name.
    std::ofstream(host, std::ios::binary).close();
    std::error_code error;
    std::filesystem::resize_file(host, bytes, error);
    EXPECT_FALSE(error) << host.string();
    return host.string();
  }

  // Indexed by disk number, as filled in SetUp.
  std::string images_of_[5];
  clNtDiskList disks_;
  clNtDriveList drives_;
};

TEST_F(MachineDisks, RefusesPairsThatWouldHarmTheMachineOrItsSource) {
  // Both images exist at full size, so a case that names them is refused for the reason it is
  // testing and not for a missing file.
  File("C:\\source.img", kSectors * 512);
  File("C:\\destination.img", kSectors * 512);
  os::sim::MakeFolder("C:\\folder");
  struct Case {
    const char* name;
    const char* source;
    const char* destination;
    // Forcing gets past the running-system refusal but not past mounted volumes, as the two cases
    // with this flag set show.
    bool forceSystem;
    std::uint32_t sectorSize;  // given with --sector-size; 0 when not
    const char* says;
  } cases[] = {
      {"a disk the machine lacks", "\\\\.\\PhysicalDrive9", "C:\\destination.img", false, 0,
       "the source \\\\.\\PhysicalDrive9 is no disk of this machine"},
      {"a lacking destination disk", "C:\\source.img", "\\\\.\\PhysicalDrive7", false, 0,
       "the destination \\\\.\\PhysicalDrive7 is no disk of this machine"},
      {"one disk twice", "\\\\.\\PhysicalDrive1", "\\\\.\\PHYSICALDRIVE1", false, 0,
       "the source and the destination are the same disk"},
      {"the system's disk", "\\\\.\\PhysicalDrive1", "\\\\.\\PhysicalDrive0", false, 0,
       "holds the running system (mounted on C:); pass --force-system"},
      {"the system's disk, forced", "\\\\.\\PhysicalDrive1", "\\\\.\\PhysicalDrive0", true, 0,
       "has volumes mounted on C:"},
      {"a disk with a mounted volume", "C:\\source.img", "\\\\.\\PhysicalDrive3", true, 0,
       "has volumes mounted on E:"},
      {"an image on the source disk's volume", "\\\\.\\PhysicalDrive0", "C:\\destination.img", false, 0,
       "the destination C:\\destination.img lies on a volume of the source disk \\\\.\\PhysicalDrive0"},
      {"--sector-size against a disk's own", "\\\\.\\PhysicalDrive1", "C:\\destination.img", false, 4096,
       "has 512-byte sectors, not the 4096 of --sector-size"},
      {"two disks of different sector sizes", "\\\\.\\PhysicalDrive4", "\\\\.\\PhysicalDrive2", false, 0,
       "the source has 4096-byte sectors, the destination 512-byte sectors"},
      {"a missing source image", "C:\\missing.img", "\\\\.\\PhysicalDrive2", false, 0, "the source: cannot open"},
      {"a folder as destination", "\\\\.\\PhysicalDrive1", "C:\\folder", false, 0, "C:\\folder is a folder"},
      {"a volume as destination", "C:\\source.img", "\\\\.\\C:", false, 0, "names a device, not an image file"},
      {"the source image as destination", "C:\\source.img", "C:\\source.img", false, 0,
       "the destination: cannot open C:\\source.img for reading and writing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MachineDiskRequest r = Request(c.source, c.destination);
    r.forceSystem = c.forceSystem;
    // The size and the fact that it was given are separate fields, so both must be set for the
    // option to count.
    if (c.sectorSize != 0) {
      r.sectorSize = c.sectorSize;
      r.sectorSizeGiven = true;
    }
    // A new object for each case keeps anything opened by one refused pair from affecting the
    // next.
    clMachineDisks disks(disks_, drives_);
    const std::string why = disks.Open(r);
    // Only part of the message is compared, so the wording around it may change. An accepted pair
    // returns an empty string, in which none of these texts is found, and so fails here too.
    EXPECT_NE(why.find(c.says), std::string::npos) << why;
  }
}

TEST_F(MachineDisks, APhysicalDriveIsTheDeviceLayersDiskAndAnyOtherPathAnImageFile) {
  // The extra 300 bytes do not fill a sector, so they must not show up in the destination's sector
  // count.
  const std::string host = File("C:\\destination.img", kSectors * 512 + 300);
  // Something to tell the disks' sectors apart by.
  std::vector<std::uint8_t> marked(4096, 0);
  // Marking the first and the last byte of the sector exposes a read that is shifted or too short.
  marked[0] = 0x4B;
  marked[4095] = 0x56;
  std::vector<std::uint8_t> bytes = kvtest::ReadFileBytes(images_of_[4]);
  // Sector 3 of a disk with 4096-byte sectors starts at byte 12288; with 512-byte sectors the same
  // number would mean byte 1536.
  std::copy(marked.begin(), marked.end(), bytes.begin() + 4096 * 3);
  ASSERT_TRUE(kvtest::WriteFileBytes(images_of_[4], bytes));

  clMachineDisks disks(disks_, drives_);
  ASSERT_EQ(disks.Open(Request("\\\\.\\physicaldrive4", "C:\\destination.img")), "");
  // Source returns the common sector interface, so the cast is what proves that a device-layer
  // disk stands behind it. The same cast must fail for the image file below.
  auto* source = dynamic_cast<clDisk*>(disks.Source());
  ASSERT_NE(source, nullptr) << "the source is a disk of the device layer";
  EXPECT_EQ(source->DiskNumber(), 4);
  EXPECT_EQ(source->GetSectorSize(), 4096u);
  std::vector<std::uint8_t> got(4096);
  ASSERT_TRUE(source->Read(3, got.data(), 1));
  EXPECT_EQ(got, marked);

  // The image takes the disk's sector size, and its own whole sectors only.
  clSectorDisk* destination = disks.Destination();
  ASSERT_NE(destination, nullptr);
  EXPECT_EQ(dynamic_cast<clDisk*>(destination), nullptr);
  EXPECT_EQ(destination->GetSectorSize(), 4096u);
  // The file has 33554732 bytes: 8192 whole sectors of 4096, with 300 bytes left over.
  EXPECT_EQ(destination->GetSectorCount(), kSectors * 512 / 4096);
  EXPECT_EQ(destination->DiskNumber(), kDestinationFileNumber);
  ASSERT_TRUE(destination->Write(1, marked.data(), 1));
  // The file is read back through the host next, so the written sector has to have left any buffer
  // first.
  ASSERT_TRUE(destination->Flush());
  const std::vector<std::uint8_t> file = kvtest::ReadFileBytes(host);
  EXPECT_TRUE(std::equal(marked.begin(), marked.end(), file.begin() + 4096));

  EXPECT_EQ(disks.FindDiskByNumber(4), disks.Source());
  EXPECT_EQ(disks.FindDiskByNumber(kDestinationFileNumber), destination);
  EXPECT_EQ(disks.FindDiskByNumber(1), nullptr) << "the run sees the pair only";
  // The source here is a real disk found under its own number 4, so the number kept for a source
  // file finds nothing.
  EXPECT_EQ(disks.FindDiskByNumber(kSourceFileNumber), nullptr);

  std::int32_t number = -1;
  EXPECT_TRUE(PhysicalDriveNumber("\\\\.\\PhysicalDrive12", number));
  EXPECT_EQ(number, 12);
  // Refused in turn: no digits, a trailing letter, a sign, too many digits, and two wrong
  // prefixes. The ten-digit number would still fit in 32 bits, so its length alone is enough to
  // refuse it.
  for (const char* other : {"\\\\.\\PhysicalDrive", "\\\\.\\PhysicalDrive1a", "\\\\.\\PhysicalDrive-1",
                            "\\\\.\\PhysicalDrive1234567890", "C:\\PhysicalDrive1", "\\\\?\\PhysicalDrive1"})
    EXPECT_FALSE(PhysicalDriveNumber(other, number)) << other;
}

// The run through the pair, as the cloner makes it: set up, run, and the result judged.
std::uint32_t RunClone(clMachineDisks& disks) {
  // SetUpClone fills both lists, the partitions found and the partitions planned, and the run
  // needs the two together.
  clPartitionEntryList source, planned;
  const CloneSetup setup = SetUpClone(*disks.Source(), *disks.Destination(), source, planned);
  // A failed setup returns a value that cannot pass for the 0 the tests expect of a successful
  // run.
  if (setup.status != CloneSetupStatus::kPlanned) return 0xFFFFFFFF;
  clDiskCloneRun run(disks, source, planned);
  clStep overall;
  return run.RunDiskClone(&overall, nullptr);
}

TEST_F(MachineDisks, ClonesAnImageFileOntoADiskAndTheDiskOntoAnImageFile) {
  if (!kvtest::HaveTools({"sfdisk", "fdisk", "mkfs.fat", "fsck.fat", "mcopy", "mtype", "dd"}))
    GTEST_SKIP() << "sfdisk, mkfs.fat, fsck.fat, mtools or dd missing";
  // 16 MiB is 32768 sectors. The partition made below ends at 2048 + 28672 = 30720, inside the
  // image. The destination disk is twice as large, while the image for the way back has the
  // source's size.
  const std::string source = File("C:\\source.img", 16 << 20);
  const std::string q = kvtest::Quote(source);
  int status = -1;
  // The same partition is given in three units: sfdisk takes 28672 sectors, mkfs.fat 14336 blocks
  // of 1024 bytes, and mcopy finds it at 1M, which is sector 2048.
  const std::string made = kvtest::Tool(
      "printf 'label: dos\\nstart=2048, size=28672, type=6\\n' | sfdisk -q " + q + " && mkfs.fat -F 16 -n SOURCE --offset 2048 " +
          q + " 14336 >/dev/null 2>&1 && printf 'kept across two clones\\n' >" + kvtest::Quote(dir_.path().string() + "/note.txt") +
          " && mcopy -i " + q + "@@1M " + kvtest::Quote(dir_.path().string() + "/note.txt") + " ::/NOTE.TXT",
      &status);
  ASSERT_EQ(status, 0) << made;
  const std::vector<std::uint8_t> sourceBefore = kvtest::ReadFileBytes(source);
  const std::string back = File("C:\\back.img", 16 << 20);
  // The run installs the first-boot loader the program carries.
  os::sim::SetProgramResources(FirstBootLoaderResources());

  {
    // The block destroys the pair before the next one is opened, so disk 2 is released as a
    // destination before it becomes a source.
    clMachineDisks disks(disks_, drives_);
    ASSERT_EQ(disks.Open(Request("C:\\source.img", "\\\\.\\PhysicalDrive2")), "");
    ASSERT_EQ(RunClone(disks), 0u);
  }
  {
    clMachineDisks disks(disks_, drives_);
    // The second run reads what the first one wrote, so a loss in either direction shows up in the
    // last image.
    ASSERT_EQ(disks.Open(Request("\\\\.\\PhysicalDrive2", "C:\\back.img")), "");
    ASSERT_EQ(RunClone(disks), 0u);
  }
  EXPECT_EQ(kvtest::ReadFileBytes(source), sourceBefore) << "the source image is never written";
  // Checking the middle image as well as the last one tells which of the two runs went wrong.
  for (const std::string& image : {images_of_[2], back}) {
    SCOPED_TRACE(image);
    EXPECT_EQ(kvtest::DumpPartitionTable(image).partitions, kvtest::DumpPartitionTable(source).partitions);
    const std::string part = dir_.path().string() + "/part.img";
    // The partition is cut out into a file of its own so that fsck.fat and mtype find the file
    // system at offset 0. Start and length can be fixed because the tables were just compared with
    // the source's.
    ASSERT_EQ(kvtest::Run("dd status=none bs=512 skip=2048 count=28672 if=" + kvtest::Quote(image) +
                          " of=" + kvtest::Quote(part)), 0);
    // With -n fsck.fat only checks and repairs nothing, so damage ends in a non-zero status.
    const std::string fsck = kvtest::Tool("fsck.fat -n " + kvtest::Quote(part), &status);
    EXPECT_EQ(status, 0) << fsck;
    EXPECT_EQ(kvtest::Tool("mtype -i " + kvtest::Quote(part) + " ::/NOTE.TXT", &status), "kept across two clones\n");
  }
}
}  // namespace
