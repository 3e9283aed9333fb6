// The first-boot loader run by a PC emulator's BIOS: a clone made by the boot-area copy
// starts, the loader puts the source's boot code back into sector 0 and restarts, and the
// source's code then runs from the clone and reads its boot track. A second start runs
// that code at once: the loader is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "engine/boot/boot_area.h"
#include "engine/boot/first_boot_loader.h"
#include "engine/boot/first_boot_loader_layout.h"
#include "tests/engine/boot/boot_area_fixture.h"

namespace {
#ifndef _WIN32
using kvtest::ReadSector;
using kvtest::Same;
using kvtest::Sector;

constexpr std::uint64_t kSectors = 8192;
constexpr std::uint32_t kFirstPartition = 2048;
constexpr char kTrackText[] = "boot track sector 1 arrived\r\n";
constexpr char kMarker[] = "real boot code runs";
// Same length as kMarker: put into the saved record before the second start, it shows on
// the serial port only if the loader restored that record again.
constexpr char kStaleMarker[] = "LOADER RAN TWICE!!!";
static_assert(sizeof kMarker == sizeof kStaleMarker);

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

std::string Quote(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FirstBootLoaderInEmulator, RestoresRealBootCodeOnceAndRestartsIntoIt) {
  if (!kvtest::HaveTools({"qemu-system-i386", "nasm", "timeout"})) GTEST_SKIP() << "qemu-system-i386, nasm or timeout missing";
  kvtest::TempDir dir;
  kvtest::LoaderResources resources;
  const std::string script = Quote(kvtest::SourceDir() / "tests/fixtures/boot_loader_qemu.sh");
  ASSERT_EQ(kvtest::Run("bash " + script + " mbr " + Quote(dir / "real.bin")), 0);
  const std::string realCode = ReadText(dir / "real.bin");
  ASSERT_EQ(realCode.size(), mbr::kBootCodeBytes);

  const clMbrEntry partition{mbr::kActive, 0x0C, kFirstPartition, 4096};
  {
    auto source = clImageDisk::Create((dir / "source.img").string(), 512, kSectors, 0);
    ASSERT_TRUE(source);
    kvtest::WriteSector(*source, 0,
                        kvtest::MbrSector(512, kvtest::kSourceSignature, {partition}, Sector(realCode.begin(), realCode.end())));
    Sector track(512, 0);
    std::copy(std::begin(kTrackText), std::end(kTrackText), track.begin());
    kvtest::WriteSector(*source, 1, track);
    kvtest::FillSectors(*source, kvtest::kSourceDisk, kFirstPartition, 4);
  }
  auto source = clImageDisk::Open((dir / "source.img").string(), 512, 0, true);
  auto clone = clImageDisk::Create((dir / "clone.img").string(), 512, kSectors, 1);
  ASSERT_TRUE(source && clone);
  // The run's order: table cleared, partition copied, boot area, then the planned table.
  ASSERT_TRUE(clone->ClearDriveLayout(kvtest::kDestinationSignature));
  kvtest::FillSectors(*clone, kvtest::kSourceDisk, kFirstPartition, 4);
  ASSERT_EQ(CopyBootArea(*source, *clone, 512), 0u);
  std::uint8_t planned[kMbrEntryBytes] = {};
  PutMbrEntry(planned, 0, partition);
  ASSERT_TRUE(clone->WriteDriveLayout(kvtest::kDestinationSignature, planned, 1, 512));
  const Sector before = ReadSector(*clone, 0);
  const Sector saved = ReadSector(*clone, 62);
  ASSERT_TRUE(HasFirstBootLoader(before));
  ASSERT_EQ(before[boot_loader::kSavedMbrLba], 62);
  clone.reset();

  const auto log = dir / "serial.log";
  ASSERT_EQ(kvtest::Run("bash " + script + " boot " + Quote(dir / "clone.img") + " " + Quote(log)), 0);
  const std::string serial = ReadText(log);
  EXPECT_NE(serial.find(kTrackText), std::string::npos) << serial;
  // Once only: the real code runs from the restart on, the loader never again.
  EXPECT_EQ(Count(serial, kMarker), 1u) << serial;

  clone = clImageDisk::Open((dir / "clone.img").string(), 512, 1);
  ASSERT_TRUE(clone);
  const Sector after = ReadSector(*clone, 0);
  EXPECT_FALSE(HasFirstBootLoader(after));
  // The real code back in place; the clone's signature, table and boot signature kept.
  EXPECT_TRUE(Same(kvtest::Bytes(after, 0, mbr::kBootCodeBytes), kvtest::Bytes(Sector(realCode.begin(), realCode.end()), 0, mbr::kBootCodeBytes)));
  EXPECT_TRUE(Same(kvtest::Bytes(after, 0, mbr::kFirstEntry), kvtest::Bytes(saved, 0, mbr::kFirstEntry)));
  EXPECT_EQ(le32(after, mbr::kDiskSignature), kvtest::kDestinationSignature);
  EXPECT_TRUE(Same(kvtest::Table(after), kvtest::Table(before)));
  EXPECT_EQ(le16(after, mbr::kSignature0), 0xAA55);
  // Only sector 0 changed.
  EXPECT_TRUE(Same(ReadSector(*clone, 62), saved));
  for (std::uint64_t lba = kFirstPartition; lba < kFirstPartition + 4; ++lba)
    EXPECT_TRUE(kvtest::HoldsFill(*clone, kvtest::kSourceDisk, lba)) << "LBA " << lba;

  // The second start. Were the loader to run again, it would put this altered record
  // into sector 0 and the altered text would appear.
  Sector stale = saved;
  const auto marker = std::search(stale.begin(), stale.end(), std::begin(kMarker), std::end(kMarker) - 1);
  ASSERT_NE(marker, stale.end());
  std::copy(std::begin(kStaleMarker), std::end(kStaleMarker) - 1, marker);
  kvtest::WriteSector(*clone, 62, stale);
  clone.reset();

  const auto secondLog = dir / "serial2.log";
  ASSERT_EQ(kvtest::Run("bash " + script + " boot " + Quote(dir / "clone.img") + " " + Quote(secondLog)), 0);
  const std::string secondSerial = ReadText(secondLog);
  EXPECT_EQ(Count(secondSerial, kMarker), 1u) << secondSerial;
  EXPECT_EQ(Count(secondSerial, kStaleMarker), 0u) << secondSerial;
  EXPECT_NE(secondSerial.find(kTrackText), std::string::npos) << secondSerial;

  clone = clImageDisk::Open((dir / "clone.img").string(), 512, 1, true);
  ASSERT_TRUE(clone);
  EXPECT_TRUE(Same(ReadSector(*clone, 0), after));
  EXPECT_TRUE(Same(ReadSector(*clone, 62), stale));
}
#else
TEST(FirstBootLoaderInEmulator, RestoresRealBootCodeOnceAndRestartsIntoIt) {
  GTEST_SKIP() << "the emulator runs on the Linux host only";
}
#endif

}  // namespace
