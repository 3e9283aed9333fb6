// Optical drives: the capabilities page with the MODE SENSE size that works, the
// profiles, and the disc as READ CAPACITY tells it.
#include "tests/devices/drives/drive_fixture.h"

#include "devices/nt/nt_optical.h"
#include "devices/model/optical_list.h"

namespace {
using drvtest::DriveTest;

// Another page first, so that the capabilities page has to be found.
const std::vector<std::uint8_t> kPages = {0x01, 0x02, 0xEE, 0xEE, 0x2A, 0x04, 0x3F, 0x37, 0xF1, 0x73};
const std::vector<std::uint8_t> kCapabilities = {0x2A, 0x04, 0x3F, 0x37, 0xF1, 0x73};

os::sim::SimOpticalParams OpticalParams() {
  os::sim::SimOpticalParams p;
  p.interfacePath = "\\\\?\\ide#cdromkestovar_dvd#5&1&0#{53f56308-b6bf-11d0-94f2-00a0c91efb8b}";
  p.deviceNumber = 0;
  p.vendor = "KESTOVAR";
  p.product = "DVD-RW  ";
  p.revision = "1.0 ";
  p.friendlyName = "KESTOVAR DVD-RW";
  p.capabilitiesPage = kPages;
  p.currentProfile = 0x0010;
  p.profiles = {0x0011, 0x0010, 0x0008};
  return p;
}

clNtOptical* OnlyOptical(clNtOpticalList& list) {
  EXPECT_EQ(list.ChildCount(), 1u);
  return static_cast<clNtOptical*>(list.FirstDevice());
}

struct ModeSenseCase {
  const char* name;
  bool reject10, reject6;
  std::uint8_t blockDescriptorBytes;
  int rememberedSize;
  std::vector<std::uint8_t> page;
  // MODE SENSE commands sent by the probe and by one more ReadCapabilities.
  std::uint32_t tens, sixes;
};

class ModeSenseTest : public DriveTest, public ::testing::WithParamInterface<ModeSenseCase> {};

TEST_P(ModeSenseTest, TheSizeThatAnsweredIsUsedFromThenOn) {
  const ModeSenseCase& c = GetParam();
  os::sim::SimOpticalParams p = OpticalParams();
  p.rejectModeSense10 = c.reject10;
  p.rejectModeSense6 = c.reject6;
  p.blockDescriptorBytes = c.blockDescriptorBytes;
  os::sim::SimOptical& sim = os::sim::AddSimOptical(p);
  clNtOpticalList list;
  list.Enumerate();
  clNtOptical* drive = OnlyOptical(list);
  ASSERT_NE(drive, nullptr);
  EXPECT_EQ(drive->modeSenseCdbSize, c.rememberedSize);
  EXPECT_EQ(drive->capabilities, c.page);
  EXPECT_EQ(drive->ReadCapabilities(), !c.page.empty());
  EXPECT_EQ(drive->capabilities, c.page);
  drive->CloseDevice();
  EXPECT_EQ(sim.modeSense10Count, c.tens);
  EXPECT_EQ(sim.modeSense6Count, c.sixes);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ModeSenseTest,
                         ::testing::Values(ModeSenseCase{"TenAnswers", false, false, 8, 10, kCapabilities, 2, 0},
                                           ModeSenseCase{"SixAfterTenRefused", true, false, 8, 6, kCapabilities, 1, 2},
                                           ModeSenseCase{"SixWithoutBlockDescriptor", true, false, 0, 6, kCapabilities,
                                                         1, 2},
                                           ModeSenseCase{"NeitherAnswers", true, true, 8, 0, {}, 2, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriveTest, DiscHasLastLbaPlusOneBlocks) {
  os::sim::SimOptical& sim = os::sim::AddSimOptical(OpticalParams());
  os::sim::InsertSimDisc(sim, 1000, 2048);
  clNtOpticalList list;
  list.Enumerate();
  clNtOptical* drive = OnlyOptical(list);
  ASSERT_NE(drive, nullptr);
  ASSERT_TRUE(drive->IsMediaPresent());
  EXPECT_EQ(drive->GetSectorCount(), 1001u);
  EXPECT_EQ(drive->GetSectorSize(), 2048u);
  std::vector<std::uint8_t> blocks(2 * 2048);
  ASSERT_TRUE(drive->ReadSectors(999, 0, blocks.data(), 2));
  for (std::uint32_t i = 0; i < blocks.size(); i += 251) {
    ASSERT_EQ(blocks[i], os::sim::SimDiscByte(999 + i / 2048, i % 2048)) << i;
  }
  EXPECT_FALSE(drive->ReadSectors(1000, 0, blocks.data(), 2));
  // The same blocks through READ(10).
  std::vector<std::uint8_t> byCommand(2048);
  ASSERT_TRUE(drive->clOptical::ReadSectors(1000, 0, byCommand.data(), 1));
  EXPECT_EQ(byCommand[7], os::sim::SimDiscByte(1000, 7));
  EXPECT_EQ(drive->GetVendor(), std::string("KESTOVAR"));
  EXPECT_STREQ(drive->GetFriendlyName(), "KESTOVAR DVD-RW");
  EXPECT_EQ(drive->busKind, BusKind::Ata);
}

TEST_F(DriveTest, DriveWithoutDiscReadsNothing) {
  os::sim::SimOptical& sim = os::sim::AddSimOptical(OpticalParams());
  clNtOpticalList list;
  list.Enumerate();
  clNtOptical* drive = OnlyOptical(list);
  ASSERT_NE(drive, nullptr);
  EXPECT_FALSE(drive->IsMediaPresent());
  EXPECT_EQ(drive->GetSectorSize(), 0u);
  EXPECT_EQ(drive->GetSectorCount(), 0u);
  std::vector<std::uint8_t> block(2048, 0x11);
  EXPECT_FALSE(drive->ReadSectors(0, 0, block.data(), 1));
  EXPECT_FALSE(drive->clOptical::ReadSectors(0, 0, block.data(), 1));
  EXPECT_EQ(block, std::vector<std::uint8_t>(2048, 0x11));
  EXPECT_TRUE(sim.disk->transfers.empty());
  for (const os::sim::ScsiRequest& r : sim.disk->scsiRequests) EXPECT_NE(r.cdb[0], 0x28);
  EXPECT_EQ(sim.testUnitReadyCount, 1u);
}

TEST_F(DriveTest, ProfilesAreReadOnce) {
  os::sim::SimOptical& sim = os::sim::AddSimOptical(OpticalParams());
  clNtOpticalList list;
  list.Enumerate();
  clNtOptical* drive = OnlyOptical(list);
  ASSERT_NE(drive, nullptr);
  EXPECT_EQ(drive->currentProfile, 0x0010);
  EXPECT_EQ(drive->profileCount, 3u);
  const std::vector<std::uint8_t> expected = {0x00, 0x11, 0, 0, 0x00, 0x10, 1, 0, 0x00, 0x08, 0, 0};
  EXPECT_EQ(drive->profiles, expected);
  drive->ReadProfiles();
  EXPECT_EQ(sim.getConfigurationCount, 1u);
}

TEST_F(DriveTest, MediaEventsReachTheOpticalDriveThroughItsVolume) {
  os::sim::SimOpticalParams op = OpticalParams();
  op.deviceNumber = 1;
  os::sim::SimOptical& sim = os::sim::AddSimOptical(op);
  os::sim::SimVolumeParams vp = Volume('G', 0, 0, 0);
  vp.driveType = os::kDriveCdrom;
  vp.deviceType = os::kFileDeviceCdRom;
  vp.deviceNumber = 1;
  vp.bytesPerSector = 2048;
  vp.mediaPresent = false;
  os::sim::AddSimVolume(vp);
  clDeviceTree tree;
  const auto [opticals, drives] = EnumerateLists<clNtOpticalList, clNtDriveList>(tree);
  clDrive* g = drives->FindByLetter('G');
  ASSERT_NE(g, nullptr);
  clOptical* optical = g->GetOptical();
  ASSERT_EQ(optical, opticals->FirstDevice());
  EXPECT_EQ(g->GetCdromNumber(), 1);
  EXPECT_EQ(g->GetDisk(), nullptr);
  EXPECT_EQ(g->GetHeads(), 0);
  EXPECT_FALSE(optical->IsMediaPresent());

  os::sim::InsertSimDisc(sim, 359999);
  os::sim::SimVolumeAt(0).params.mediaPresent = true;
  EXPECT_EQ(drives->MediaArrived('G'), g);
  EXPECT_TRUE(g->IsMediaPresent());
  ASSERT_TRUE(optical->IsMediaPresent());
  EXPECT_EQ(optical->GetSectorCount(), 360000u);
  EXPECT_EQ(g->GetSectorSize(), 2048u);

  os::sim::EjectSimDisc(sim);
  EXPECT_EQ(drives->MediaRemoved('G'), g);
  EXPECT_FALSE(g->IsMediaPresent());
  EXPECT_FALSE(optical->IsMediaPresent());
  EXPECT_EQ(optical->GetSectorCount(), 0u);
  // A disc that is not ready yet makes no disc.
  EXPECT_EQ(drives->MediaArrived('G'), g);
  EXPECT_FALSE(optical->IsMediaPresent());
}
}  // namespace

namespace {
TEST_F(DriveTest, AUsersDriveIsOpenedDirectlyNeverThroughTheProxy) {
  os::sim::SimOptical& sim = os::sim::AddSimOptical(OpticalParams());
  os::sim::InsertSimDisc(sim, 99);
  BecomeUser();
  clNtOpticalList list;
  list.Enumerate();
  clNtOptical* drive = OnlyOptical(list);
  ASSERT_NE(drive, nullptr);
  // Only an administrator opens the drive: the user's read/write and read-only opens are
  // both refused, and the proxy is not asked.
  EXPECT_EQ(drive->OpenHandle(), os::kInvalidHandle);
  EXPECT_FALSE(static_cast<clNtScsi*>(drive->GetScsi())->wideLayout);
  EXPECT_EQ(drive->GetSectorCount(), 0u);
  std::size_t direct = 0;
  for (const os::sim::OpenRecord& open : os::sim::DeviceOpens()) {
    EXPECT_NE(open.path, "\\\\.\\ZARARORA");
    direct += open.path == "\\\\.\\" + sim.disk->DevicePath();
  }
  EXPECT_GT(direct, 0u);
  EXPECT_EQ(os::sim::OpenDeviceHandles(), 0u);
}
}  // namespace
