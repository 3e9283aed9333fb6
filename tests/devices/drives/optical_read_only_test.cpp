// An optical drive a user may open only for reading: Windows refuses the pass-through
// request on such a handle, so the drive sends none there and leaves what only its
// commands could tell unknown, to be asked once a handle allows them.
#include "tests/devices/drives/drive_fixture.h"

#include <string>

#include "devices/model/optical_list.h"
#include "devices/nt/nt_optical.h"
#include "os/device_io.h"
#include "os/file.h"

namespace {
using drvtest::DriveTest;

os::sim::SimOpticalParams ReadableDrive() {
  os::sim::SimOpticalParams p;
  p.interfacePath = "\\\\?\\ide#cdromkestovar_cd#5&2&0#{53f56308-b6bf-11d0-94f2-00a0c91efb8b}";
  p.deviceNumber = 1;
  p.vendor = "KESTOVAR";
  p.product = "CD-RW   ";
  p.revision = "2.0 ";
  p.capabilitiesPage = {0x2A, 0x04, 0x3F, 0x37, 0xF1, 0x73};
  p.currentProfile = 0x0009;
  p.profiles = {0x0009, 0x0008};
  p.usersMayRead = true;
  return p;
}

std::size_t Requests(const os::sim::SimDisk& disk, std::uint32_t code, bool ok) {
  std::size_t n = 0;
  for (const os::sim::ControlRecord& r : disk.requests) n += r.code == code && r.ok == ok;
  return n;
}

TEST_F(DriveTest, AReadOnlyHandleSendsNoCommandsAndLeavesTheirAnswersUnknown) {
  os::sim::SimOptical& sim = os::sim::AddSimOptical(ReadableDrive());
  os::sim::InsertSimDisc(sim, 499);
  BecomeUser();
  clNtOpticalList list;
  list.Enumerate();
  ASSERT_EQ(list.ChildCount(), 1u);
  auto* drive = static_cast<clNtOptical*>(list.FirstDevice());

  // The read/write open was refused and the read-only one taken.
  const std::string path = "\\\\.\\" + sim.disk->DevicePath();
  bool refusedReadWrite = false, openedReadOnly = false;
  for (const os::sim::OpenRecord& open : os::sim::DeviceOpens()) {
    if (open.path != path) continue;
    refusedReadWrite |= open.access == (os::kGenericRead | os::kGenericWrite) && !open.ok;
    openedReadOnly |= open.access == os::kGenericRead && open.ok;
  }
  EXPECT_TRUE(refusedReadWrite);
  EXPECT_TRUE(openedReadOnly);

  // What the read-only handle allows was asked and answered.
  EXPECT_EQ(drive->deviceNumber, 1);
  EXPECT_STREQ(drive->GetVendor(), "KESTOVAR");
  EXPECT_EQ(drive->busKind, BusKind::Ata);
  EXPECT_GT(Requests(*sim.disk, os::kIoctlStorageQueryProperty, true), 0u);

  // No pass-through request went out, so none was refused, and nothing was taken for an
  // answer: capabilities, profiles and the disc are unknown, not missing.
  EXPECT_EQ(Requests(*sim.disk, os::kIoctlScsiPassThrough, false), 0u);
  EXPECT_TRUE(sim.disk->scsiRequests.empty());
  EXPECT_EQ(drive->capabilitiesAnswer, OpticalAnswer::kUnknown);
  EXPECT_TRUE(drive->capabilities.empty());
  EXPECT_EQ(drive->modeSenseCdbSize, 0);
  EXPECT_EQ(drive->profilesAnswer, OpticalAnswer::kUnknown);
  EXPECT_FALSE(drive->profilesRead);
  EXPECT_EQ(drive->profileCount, 0u);
  EXPECT_EQ(drive->media, OpticalAnswer::kUnknown);
  EXPECT_FALSE(drive->IsMediaPresent());
  EXPECT_EQ(os::sim::OpenDeviceHandles(), 0u);

  // Once a read/write handle opens, the questions left open are asked after all.
  os::sim::TheMachine().administrator = true;
  EXPECT_TRUE(drive->ReadCapabilities());
  EXPECT_EQ(drive->capabilitiesAnswer, OpticalAnswer::kAnswered);
  EXPECT_EQ(drive->capabilities, ReadableDrive().capabilitiesPage);
  drive->ReadProfiles();
  EXPECT_EQ(drive->profilesAnswer, OpticalAnswer::kAnswered);
  EXPECT_EQ(drive->profileCount, 2u);
  EXPECT_EQ(drive->currentProfile, 0x0009);
  drive->OnMediaArrived();
  EXPECT_EQ(drive->media, OpticalAnswer::kAnswered);
  EXPECT_EQ(drive->GetSectorCount(), 500u);
  EXPECT_EQ(Requests(*sim.disk, os::kIoctlScsiPassThrough, false), 0u);
  drive->CloseDevice();
}

TEST_F(DriveTest, AReadWriteHandleTellsAMissingDiscAndRefusedPagesApartFromUnknown) {
  os::sim::SimOpticalParams p = ReadableDrive();
  p.rejectModeSense10 = p.rejectModeSense6 = p.rejectGetConfiguration = true;
  os::sim::SimOptical& sim = os::sim::AddSimOptical(p);
  clNtOpticalList list;
  list.Enumerate();
  ASSERT_EQ(list.ChildCount(), 1u);
  auto* drive = static_cast<clNtOptical*>(list.FirstDevice());
  EXPECT_EQ(drive->capabilitiesAnswer, OpticalAnswer::kNone);
  EXPECT_EQ(drive->profilesAnswer, OpticalAnswer::kNone);
  EXPECT_TRUE(drive->profilesRead);
  EXPECT_EQ(drive->media, OpticalAnswer::kNone);
  EXPECT_EQ(sim.getConfigurationCount, 1u);
  EXPECT_EQ(sim.testUnitReadyCount, 1u);
}
}  // namespace
