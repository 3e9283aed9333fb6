#include "devices/scsi/scsi.h"

#include "devices/scsi/scsi_cdb.h"

namespace {
constexpr std::uint16_t kModeSense6Allocation = 255;
constexpr std::uint16_t kModeSense10Allocation = 1023;
constexpr std::uint16_t kConfigurationAllocation = 1024;
constexpr std::uint8_t kOneFeature = 2;  // RT field: the starting feature only
constexpr std::uint8_t kPageCodeMask = 0x3F;
}  // namespace

bool clScsi::ReadCapacity10(std::uint32_t& lastLba, std::uint32_t& blockLength) {
  std::uint8_t c[cdb::kLength10] = {cdb::kReadCapacity10, static_cast<std::uint8_t>(lun << cdb::kLunShift)};
  std::uint16_t length = cdb::kCapacityBytes;
  const std::uint8_t* data = ExecuteInShared(c, sizeof c, length);
  // A short answer would leave the size to whatever the buffer held before.
  if (!data || length < cdb::kCapacityBytes) return false;
  const std::span<const std::uint8_t> answer(data, cdb::kCapacityBytes);
  lastLba = be32(answer, cdb::kCapacityLastLba);
  blockLength = be32(answer, cdb::kCapacityBlockLength);
  return true;
}

const std::uint8_t* clScsi::Inquiry(std::uint16_t allocationLength, std::uint16_t& length) {
  std::uint8_t c[cdb::kLength6] = {cdb::kInquiry};
  putBe16(c, 3, allocationLength);
  length = allocationLength;
  return ExecuteInShared(c, sizeof c, length);
}

bool clScsi::TestUnitReady() {
  std::uint8_t c[cdb::kLength6] = {cdb::kTestUnitReady};
  std::uint32_t length = 0;
  return ExecuteOut(c, sizeof c, nullptr, length);
}

const std::uint8_t* clScsi::ModeSense6(std::uint8_t pageCode, std::uint16_t& length) {
  std::uint8_t c[cdb::kLength6] = {cdb::kModeSense6, static_cast<std::uint8_t>(lun << cdb::kLunShift), pageCode, 0,
                                   static_cast<std::uint8_t>(kModeSense6Allocation)};
  length = kModeSense6Allocation;
  return ExecuteInShared(c, sizeof c, length);
}

const std::uint8_t* clScsi::ModeSense10(std::uint8_t pageCode, std::uint16_t& length) {
  std::uint8_t c[cdb::kLength10] = {cdb::kModeSense10, static_cast<std::uint8_t>(lun << cdb::kLunShift), pageCode};
  putBe16(c, 7, kModeSense10Allocation);
  length = kModeSense10Allocation;
  return ExecuteInShared(c, sizeof c, length);
}

bool clScsi::Read10(std::uint32_t lba, std::uint16_t blocks, std::uint32_t blockSize, void* buffer) {
  const std::uint64_t bytes = std::uint64_t{blocks} * blockSize;
  if (bytes > 0xFFFFFFFFu || (bytes && !buffer)) return false;
  std::uint8_t c[cdb::kLength10] = {cdb::kRead10, static_cast<std::uint8_t>(lun << cdb::kLunShift)};
  putBe32(c, 2, lba);
  putBe16(c, 7, blocks);
  std::uint32_t length = static_cast<std::uint32_t>(bytes);
  return ExecuteIn(c, sizeof c, buffer, length) && length == bytes;
}

const std::uint8_t* clScsi::GetConfiguration(std::uint16_t startingFeature, std::uint16_t& length) {
  std::uint8_t c[cdb::kLength10] = {cdb::kGetConfiguration, kOneFeature};
  putBe16(c, 2, startingFeature);
  putBe16(c, 7, kConfigurationAllocation);
  length = kConfigurationAllocation;
  const std::uint8_t* data = ExecuteInShared(c, sizeof c, length);
  if (!data || length < 4) return data;
  const std::uint64_t whole = std::uint64_t{be32(std::span<const std::uint8_t>(data, 4), 0)} + 4;
  if (whole <= length) return data;
  // The allocation field has 16 bits: a longer answer is taken as far as it can be asked.
  const auto asked = static_cast<std::uint16_t>(whole > 0xFFFF ? 0xFFFF : whole);
  putBe16(c, 7, asked);
  length = asked;
  return ExecuteInShared(c, sizeof c, length);
}

int FindModePage(std::span<const std::uint8_t> area, std::uint8_t pageCode) {
  std::size_t at = 0;
  // Each step moves at least two bytes, so the walk ends inside the area.
  while (at + 2 <= area.size()) {
    if ((area[at] & kPageCodeMask) == (pageCode & kPageCodeMask)) return static_cast<int>(at);
    at += std::size_t{area[at + 1]} + 2;
  }
  return -1;
}
