// The dock copies between its bays in pieces of at most 50 MiB, counting each piece on
// the step; a partition cloned through the dock arrives as a host copy would, every byte
// of it moved inside the dock.
#include <gtest/gtest.h>

#include <algorithm>

#include "devices/dock/kestovar_device.h"
#include "engine/copy/clone_disk_drive_read.h"
#include "engine/copy/clone_result.h"
#include "engine/copy/fixed_disk_drive_write.h"
#include "engine/copy/kestovar_process.h"
#include "engine/plan/partition_entry.h"
#include "engine/copy/unknown_drive_clone.h"
#include "tests/devices/dock/dock_fixture.h"

namespace {
using docktest::Dock;
using os::sim::SimBridgeParams;
constexpr std::uint32_t kSector = 512;

class DirectCopy : public docktest::DockTest {
protected:
  // The two disks of a JM352 dock with known bays.
  void MakeReadyDock(std::uint64_t sectors, const SimBridgeParams& params = SimBridgeParams{}) {
    dock_.usb = PlugUsbDevice(externalHub_->PortAt(1), docktest::kDockVendor, 0x2352);
    dock_.bay[0] = &AddBayDisk(dock_.usb, 1, sectors);
    dock_.bay[1] = &AddBayDisk(dock_.usb, 2, sectors);
    dock_.bridge = os::sim::AttachSimBridge(params, *dock_.bay[0], dock_.bay[1]);
    source_ = ProgramDisk(1, dock_.usb);
    destination_ = ProgramDisk(2, dock_.usb);
    device_ = CreateDockDevice(source_);
    ASSERT_TRUE(device_ && device_->AddDisk(destination_, 0));
    ASSERT_TRUE(device_->baysKnown);
    ASSERT_EQ(device_->Member(0).bay, 'A');
    dock_.bridge->copyCounts.clear();
    dock_.bridge->bytesCopied = 0;
  }

  Dock dock_;
  clNtDisk* source_ = nullptr;
  clNtDisk* destination_ = nullptr;
  std::unique_ptr<clCustomKestovarDevice> device_;
};

TEST_F(DirectCopy, LargeCopyGoesInPiecesOfFiftyMebibytes) {
  MakeReadyDock(300000);
  clStep root, step;
  step.parent = &root;
  AddReadTotal(&step, 300000ull * kSector);
  AddWriteTotal(&step, 300000ull * kSector);
  ASSERT_TRUE(device_->CanCopyDirect(source_, destination_));
  ASSERT_TRUE(device_->CopyDirect(source_, destination_, 0, 0, 300000, &step));
  EXPECT_EQ(dock_.bridge->copyCounts, (std::vector<std::uint64_t>{102400, 102400, 95200}));
  EXPECT_EQ(dock_.bridge->bytesCopied, 300000ull * kSector);
  EXPECT_EQ(step.readDone, 300000ull * kSector);
  EXPECT_EQ(step.writeDone, 300000ull * kSector);
  // The commands name bay A's port as source and bay B's as destination, the offsets moving on.
  std::vector<std::vector<std::uint8_t>> starts;
  for (const auto& r : dock_.bay[0]->scsiRequests)
    if (r.cdb.size() >= 4 && r.cdb[0] == 0xFF && r.cdb[2] == 0x61) starts.push_back(r.cdb);
  ASSERT_EQ(starts.size(), 4u);  // the bay test's and three pieces
  EXPECT_EQ(starts[2][3], 1);
  EXPECT_EQ(le32(starts[2], 4), 102400u);
}

TEST_F(DirectCopy, ChecksAndFailures) {
  MakeReadyDock(4096);
  EXPECT_FALSE(device_->CanCopyDirect(source_, source_));
  EXPECT_FALSE(device_->CanCopyDirect(nullptr, destination_));
  EXPECT_TRUE(device_->CopyDirect(source_, destination_, 0, 0, 0, nullptr));
  EXPECT_TRUE(dock_.bridge->copyCounts.empty());
  // Past 48 bits the chip would wrap onto other sectors.
  EXPECT_FALSE(device_->CopyDirect(source_, destination_, (1ull << 48) - 5, 0, 10, nullptr));
  EXPECT_FALSE(device_->CopyDirect(source_, destination_, 0, 1ull << 48, 1, nullptr));
  EXPECT_TRUE(dock_.bridge->copyCounts.empty());
  // A cancelled step stops after the first piece.
  clStep root, step;
  step.parent = &root;
  Cancel(&root);
  EXPECT_FALSE(device_->CopyDirect(source_, destination_, 0, 0, 10, &step));
  EXPECT_EQ(dock_.bridge->copyCounts.size(), 1u);
  dock_.bridge->params.copyFails = true;
  EXPECT_FALSE(device_->CopyDirect(source_, destination_, 0, 0, 10, nullptr));
  // A removal clears the bays, and the dock no longer copies by itself.
  ASSERT_TRUE(device_->RemoveDisk(destination_));
  EXPECT_FALSE(device_->CanCopyDirect(source_, destination_));
}

TEST_F(DirectCopy, PartitionThroughTheDockEqualsTheHostCopy) {
  constexpr std::uint64_t kDiskSectors = 20000, kStart = 2048, kLength = 9000;
  MakeReadyDock(kDiskSectors);
  std::vector<std::uint8_t> data(kLength * kSector);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i / kSector * 31 + i);
  std::vector<std::uint8_t> old(kDiskSectors * kSector, 0xCC);
  // Both the host copy's destination and the dock's start from the same old contents.
  auto hostSource = clImageDisk::Create((dir_ / "host-source.img").string(), kSector, kDiskSectors, 11);
  auto hostDestination = clImageDisk::Create((dir_ / "host-destination.img").string(), kSector, kDiskSectors, 12);
  ASSERT_TRUE(hostSource && hostDestination);
  for (clSectorDisk* d : {static_cast<clSectorDisk*>(hostDestination.get()),
                          static_cast<clSectorDisk*>(dock_.bay[1]->image.get())})
    ASSERT_TRUE(d->Write(0, old.data(), static_cast<std::uint32_t>(kDiskSectors)));
  for (clSectorDisk* d : {static_cast<clSectorDisk*>(hostSource.get()), static_cast<clSectorDisk*>(dock_.bay[0]->image.get())})
    ASSERT_TRUE(d->Write(kStart, data.data(), static_cast<std::uint32_t>(kLength)));

  auto clone = [&](clSectorDisk* from, clSectorDisk* to, clDirectCopier* copier, clDriveCopyStep& step) {
    PartitionEntry entry;
    clKestovarProcess process;
    process.source = std::make_unique<clCloneDiskDriveRead>();
    process.source->Bind(from, kStart, kLength);
    process.source->BindSourceEntry(&entry);
    process.destination = std::make_unique<clFixedDiskDriveWrite>();
    process.destination->Bind(to, kStart, kLength);
    process.step = &step;
    process.directCopier = copier;
    ASSERT_TRUE(process.source->Open());
    clUnknownDriveClone strategy(&process);
    ASSERT_EQ(strategy.Prepare(), CLONE_OK);
    ASSERT_EQ(strategy.Run(), CLONE_OK);
  };
  clStep hostRoot, dockRoot;
  clDriveCopyStep hostStep, dockStep;
  hostStep.parent = &hostRoot;
  dockStep.parent = &dockRoot;
  clone(hostSource.get(), hostDestination.get(), nullptr, hostStep);
  dock_.bay[1]->transfers.clear();
  clone(source_, destination_, device_.get(), dockStep);

  std::vector<std::uint8_t> host(kDiskSectors * kSector), docked(kDiskSectors * kSector);
  ASSERT_TRUE(hostDestination->Read(0, host.data(), static_cast<std::uint32_t>(kDiskSectors)));
  ASSERT_TRUE(dock_.bay[1]->image->Read(0, docked.data(), static_cast<std::uint32_t>(kDiskSectors)));
  EXPECT_TRUE(host == docked);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), docked.begin() + kStart * kSector));
  // Everything but the volume's first sector moved inside the dock.
  EXPECT_EQ(dock_.bridge->bytesCopied, (kLength - 1) * kSector);
  std::uint64_t hostWritten = 0;
  for (const auto& t : dock_.bay[1]->transfers)
    if (t.write && t.ok) hostWritten += t.done;
  EXPECT_LE(hostWritten, 2ull * kSector);
}
}  // namespace
