// What a USB device, the dock's bridge chip and the disks in its bays answer, as
// arbitrary bytes: string descriptors, connection information, INQUIRY and vendor
// command answers, and the partition tables that decide whether the bay test may borrow
// sector 62. None may read outside what arrived or trip the sanitizers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "devices/dock/kestovar_chip.h"
#include "devices/dock/bay_identification.h"
#include "devices/usb/usb_device.h"
#include "tests/support/memory_disk.h"

namespace {
// Each command takes the next piece of the input as its answer: a length byte, then that many bytes.
class FuzzScsi : public clScsi {
public:
  explicit FuzzScsi(std::span<const std::uint8_t> input) : input_(input) {}
  bool ExecuteIn(const std::uint8_t*, std::uint32_t, void* buffer, std::uint32_t& length) override {
    const auto piece = Next();
    if (piece.empty()) return false;
    length = std::min<std::uint32_t>(length, static_cast<std::uint32_t>(piece.size()));
    std::memcpy(buffer, piece.data(), length);
    return true;
  }
  const std::uint8_t* ExecuteInShared(const std::uint8_t*, std::uint32_t, std::uint16_t& length) override {
    const auto piece = Next();
    if (piece.empty()) return nullptr;
    shared_.assign(piece.begin(), piece.end());
    length = std::min<std::uint16_t>(length, static_cast<std::uint16_t>(shared_.size()));
    return shared_.data();
  }
  bool ExecuteOut(const std::uint8_t*, std::uint32_t, const void*, std::uint32_t& length) override {
    length = 0;
    return !Next().empty();
  }

private:
  std::span<const std::uint8_t> Next() {
    if (input_.empty()) return {};
    const std::size_t n = std::min<std::size_t>(input_[0], input_.size() - 1);
    const auto piece = input_.subspan(1, n);
    input_ = input_.subspan(1 + n);
    return piece;
  }
  std::span<const std::uint8_t> input_;
  std::vector<std::uint8_t> shared_;
};

// A read-only disk over the input; writes are refused.
kvtest::MemoryDisk InputDisk(std::span<const std::uint8_t> data) {
  kvtest::MemoryDisk disk(4096, 512, 0);
  disk.backing = data;
  disk.geometryOk = false;
  disk.writeEnd = 0;
  disk.layoutResult = false;
  disk.keepCalls = false;
  return disk;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  const std::span<const std::uint8_t> all(bytes);

  std::string text;
  if (ParseStringDescriptor(all, text) && (text.size() * 2 + 2 > size)) __builtin_trap();
  (void)UsbVersionCodeOf(all);

  FuzzScsi scsi(all);
  (void)IdentifyChip(scsi);
  FuzzScsi again(all);
  (void)QueryPort(again);
  (void)QueryCapability(again);

  kvtest::MemoryDisk disk = InputDisk(all);
  (void)SectorOutsidePartitions(disk, kCopyTestLba);
  return 0;
}
