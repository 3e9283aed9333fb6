#include "disk/boot_area_memo_disk.h"

#include <cstring>
#include <new>
#include <span>

#include "disk/mbr_layout.h"
#include "disk/partition_table.h"

bool clBootAreaMemoDisk::ReadSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, void* buffer,
                                     std::uint32_t count) {
  const std::uint64_t lba = (std::uint64_t{lbaHigh} << 32) | lbaLow;
  const bool inside = count != 0 && lba < kBootAreaMemoSectors && count <= kBootAreaMemoSectors - lba;
  if (inside && state_ == State::kUntried) {
    state_ = State::kPassThrough;
    const std::uint32_t bytes = inner_.GetSectorSize();
    if (bytes >= kMinLayoutSectorSize && bytes <= kMaxLayoutSectorSize &&
        inner_.GetSectorCount() >= kBootAreaMemoSectors) {
      try {
        area_.assign(std::size_t{kBootAreaMemoSectors} * bytes, 0);
        if (inner_.ReadSectors(0, 0, area_.data(), kBootAreaMemoSectors)) {
          sectorBytes_ = bytes;
          state_ = State::kHeld;
          const std::span<const std::uint8_t> table(area_.data(), bytes);
          if (IsValidMbr(table) && !IsProtectiveMbr(table)) {
            for (std::size_t i = 0; i < mbr::kEntryCount; ++i) {
              const clMbrEntry e = MbrEntryAt(table.subspan(mbr::kFirstEntry, mbr::kTableBytes), i);
              if (e.type != 0 && e.sectorCount != 0 && !IsExtendedType(e.type) && e.startLba >= kBootAreaMemoSectors) {
                volumes_.push_back({e.startLba, {}});
              }
            }
          }
        }
      } catch (const std::bad_alloc&) {
      }
      if (state_ != State::kHeld) Drop();
    }
  }
  if (std::vector<std::uint8_t>* kept = count == 1 ? VolumeStart(lba) : nullptr; kept != nullptr) {
    if (kept->empty()) {
      if (!inner_.ReadSectors(lbaLow, lbaHigh, buffer, 1)) return false;
      try {
        kept->assign(static_cast<const std::uint8_t*>(buffer), static_cast<const std::uint8_t*>(buffer) + sectorBytes_);
      } catch (const std::bad_alloc&) {
      }
      return true;
    }
    std::memcpy(buffer, kept->data(), sectorBytes_);
    return true;
  }
  if (!inside || state_ != State::kHeld) return inner_.ReadSectors(lbaLow, lbaHigh, buffer, count);
  std::memcpy(buffer, area_.data() + lba * sectorBytes_, std::size_t{count} * sectorBytes_);
  return true;
}

std::vector<std::uint8_t>* clBootAreaMemoDisk::VolumeStart(std::uint64_t lba) {
  if (state_ != State::kHeld) return nullptr;
  for (VolumeSector& v : volumes_) {
    if (v.lba == lba) return &v.bytes;
  }
  return nullptr;
}

void clBootAreaMemoDisk::Drop() {
  area_.clear();
  area_.shrink_to_fit();
  volumes_.clear();
  sectorBytes_ = 0;
  if (state_ == State::kHeld) state_ = State::kUntried;
}

void clBootAreaMemoDisk::Forget() {
  Drop();
  state_ = State::kUntried;
}

bool clBootAreaMemoDisk::WriteSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, const void* buffer,
                                      std::uint32_t count) {
  Forget();
  return inner_.WriteSectors(lbaLow, lbaHigh, buffer, count);
}

bool clBootAreaMemoDisk::FillSectors(std::uint64_t lba, std::uint32_t count, std::uint8_t value) {
  Forget();
  return inner_.FillSectors(lba, count, value);
}

bool clBootAreaMemoDisk::ClearDriveLayout(std::uint32_t signature) {
  Forget();
  return inner_.ClearDriveLayout(signature);
}

bool clBootAreaMemoDisk::WriteDriveLayout(std::uint32_t signature, const std::uint8_t* entries,
                                          std::uint32_t entryCount, std::uint32_t bytesPerSector) {
  Forget();
  return inner_.WriteDriveLayout(signature, entries, entryCount, bytesPerSector);
}
