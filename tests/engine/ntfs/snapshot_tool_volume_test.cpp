// The copy process's metadata snapshot of volumes made by mkntfs and filled through the
// ntfs-3g driver: reads through it are what The Sleuth Kit reads from the image, nothing
// else can be read while it is in use, and its files live only as long as the copy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "engine/copy/kestovar_process.h"
#include "engine/ntfs/ntfs_geometry.h"
#include "engine/ntfs/ntfs_loaded_file.h"
#include "engine/ntfs/ntfs_result.h"
#include "engine/snapshot/snapshot_folder.h"
#include "engine/copy/unknown_drive_clone.h"
#include "os/file.h"
#include "os/sim/devices/image_disk.h"
#include "os/sim/sim_machine.h"
#include "tests/engine/ntfs/ntfs_tool_volumes.h"
#include "tests/support/partition_dump.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The volumes of make_ntfs_volumes.sh; null with the reason in `why` when they cannot be
// made here or cannot be judged (The Sleuth Kit reads them back).
const fs::path* Volumes(std::string& why) {
#ifndef _WIN32
  if (!kvtest::HaveTools({"icat", "mkfs.fat"})) {
    why = "The Sleuth Kit or mkfs.fat is missing";
    return nullptr;
  }
#endif
  return kvtest::NtfsVolumes(why);
}

// `icat` of one attribute (record-type-id) of the image.
std::vector<std::uint8_t> ToolAttribute(const fs::path& image, const std::string& address) {
  kvtest::TempDir dir;
  const fs::path out = dir / "attribute";
  kvtest::Run("icat -f ntfs '" + image.string() + "' " + address + " >'" + out.string() + "' 2>/dev/null");
  return kvtest::ReadFileBytes(out);
}

fs::path HostFile(const std::string& folder, const char* name) { return os::sim::HostPath(folder + "\\" + name); }

bool SnapshotFilesExist() {
  const std::string folder = SnapshotFolderPath();
  std::error_code ec;
  return fs::exists(HostFile(folder, kSnapshotIndexName), ec) || fs::exists(HostFile(folder, kSnapshotDataName), ec);
}

// A copy process on one image, its source set up as the NTFS strategy sets it up and
// mounted under driveLetter (0: nowhere).
template <class Process>
struct RigOf {
  bool Open(const fs::path& path, bool ntfs = true, std::uint8_t driveLetter = 'D') {
    image = path;
    disk = clImageDisk::Open(path.string(), 512, 1, true);
    if (!disk) return false;
    process.source = std::make_unique<clCloneDiskDriveRead>();
    process.source->Bind(disk.get(), 0, disk->GetSectorCount());
    process.source->driveLetter = driveLetter;
    process.source->waitClean = false;
    process.step = &step;
    if (!process.source->Open()) return false;
    return !ntfs || LoadNtfsGeometry(process.source->bootSector, process.source->geometry) == 0;
  }

  std::vector<std::uint8_t> Live(std::uint64_t sector, std::uint32_t count) {
    std::vector<std::uint8_t> out(std::size_t{count} * 512);
    EXPECT_TRUE(process.source->ReadData(sector, out, count));
    return out;
  }

  fs::path image;
  std::unique_ptr<clImageDisk> disk;
  Process process;
  clDriveCopyStep step;
};
using Rig = RigOf<clKestovarProcess>;

// Tells what the snapshot was while the copy ran.
class WatchedProcess : public clKestovarProcess {
public:
  void PrepareSnapshot() override {
    clKestovarProcess::PrepareSnapshot();
    inUseDuringCopy = snapshotInUse;
    filesDuringCopy = SnapshotFilesExist();
  }
  bool inUseDuringCopy = false;
  bool filesDuringCopy = false;
};

class SnapshotOfToolVolume : public testing::TestWithParam<const char*> {
protected:
  void SetUp() override {
    os::sim::ResetMachine();
    std::string why;
    dir_ = Volumes(why);
    if (dir_ == nullptr) {
      if (why.rfind("FAIL", 0) == 0) FAIL() << why;
      GTEST_SKIP() << why;
    }
    ASSERT_TRUE(rig.Open(*dir_ / (std::string(GetParam()) + ".img")));
  }

  const fs::path* dir_ = nullptr;
  Rig rig;
};

std::u16string AttributeName(const NtfsAttribute& a) {
  const std::span<const std::uint8_t> b = a.bytes();
  std::u16string name;
  for (std::uint32_t k = 0; k < a.nameLength(); ++k) name += static_cast<char16_t>(le16(b, le16(b, 10) + 2 * k));
  return name;
}

TEST_P(SnapshotOfToolVolume, ReadsThroughTheSnapshotAreTheImagesAndNothingElseIsReadable) {
  clKestovarProcess& process = rig.process;
  ASSERT_TRUE(process.PrepareBuffer());
  ASSERT_TRUE(process.snapshotInUse);
  ASSERT_TRUE(SnapshotFilesExist());

  // Every captured piece, through the copy process, is what the volume holds.
  std::uint64_t captured = 0;
  for (const SnapshotIndexRecord& r : process.snapshot.Records()) {
    for (std::uint64_t at = 0; at < r.sectors; at += 256) {
      const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(256, r.sectors - at));
      std::vector<std::uint8_t> read(std::size_t{count} * 512);
      ASSERT_TRUE(process.ReadSourceMeta(r.firstSector + at, read, count)) << r.firstSector + at;
      ASSERT_EQ(read, rig.Live(r.firstSector + at, count)) << r.firstSector + at;
    }
    captured += r.sectors * 512ull;
  }
  EXPECT_EQ(rig.step.readTotal, captured);

  // Through the snapshot alone: the MFT and every attribute list, index allocation and
  // bitmap of every file, each as The Sleuth Kit reads it from the image.
  clCloneDiskDriveRead& source = *process.source;
  clNtfsProcessVolume volume(process, source);
  NtfsData mft;
  ASSERT_EQ(ReadMetaData(volume, source.mftExtents, source.mftExtents.byteLength, source.mftExtents.byteLength, mft),
            NTFS_OK);
  const std::vector<std::uint8_t> toolMft = ToolAttribute(rig.image, "0-128");
  ASSERT_EQ(mft.size, toolMft.size());
  EXPECT_TRUE(std::equal(toolMft.begin(), toolMft.end(), mft.bytes().begin()));
  std::uint32_t seen[3] = {};  // attribute lists, index allocations, bitmaps
  for (std::uint32_t k = 0; k < source.mftRecordCount; ++k) {
    LoadedFile file;
    const std::uint32_t loaded = LoadFile(volume, k, file);
    if (loaded == NTFS_NOT_FOUND) continue;
    ASSERT_EQ(loaded, NTFS_OK) << k;
    for (const LoadedAttribute& la : file.attributes) {
      const NtfsAttribute& a = la.attribute;
      const std::uint32_t type = a.type();
      if ((type != 0x20 && type != 0xA0 && type != 0xB0) || !a.nonResident() || a.lowestVcn() != 0) continue;
      SCOPED_TRACE(std::to_string(k) + "-" + std::to_string(type));
      ExtentList extents;
      ASSERT_EQ(AttributeExtents(file, type, AttributeName(a), source.geometry.clusterBytes, volume.VolumeClusters(),
                                 extents),
                NTFS_OK);
      NtfsData ours;
      ASSERT_EQ(ReadMetaData(volume, extents, extents.byteLength, extents.byteLength, ours), NTFS_OK);
      const std::uint16_t id = le16(a.bytes(), 14);
      const std::vector<std::uint8_t> tool =
          ToolAttribute(rig.image, std::to_string(k) + "-" + std::to_string(type) + "-" + std::to_string(id));
      EXPECT_EQ(std::vector<std::uint8_t>(ours.bytes().begin(), ours.bytes().end()), tool);
      ++seen[type == 0x20 ? 0 : type == 0xA0 ? 1 : 2];
    }
  }
  EXPECT_GE(seen[0], 1u);  // /links/base
  EXPECT_GE(seen[1], 2u);  // the root and /many at least
  EXPECT_GE(seen[2], 1u);  // the MFT's (the folders' are resident on volumes this small)

  // The boot sector and the $LogFile are no metadata the snapshot holds.
  std::vector<std::uint8_t> buffer(512);
  EXPECT_FALSE(process.ReadSourceMeta(0, buffer, 1));
  LoadedFile log;
  ASSERT_EQ(LoadFile(volume, 2, log), NTFS_OK);
  ExtentList logExtents;
  ASSERT_EQ(AttributeExtents(log, 0x80, u"", source.geometry.clusterBytes, volume.VolumeClusters(), logExtents),
            NTFS_OK);
  ASSERT_GT(logExtents.count(), 0u);
  const std::uint64_t logSector = logExtents[0].start * (source.geometry.clusterBytes / 512);
  EXPECT_FALSE(process.ReadSourceMeta(logSector, buffer, 1));
  EXPECT_EQ(rig.Live(logSector, 1).size(), 512u);

  process.ReleaseBuffer();
  EXPECT_FALSE(process.snapshotInUse);
  EXPECT_FALSE(SnapshotFilesExist());
  // Live reads again once the copy is over.
  ASSERT_TRUE(process.ReadSourceMeta(0, buffer, 1));
  EXPECT_EQ(buffer, rig.Live(0, 1));
}

INSTANTIATE_TEST_SUITE_P(Volumes, SnapshotOfToolVolume, testing::Values("ntfs_c512", "ntfs_c4096", "ntfs_c65536"));

class SnapshotLifecycle : public SnapshotOfToolVolume {};

TEST_P(SnapshotLifecycle, ASecondCopyReplacesOldFilesAndEveryCopyDeletesItsOwn) {
  const std::string folder = SnapshotFolderPath();
  os::sim::MakeFolder(folder);
  // Left by an earlier run: an index claiming the boot sector, read-only.
  std::vector<std::uint8_t> stale(snapshot_index::kRecordBytes);
  WriteSnapshotIndexRecord(stale, {0, 0, 1});
  ASSERT_TRUE(kvtest::WriteFileBytes(HostFile(folder, kSnapshotIndexName), stale));
  ASSERT_TRUE(kvtest::WriteFileBytes(HostFile(folder, kSnapshotDataName), std::vector<std::uint8_t>(512, 0xEE)));
  for (const char* name : {kSnapshotIndexName, kSnapshotDataName}) {
    ASSERT_TRUE(os::SetFileAttributesA((folder + "\\" + name).c_str(), os::kFileAttributeReadOnly));
  }

  for (int copy = 0; copy < 2; ++copy) {
    SCOPED_TRACE(copy);
    Rig second;
    Rig& r = copy == 0 ? rig : second;
    if (copy == 1) {
      ASSERT_TRUE(r.Open(rig.image));
    }
    ASSERT_TRUE(r.process.PrepareBuffer());
    ASSERT_TRUE(r.process.snapshotInUse);
    std::vector<std::uint8_t> buffer(512);
    EXPECT_FALSE(r.process.ReadSourceMeta(0, buffer, 1));
    EXPECT_EQ(fs::file_size(HostFile(folder, kSnapshotIndexName)),
              r.process.snapshot.Records().size() * snapshot_index::kRecordBytes);
    r.process.ReleaseBuffer();
    EXPECT_FALSE(SnapshotFilesExist());
  }
}

TEST_P(SnapshotLifecycle, ARawCopyTakesTheSnapshotAndLeavesNoFileAndItsOwnLayoutBehind) {
  kvtest::TempDir dir;
  RigOf<WatchedProcess> r;
  ASSERT_TRUE(r.Open(rig.image));
  std::unique_ptr<clImageDisk> destination =
      clImageDisk::Create((dir / "copy.img").string(), 512, r.disk->GetSectorCount(), 2);
  ASSERT_TRUE(destination);
  WatchedProcess& process = r.process;
  process.destination = std::make_unique<clFixedDiskDriveWrite>();
  process.destination->Bind(destination.get(), 0, destination->GetSectorCount());
  clUnknownDriveClone clone(&process);
  ASSERT_EQ(clone.Prepare(), 0u);
  ASSERT_EQ(clone.Run(), 0u);
  EXPECT_TRUE(process.inUseDuringCopy);
  EXPECT_TRUE(process.filesDuringCopy);
  EXPECT_FALSE(process.snapshotInUse);
  EXPECT_FALSE(SnapshotFilesExist());
  // The capture's NTFS layout did not replace the raw copy's units.
  destination.reset();
  EXPECT_EQ(kvtest::Run("cmp -s '" + rig.image.string() + "' '" + (dir / "copy.img").string() + "'"), 0);
}

// A volume no system has mounted cannot change under the copy: no snapshot, no files, not
// a byte read for one, and metadata comes from the volume, during a whole copy too.
TEST_P(SnapshotLifecycle, AVolumeMountedNowhereGetsNoSnapshot) {
  Rig r;
  ASSERT_TRUE(r.Open(rig.image, true, 0));
  ASSERT_TRUE(r.process.PrepareBuffer());
  EXPECT_FALSE(r.process.snapshotInUse);
  EXPECT_FALSE(SnapshotFilesExist());
  EXPECT_TRUE(r.process.snapshot.indexFile.empty());
  EXPECT_EQ(r.step.readTotal, 0u);
  std::vector<std::uint8_t> buffer(512);
  ASSERT_TRUE(r.process.ReadSourceMeta(0, buffer, 1));
  EXPECT_EQ(buffer, r.Live(0, 1));
  r.process.ReleaseBuffer();

  kvtest::TempDir dir;
  RigOf<WatchedProcess> whole;
  ASSERT_TRUE(whole.Open(rig.image, true, 0));
  std::unique_ptr<clImageDisk> destination =
      clImageDisk::Create((dir / "copy.img").string(), 512, whole.disk->GetSectorCount(), 2);
  ASSERT_TRUE(destination);
  whole.process.destination = std::make_unique<clFixedDiskDriveWrite>();
  whole.process.destination->Bind(destination.get(), 0, destination->GetSectorCount());
  clUnknownDriveClone clone(&whole.process);
  ASSERT_EQ(clone.Prepare(), 0u);
  ASSERT_EQ(clone.Run(), 0u);
  EXPECT_FALSE(whole.process.inUseDuringCopy);
  EXPECT_FALSE(whole.process.filesDuringCopy);
  EXPECT_EQ(whole.step.readTotal, whole.disk->GetSectorCount() * 512);
  destination.reset();
  EXPECT_EQ(kvtest::Run("cmp -s '" + rig.image.string() + "' '" + (dir / "copy.img").string() + "'"), 0);
}

// Links stand in for the folder or one of its levels: the snapshot is refused and the copy
// reads the volume.
TEST_P(SnapshotLifecycle, AFolderThatIsALinkOrReparsePointIsRefused) {
  const std::string folder = SnapshotFolderPath();
  const std::string maker = folder.substr(0, folder.rfind('\\'));
  enum class Kind { kMakerLink, kFolderLink, kMarked };
  for (Kind kind : {Kind::kMakerLink, Kind::kFolderLink, Kind::kMarked}) {
    SCOPED_TRACE(static_cast<int>(kind));
    os::sim::ResetMachine();
    kvtest::TempDir elsewhere;
    if (kind == Kind::kMakerLink) {
      fs::create_symlink(elsewhere.path(), os::sim::HostPath(maker));
    } else if (kind == Kind::kFolderLink) {
      os::sim::MakeFolder(maker);
      fs::create_directory_symlink(elsewhere.path(), os::sim::HostPath(folder));
    } else {
      os::sim::MakeFolder(folder);
      os::sim::TheMachine().reparsePoints.insert(folder);
    }
    Rig r;
    ASSERT_TRUE(r.Open(rig.image));
    ASSERT_TRUE(r.process.PrepareBuffer());
    EXPECT_FALSE(r.process.snapshotInUse);
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
    EXPECT_FALSE(SnapshotFilesExist());
    std::vector<std::uint8_t> buffer(512);
    ASSERT_TRUE(r.process.ReadSourceMeta(0, buffer, 1));
    EXPECT_EQ(buffer, r.Live(0, 1));
    r.process.ReleaseBuffer();
  }
}

TEST_P(SnapshotLifecycle, AFatSourceGetsNoSnapshotAndNoFiles) {
  kvtest::TempDir dir;
  const fs::path fat = dir / "fat.img";
  ASSERT_EQ(kvtest::Run("truncate -s 16M '" + fat.string() + "' && mkfs.fat -F 16 '" + fat.string() + "' >/dev/null"),
            0);
  Rig r;
  ASSERT_TRUE(r.Open(fat, false));
  ASSERT_TRUE(r.process.PrepareBuffer());
  EXPECT_FALSE(r.process.snapshotInUse);
  EXPECT_FALSE(SnapshotFilesExist());
  EXPECT_TRUE(r.process.snapshot.indexFile.empty());
  EXPECT_EQ(r.step.readTotal, 0u);
  std::vector<std::uint8_t> buffer(512);
  ASSERT_TRUE(r.process.ReadSourceMeta(0, buffer, 1));
  EXPECT_EQ(buffer, r.Live(0, 1));
  r.process.ReleaseBuffer();
}

INSTANTIATE_TEST_SUITE_P(Volume, SnapshotLifecycle, testing::Values("ntfs_c4096"));

}  // namespace
