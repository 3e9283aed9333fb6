/*
 * Works out which sectors a drive layout request changes, so that the record covers them although
 * no sector data passes through here. Both requests go the same way: build the expected sectors,
 * tell the record they are about to change, pass the request on, and record the new contents if it
 * succeeded.
 */
#include "tools/clone/verifying_disk.h"

#include <new>

#include "disk/mbr_layout.h"

std::vector<clRecordImage> clVerifyingDisk::LayoutRecords(std::uint32_t signature, const std::uint8_t* entries,
                                                          std::size_t entryBytes) {
  std::vector<clRecordImage> records;
  try {
    std::vector<std::uint8_t> sector0(inner_.GetSectorSize());
    if (sector0.empty() || entries == nullptr || !inner_.Read(0, sector0.data(), 1) ||
        !BuildDriveLayoutRecords(signature, std::span<const std::uint8_t>(entries, entryBytes), inner_.GetSectorSize(),
                                 inner_.GetSectorCount(), sector0, records))
      records.clear();
  } catch (const std::bad_alloc&) {
    // An empty list does not stop the request: it is still passed on, but its sectors are not
    // recorded for checking.
    records.clear();
  }
  return records;
}

bool clVerifyingDisk::ClearDriveLayout(std::uint32_t signature) {
  const std::uint8_t empty[mbr::kTableBytes] = {};
  // Built before the request goes out, because the records start from sector 0 as it stands now.
  const std::vector<clRecordImage> records = LayoutRecords(signature, empty, sizeof empty);
  // Sector 0 changes whatever else is known of the request.
  record_.Overwriting(0, 1, inner_);
  for (const clRecordImage& r : records) record_.Overwriting(r.lba, 1, inner_);
  if (!inner_.ClearDriveLayout(signature)) return false;
  for (const clRecordImage& r : records) record_.AddWrite(r.lba, r.bytes.data(), 1);
  return true;
}

bool clVerifyingDisk::WriteDriveLayout(std::uint32_t signature, const std::uint8_t* entries, std::uint32_t entryCount,
                                       std::uint32_t bytesPerSector) {
  const std::vector<clRecordImage> records =
      LayoutRecords(signature, entries, std::size_t{entryCount} * kMbrEntryBytes);
  record_.Overwriting(0, 1, inner_);
  // Has to come before the write: Overwriting may read back neighbouring sectors to keep their
  // part of a range.
  for (const clRecordImage& r : records) record_.Overwriting(r.lba, 1, inner_);
  if (!inner_.WriteDriveLayout(signature, entries, entryCount, bytesPerSector)) return false;
  for (const clRecordImage& r : records) record_.AddWrite(r.lba, r.bytes.data(), 1);
  return true;
}
