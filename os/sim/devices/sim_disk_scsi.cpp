// The SCSI commands a simulated disk answers: INQUIRY, READ CAPACITY(10), TEST UNIT
// READY, MODE SENSE(6) and (10), and READ(10). Anything else is an illegal request.
#include <algorithm>
#include <limits>

#include "os/sim/devices/sim_disk_detail.h"

namespace os::sim::detail {
namespace {
constexpr std::uint8_t kCheckCondition = 0x02;

std::uint32_t Be16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return at + 2 <= b.size() ? (b[at] << 8) | b[at + 1] : 0;
}
std::uint32_t Be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  if (at + 4 > b.size()) return 0;
  return (static_cast<std::uint32_t>(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
}
void PutBe32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
// A space-padded field of the INQUIRY data.
void PutText(std::vector<std::uint8_t>& b, std::size_t at, std::size_t width, const std::string& text) {
  for (std::size_t i = 0; i < width; ++i) b[at + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ';
}

std::vector<std::uint8_t> Inquiry(const SimDisk& disk) {
  std::vector<std::uint8_t> data(36, 0);
  data[1] = disk.params.removableMedia ? 0x80 : 0;
  data[2] = 5;
  data[3] = 2;
  data[4] = 31;
  PutText(data, 8, 8, disk.params.vendor);
  PutText(data, 16, 16, disk.params.product);
  PutText(data, 32, 4, disk.params.revision);
  return data;
}

// The caching page (0x08, 20 bytes) and the control page (0x0A, 12 bytes).
std::vector<std::uint8_t> ModePages(std::uint8_t page) {
  const bool caching = page == 0x08 || page == 0x3F;
  const bool control = page == 0x0A || page == 0x3F;
  std::vector<std::uint8_t> pages((caching ? 20 : 0) + (control ? 12 : 0), 0);
  std::size_t at = 0;
  if (caching) {
    pages[0] = 0x08;
    pages[1] = 0x12;
    pages[2] = 0x04;  // write cache enabled
    at = 20;
  }
  if (control) {
    pages[at] = 0x0A;
    pages[at + 1] = 0x0A;
  }
  return pages;
}

bool Answer(SimDisk& disk, ScsiRequest& r) {
  const std::uint8_t opcode = r.cdb.empty() ? 0xFF : r.cdb[0];
  const std::uint8_t writeProtect = disk.params.writable ? 0 : 0x80;
  switch (opcode) {
    case 0x00:  // TEST UNIT READY
      return true;
    case 0x12:  // INQUIRY
      r.answer = Inquiry(disk);
      return true;
    case 0x25: {  // READ CAPACITY(10)
      const std::uint64_t count = disk.image->GetSectorCount();
      if (count == 0) return false;
      // A disk past 2^32 sectors answers the largest value and leaves the size open.
      std::uint32_t last = count - 1 > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(count - 1);
      r.answer.assign(8, 0);
      PutBe32(r.answer, 0, disk.readCapacityLastLba.value_or(last));
      PutBe32(r.answer, 4, disk.readCapacityBlockLength.value_or(disk.SectorSize()));
      return true;
    }
    case 0x1A: {  // MODE SENSE(6)
      const std::vector<std::uint8_t> pages = ModePages(r.cdb.size() > 2 ? r.cdb[2] & 0x3F : 0);
      if (pages.empty()) return false;
      r.answer = {static_cast<std::uint8_t>(3 + pages.size()), 0, writeProtect, 0};
      r.answer.insert(r.answer.end(), pages.begin(), pages.end());
      r.answer.resize(std::min<std::size_t>(r.answer.size(), r.cdb.size() > 4 ? r.cdb[4] : 0));
      return true;
    }
    case 0x5A: {  // MODE SENSE(10)
      const std::vector<std::uint8_t> pages = ModePages(r.cdb.size() > 2 ? r.cdb[2] & 0x3F : 0);
      if (pages.empty()) return false;
      const std::size_t length = 6 + pages.size();
      r.answer = {static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 0, writeProtect, 0, 0, 0, 0};
      r.answer.insert(r.answer.end(), pages.begin(), pages.end());
      r.answer.resize(std::min<std::size_t>(r.answer.size(), Be16(r.cdb, 7)));
      return true;
    }
    case 0x28: {  // READ(10)
      const std::uint64_t lba = Be32(r.cdb, 2);
      const std::uint32_t blocks = Be16(r.cdb, 7);
      const std::uint64_t bytes = std::uint64_t{blocks} * disk.SectorSize();
      if (bytes > r.length || lba + blocks > disk.image->GetSectorCount()) return false;
      r.answer.assign(static_cast<std::size_t>(bytes), 0);
      return disk.image->Read(lba, r.answer.data(), blocks);
    }
    default:
      return false;
  }
}
}  // namespace

void ExecuteScsi(SimDisk& disk, ScsiRequest& request) {
  request.status = 0;
  request.answer.clear();
  const bool handled = disk.scsiHandler && disk.scsiHandler(request);
  if (!handled) {
    const bool failing = !request.cdb.empty() && disk.failingOpcodes.count(request.cdb[0]);
    if (failing || !Answer(disk, request)) {
      request.status = kCheckCondition;
      request.answer.clear();
    }
  }
  if (!request.dataIn) request.answer.clear();
  if (request.answer.size() > request.length) request.answer.resize(request.length);
}
}  // namespace os::sim::detail
