#include "engine/copy/write_gather.h"

#include <cstring>

#include "engine/copy/custom_file_system_drive_process.h"

bool clWriteGather::Write(clSectorDisk& disk, std::uint64_t lba, std::span<const std::uint8_t> data,
                          std::uint32_t count, std::uint32_t bytesPerSector) {
  const std::uint64_t bytes = std::uint64_t{count} * bytesPerSector;
  if (bytesPerSector == 0 || bytes > data.size()) return false;
  if (count == 0) return true;
  const bool continues = sectors_ != 0 && disk_ == &disk && bytesPerSector_ == bytesPerSector &&
                         lba == lba_ + sectors_ &&
                         bytes <= kCopyChunkBytes - std::uint64_t{sectors_} * bytesPerSector;
  if (continues) {
    std::memcpy(block_.get() + std::size_t{sectors_} * bytesPerSector, data.data(), static_cast<std::size_t>(bytes));
    sectors_ += count;
    return true;
  }
  if (!Flush()) return false;
  if (bytes >= kCopyChunkBytes) return disk.Write(lba, data.data(), count);
  if (!block_) block_ = AllocBlock<std::uint8_t>(kCopyChunkBytes);
  if (!block_) return disk.Write(lba, data.data(), count);
  std::memcpy(block_.get(), data.data(), static_cast<std::size_t>(bytes));
  disk_ = &disk;
  lba_ = lba;
  sectors_ = count;
  bytesPerSector_ = bytesPerSector;
  return true;
}

bool clWriteGather::Flush() {
  if (sectors_ == 0) return true;
  const std::uint32_t count = sectors_;
  sectors_ = 0;
  return disk_->Write(lba_, block_.get(), count);
}

void clWriteGather::Release() {
  sectors_ = 0;
  block_.reset();
}
