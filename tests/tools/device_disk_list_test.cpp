// The cloner's disk list on a Windows machine, through the device layer on the simulated
// machine: tables written by sfdisk and sgdisk onto the disks' images, volumes with
// letters on them, the Windows folder on drive C.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "devices/model/disk_list.h"
#include "devices/model/drive_list.h"
#include "engine/plan/disk_layout.h"
#include "engine/volume/volume_kind.h"
#include "tests/devices/drives/drive_fixture.h"
#include "tests/support/partition_dump.h"
#include "tools/clone/device_disk_list.h"

namespace {
// Four simulated disks are added out of number order, given partition tables by real command-line
// tools and drive letters by simulated volumes. Both device lists are then enumerated and joined
// by ListDeviceDisks into one entry per disk. That joined list feeds the other checks in turn:
// field comparison, FindListedDisk with DestinationRefusal, and the text of PrintDiskList. The
// order matters, because tables and volumes have to be in place before Enumerate runs.
constexpr std::uint64_t kSectors = 65536;  // 32 MiB

class DeviceDiskList : public drvtest::DriveTest {
protected:
  // A disk numbered n, on USB or internal, with the table the command writes on IMG.
  os::sim::SimDisk& Disk(int n, bool usb, const std::string& table) {
    // Params gives a disk on USB, so only the internal case changes the bus type.
    os::sim::SimDiskParams p = Params(n);
    if (!usb) p.busType = os::sim::kBusTypeAta;
    p.vendor = usb ? "Kestovar" : "Internal";
    // The trailing blanks are padding that must not reach the listed model: "Internal" and "Disk 0
    // " are expected back as "Internal Disk 0".
    p.product = "Disk " + std::to_string(n) + "   ";
    os::sim::SimDisk& disk = AddDisk(p, kSectors);
    // The image's name comes from the fixture's image counter after AddDisk, not from n, so disks
    // may be added in any order.
    const std::string image = (dir_.path() / ("disk" + std::to_string(images_ - 1) + ".img")).string();
    if (!table.empty()) {
      std::string command = table;
      // Each search starts again at the front of the command, so the loop ends only as long as the
      // inserted path holds no upper-case IMG itself.
      for (std::size_t at; (at = command.find("IMG")) != std::string::npos;) command.replace(at, 3, "'" + image + "'");
      int status = -1;
      const std::string out = kvtest::RunCapture("PATH=$PATH:/usr/sbin:/sbin " + command, &status);
      EXPECT_EQ(status, 0) << command << "\n" << out;
    }
    return disk;
  }
  // The volume begins at 1 MiB, which is sector 2048 and so the start of the first partition in
  // the tables used here.
  void Mount(char letter, int disk) { os::sim::AddSimVolume(Volume(letter, static_cast<std::uint32_t>(disk), 1 << 20, 8 << 20)); }
};

struct Expected {
  std::string path, model;
  bool usb;
  std::uint8_t style;
  std::size_t partitions;
  std::string systemMount;
  std::vector<std::string> mounts;
};

TEST_F(DeviceDiskList, ListsEachDiskWithItsTableMountsAndTheSystemDisk) {
  if (!kvtest::HaveTools({"sfdisk", "sgdisk", "mkfs.fat"})) GTEST_SKIP() << "sfdisk, sgdisk or mkfs.fat missing";
  // The second partition has no size, so sfdisk runs it to the end of the disk. It starts where
  // the first ends: 2048 + 40960 = 43008.
  Disk(0, false, "printf 'label: dos\\nstart=2048, size=40960, type=7\\nstart=43008, type=83\\n' | sfdisk -q IMG");
  Disk(2, true, "sgdisk -a 2048 -n 1:2048:+8M -t 1:0700 -n 2:0:+4M -t 2:8300 -n 3:0:0 IMG >/dev/null");
  // A disk without a table must still be listed, with tableRead true and style kStyleNone: having
  // no table is not a failure to read.
  Disk(1, true, "");
  // The partition covers 65536 - 2048 = 63488 sectors. mkfs.fat counts 1024-byte blocks, hence
  // 31744, while its offset is in sectors.
  Disk(3, true, "printf 'label: dos\\nstart=2048, type=6\\n' | sfdisk -q IMG && mkfs.fat -F 16 -n BAYDATA "
                "--offset 2048 IMG 31744 >/dev/null");
  Mount('C', 0);
  Mount('E', 3);
  Mount('F', 3);

  clNtDiskList disks;
  clNtDriveList drives;
  disks.Enumerate();
  drives.Enumerate();
  const std::vector<clListedDisk> listed = ListDeviceDisks(disks, drives);

  const Expected expected[] = {
      {"\\\\.\\PhysicalDrive0", "Internal Disk 0", false, kStyleMbr, 2, "C:", {"C:"}},
      {"\\\\.\\PhysicalDrive1", "Kestovar Disk 1", true, kStyleNone, 0, "", {}},
      {"\\\\.\\PhysicalDrive2", "Kestovar Disk 2", true, kStyleGpt, 3, "", {}},
      {"\\\\.\\PhysicalDrive3", "Kestovar Disk 3", true, kStyleMbr, 1, "", {"E:", "F:"}},
  };
  // The loop below indexes expected by the length of listed, so a differing count has to stop the
  // test here.
  ASSERT_EQ(listed.size(), std::size(expected));
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const clListedDisk& got = listed[i];
    const Expected& want = expected[i];
    SCOPED_TRACE(want.path);
    EXPECT_EQ(got.path, want.path);
    EXPECT_EQ(got.model, want.model);
    EXPECT_EQ(got.bytes, kSectors * 512);
    EXPECT_EQ(got.sectorBytes, 512u);
    EXPECT_EQ(got.usb, want.usb);
    EXPECT_TRUE(got.tableRead);
    EXPECT_EQ(got.style, want.style);
    EXPECT_EQ(got.partitions.size(), want.partitions);
    EXPECT_EQ(got.systemMount, want.systemMount);
    EXPECT_EQ(got.mounts, want.mounts);
  }
  // The partitions as the tools that wrote them number and place them.
  ASSERT_EQ(listed[2].partitions.size(), 3u);
  EXPECT_EQ(listed[2].partitions[1].number, 2u);
  // One MiB is 2048 sectors, so the first partition of 8 MiB ends where the second starts, at
  // sector 18432.
  EXPECT_EQ(listed[2].partitions[1].start, 2048u + 8 * 2048);
  EXPECT_EQ(listed[2].partitions[1].length, 4u * 2048);
  EXPECT_EQ(listed[0].partitions[1].start, 43008u);
  EXPECT_EQ(listed[0].partitions[1].length, kSectors - 43008);
  ASSERT_EQ(listed[3].partitions.size(), 1u);
  EXPECT_EQ(listed[3].partitions[0].kind, FS_FAT16);
  EXPECT_EQ(listed[3].partitions[0].label, "BAYDATA");
  EXPECT_EQ(listed[2].partitions[0].label, "");
  // Enumerating and listing must close each device they opened.
  EXPECT_EQ(os::sim::OpenDeviceHandles(), 0u);

  // Which of them may be a destination.
  struct Refusal {
    const char* path;
    bool force;
    const char* says;  // empty: accepted
  };
  // The odd spellings show that lookup ignores case. Forcing lifts only the running-system
  // refusal: disk 0 is then still refused for its mounted C:.
  const Refusal refusals[] = {
      {"\\\\.\\PHYSICALDRIVE0", false, "holds the running system (mounted on C:); pass --force-system"},
      {"\\\\.\\PhysicalDrive0", true, "has volumes mounted on C:"},
      {"\\\\.\\PhysicalDrive3", false, "has volumes mounted on E:, F:"},
      {"\\\\.\\PhysicalDrive3", true, "has volumes mounted on E:, F:"},
      {"\\\\.\\PhysicalDrive1", false, ""},
      {"\\\\.\\physicaldrive2", false, ""},
  };
  for (const Refusal& r : refusals) {
    const clListedDisk* disk = FindListedDisk(listed, r.path);
    ASSERT_NE(disk, nullptr) << r.path;
    const std::string why = DestinationRefusal(*disk, r.force);
    if (*r.says == '\0') {
      EXPECT_EQ(why, "") << r.path;
    } else {
      EXPECT_NE(why.find(r.says), std::string::npos) << r.path << ": " << why;
    }
  }
  EXPECT_EQ(FindListedDisk(listed, "\\\\.\\PhysicalDrive9"), nullptr);

  // Printed the way the Linux list is, with the letters.
  // A temporary file rather than a memory stream: the Windows C library has none.
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  PrintDiskList(out, listed);
  std::string printed;
  // C requires repositioning between writing and reading the same stream, and the reading has to
  // start at the front.
  std::rewind(out);
  for (int c; (c = std::fgetc(out)) != EOF;) printed.push_back(static_cast<char>(c));
  std::fclose(out);
  EXPECT_NE(printed.find("\\\\.\\PhysicalDrive0: Internal Disk 0, 32.0 MiB (33554432 bytes), sectors of 512 bytes, "
                         "not USB, MBR, holds the running system (mounted on C:), volumes mounted on C:\n"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("\\\\.\\PhysicalDrive3: Kestovar Disk 3, 32.0 MiB (33554432 bytes), sectors of 512 bytes, "
                         "USB, MBR, volumes mounted on E:, F:\n"),
            std::string::npos)
      << printed;
}
}  // namespace
