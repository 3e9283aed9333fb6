// The metadata snapshot over arbitrary bytes. First byte even: the rest is an index file
// beside a data file of 8 sectors; it opens only when every piece lies in the data file,
// and reads give the data file's bytes. Odd: the rest is an NTFS partition whose MFT
// starts at cluster 0; a capture that succeeds reads back exactly the partition's bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "base/byte_order.h"
#include "engine/snapshot/snapshot_files.h"
#include "engine/snapshot/system_snapshot.h"
#include "fuzz/engine/ntfs_fuzz_volume.h"
#include "os/sim/sim_machine.h"

namespace {

using ntfsfuzz::Require;

constexpr char kFolder[] = "C:\\Fuzz";
constexpr std::uint32_t kDataSectors = 8;

void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  Require(snapshot_files::Remove(path));
  const os::Handle h = snapshot_files::CreateNew(path);
  Require(h != os::kInvalidHandle);
  if (!bytes.empty()) {
    Require(snapshot_files::Append(h, bytes.data(), static_cast<std::uint32_t>(bytes.size())) == bytes.size());
  }
  snapshot_files::Close(h);
}

std::uint8_t DataByte(std::uint64_t offset) { return static_cast<std::uint8_t>(offset * 7 + offset / 512); }

void IndexFile(clSystemSnapshot& snapshot, std::span<const std::uint8_t> index) {
  std::vector<std::uint8_t> data(kDataSectors * 512);
  for (std::size_t k = 0; k < data.size(); ++k) data[k] = DataByte(k);
  WriteFile(snapshot.dataFile, data);
  WriteFile(snapshot.indexFile, index);
  const bool opened = snapshot.OpenSnapshot(512);
  const bool fits = !index.empty() && index.size() % snapshot_index::kRecordBytes == 0;
  if (!fits) Require(!opened);
  if (!opened) return;
  const auto records = snapshot.Records();
  Require(records.size() == index.size() / snapshot_index::kRecordBytes);
  std::vector<std::uint8_t> buffer(kDataSectors * 512);
  for (const SnapshotIndexRecord& r : records) {
    Require(r.sectors != 0 && r.sectors <= kDataSectors && r.dataOffset + r.sectors * 512ull <= data.size());
    // The first record answers for its own first sector.
    if (&r == &records[0]) {
      Require(snapshot.ReadFromSnapshot(r.firstSector, buffer, r.sectors, 512));
      for (std::uint32_t k = 0; k < r.sectors * 512; ++k) Require(buffer[k] == DataByte(r.dataOffset + k));
    } else {
      snapshot.ReadFromSnapshot(r.firstSector, buffer, r.sectors, 512);
    }
    snapshot.ReadFromSnapshot(r.firstSector + r.sectors, buffer, 1, 512);
  }
}

void Capture(clSystemSnapshot& snapshot, const std::uint8_t* data, std::size_t size) {
  ntfsfuzz::FuzzVolume volume(data, size, true);
  volume.bootSector.assign(512, 0);
  std::memcpy(volume.bootSector.data() + 3, "NTFS    ", 8);
  put16(volume.bootSector, 11, 512);
  volume.bootSector[13] = 1;
  volume.bootSector[64] = 0xF6;  // 1024-byte records
  volume.bootSector[68] = 0xF4;  // 4096-byte index records
  put64(volume.bootSector, 40, volume.geometry.totalSectors - 1);
  volume.bootSector[510] = 0x55;
  volume.bootSector[511] = 0xAA;
  if (!snapshot.CaptureMetadata(volume, nullptr)) {
    Require(!snapshot.OpenSnapshot(512));
    return;
  }
  Require(snapshot.OpenSnapshot(512));
  std::vector<std::uint8_t> ours, live;
  for (const SnapshotIndexRecord& r : snapshot.Records()) {
    ours.assign(r.sectors * 512ull, 0);
    live.assign(r.sectors * 512ull, 1);
    Require(snapshot.ReadFromSnapshot(r.firstSector, ours, r.sectors, 512));
    Require(volume.ReadData(r.firstSector, live, r.sectors));
    Require(ours == live);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 0x10000) return 0;
  static const bool ready = [] {
    os::sim::MakeFolder(kFolder);
    return true;
  }();
  (void)ready;
  clSystemSnapshot snapshot;
  snapshot.SetFiles(kFolder);
  if ((data[0] & 1) == 0) {
    IndexFile(snapshot, {data + 1, size - 1});
  } else {
    Capture(snapshot, data + 1, size - 1);
  }
  return 0;
}
