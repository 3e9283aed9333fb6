/*
 * Answers the bridge chip's SCSI commands in front of the disks in its bays. AddBridgeBay installs
 * a handler on a disk that passes its requests to Handle; false means the bridge did not take the
 * request, while a refused command counts as taken and carries a check condition. A direct copy
 * needs three requests: two store source and destination in the shared SimBridge, in either order,
 * and the third starts Copy.
 */
#include "os/sim/devices/sim_bridge.h"

#include <algorithm>
#include <cstring>

namespace os::sim {
namespace {
constexpr std::uint8_t kCheckCondition = 0x02;
constexpr std::size_t kChipInfoCapability = 16;
constexpr std::uint32_t kCopyChunk = 256;  // sectors per image transfer

// Bytes 4-7 hold the low 32 bits, lowest byte first, and bytes 8 and 9 the next 16. Bytes 00 08 00
// 00 at 4 give 2048; a 1 in byte 8 adds 2^32. The command must have at least 10 bytes.
std::uint64_t Field48(const std::vector<std::uint8_t>& cdb) {
  std::uint64_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint64_t{cdb[4 + i]} << (8 * i);
  v |= std::uint64_t{cdb[8]} << 32 | std::uint64_t{cdb[9]} << 40;
  return v;
}

void PutText(std::vector<std::uint8_t>& b, std::size_t at, std::size_t width, const std::string& text) {
  for (std::size_t i = 0; i < width; ++i) b[at + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ';
}

// Moves count sectors in chunks, 600 going as 256, 256 and 88. If a transfer fails midway, the
// chunks before it stay written and counted in bytesCopied, but copies gets no entry.
bool Copy(SimBridge& bridge, std::uint64_t count) {
  if (!bridge.source || !bridge.destination) return false;
  const auto [fromPort, fromLba] = *bridge.source;
  const auto [toPort, toLba] = *bridge.destination;
  if (fromPort > 1 || toPort > 1 || !bridge.bays[fromPort] || !bridge.bays[toPort]) return false;
  clImageDisk& from = *bridge.bays[fromPort]->image;
  clImageDisk& to = *bridge.bays[toPort]->image;
  const std::uint32_t s = from.GetSectorSize();
  if (s != to.GetSectorSize()) return false;
  std::vector<std::uint8_t> buffer(std::size_t{kCopyChunk} * s);
  for (std::uint64_t done = 0; done < count;) {
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(kCopyChunk, count - done));
    if (!from.Read(fromLba + done, buffer.data(), n) || !to.Write(toLba + done, buffer.data(), n)) return false;
    bridge.bytesCopied += std::uint64_t{n} * s;
    done += n;
  }
  bridge.copies.push_back({fromPort, toPort, fromLba, toLba, count});
  return true;
}

bool Handle(SimBridge& bridge, SimDisk& disk, std::uint8_t port, ScsiRequest& r) {
  const auto& c = r.cdb;
  if (c.empty()) return false;
  const SimBridgeParams& params = bridge.params;
  auto fail = [&r] {
    r.status = kCheckCondition;
    r.answer.clear();
    return true;
  };
  if (c[0] == 0x12) {
    std::vector<std::uint8_t> data(params.inquiryTag.empty() ? 36 : 40, 0);
    data[2] = 5;
    data[3] = 2;
    // The additional length counts what follows byte 4: 31 for a 36-byte answer, 35 for one with
    // the tag.
    data[4] = static_cast<std::uint8_t>(data.size() - 5);
    PutText(data, 8, 8, params.inquiryVendor.empty() ? disk.params.vendor : params.inquiryVendor);
    PutText(data, 16, 16, disk.params.product);
    PutText(data, 32, 4, disk.params.revision);
    if (!params.inquiryTag.empty()) PutText(data, 36, 4, params.inquiryTag);
    r.answer = std::move(data);
    return true;
  }
  if (c.size() < 12) return false;
  if (c[0] == 0xE0 && c[1] == 0xF4 && c[2] == 0xE7) {
    if (params.chipInfo.empty()) return fail();
    r.answer = params.chipInfo;
    // Only a request for 16 bytes or more shows the copy capability; a shorter one gets chipInfo
    // as it is.
    if (r.length >= kChipInfoCapability) {
      r.answer.resize(kChipInfoCapability, 0);
      r.answer[15] = params.copyCapable ? 'X' : 0;
    }
    return true;
  }
  if (c[0] == 0xDF && c[1] == 0x10 && c[11] == 0xFD) {
    const std::uint16_t address = static_cast<std::uint16_t>(c[6] << 8 | c[7]);
    if (address != 0x720B || !params.revisionRegister) return fail();
    r.answer = *params.revisionRegister;
    return true;
  }
  if (c[0] != 0xFF || c[1] != 0x04) return false;
  switch (c[2]) {
    case 0x37:
      if (c[3] != 0x04 || !params.reportsPorts) return fail();
      r.answer = {'J', 'M', 0, port};
      return true;
    case 0x60:
      bridge.source.emplace(c[3], Field48(c));
      return true;
    case 0x61:
      bridge.destination.emplace(c[3], Field48(c));
      return true;
    case 0x62: {
      if (c[3] != 0x3C) return fail();
      const std::uint64_t count = Field48(c);
      bridge.copyCounts.push_back(count);
      const bool ok = !params.copyFails && Copy(bridge, count);
      // Both ends are forgotten even after a failed copy, so each start needs them set again.
      bridge.source.reset();
      bridge.destination.reset();
      return ok ? true : fail();
    }
    default:
      return fail();
  }
}
}  // namespace

void AddBridgeBay(const std::shared_ptr<SimBridge>& bridge, SimDisk& disk, std::uint8_t port) {
  bridge->bays[port & 1] = &disk;
  // The handler holds the bridge weakly: the disks live with the machine, the bridge with the test.
  std::weak_ptr<SimBridge> weak = bridge;
  // The handler keeps the disk's address, so the disk must stay where it is in memory while the
  // handler is installed.
  SimDisk* self = &disk;
  disk.scsiHandler = [weak, self, port](ScsiRequest& r) {
    const auto b = weak.lock();
    return b && Handle(*b, *self, port, r);
  };
}

std::shared_ptr<SimBridge> AttachSimBridge(const SimBridgeParams& params, SimDisk& port0, SimDisk* port1) {
  auto bridge = std::make_shared<SimBridge>();
  bridge->params = params;
  AddBridgeBay(bridge, port0, 0);
  if (port1) AddBridgeBay(bridge, *port1, 1);
  return bridge;
}
}  // namespace os::sim
