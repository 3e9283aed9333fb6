#pragma once
// The new MFT's clusters on the destination, as the MFT store pages through them: nothing
// is written or read outside them.
#include <cstdint>
#include <span>

#include "engine/copy/custom_file_system_drive_process.h"
#include "engine/ntfs/rebuild/ntfs_mft_store.h"

class clNtfsMftChannel : public clMftPageChannel {
public:
  void Bind(clCustomFileSystemDriveProcess* process, std::uint64_t firstCluster, std::uint64_t clusters,
            std::uint32_t clusterBytes, clStep* step) {
    process_ = process;
    firstCluster_ = firstCluster;
    bytes_ = clusterBytes == 0 || clusters > ~std::uint64_t{0} / clusterBytes ? 0 : clusters * clusterBytes;
    step_ = step;
  }

  bool WriteMftBytes(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    return Inside(offset, bytes.size()) && process_->WriteDestinationAt(firstCluster_, offset, bytes, step_);
  }
  bool ReadMftBytes(std::uint64_t offset, std::span<std::uint8_t> bytes) override {
    return Inside(offset, bytes.size()) && process_->ReadDestinationAt(firstCluster_, offset, bytes);
  }

private:
  bool Inside(std::uint64_t offset, std::uint64_t size) const {
    return process_ != nullptr && offset <= bytes_ && size <= bytes_ - offset;
  }

  clCustomFileSystemDriveProcess* process_ = nullptr;  // not owned
  std::uint64_t firstCluster_ = 0;
  std::uint64_t bytes_ = 0;
  clStep* step_ = nullptr;  // not owned
};
