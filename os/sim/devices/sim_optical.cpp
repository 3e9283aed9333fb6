// The simulated machine's optical drives: the commands they answer and their discs.
#include "os/sim/devices/sim_optical.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>

#include "os/device_io.h"
#include "os/sim/devices/image_disk.h"
#include "os/sim/sim_detail.h"
#include "os/volume.h"

namespace os::sim {
namespace {
constexpr std::uint8_t kCheckCondition = 0x02;
constexpr std::uint8_t kCapabilitiesPage = 0x2A;

// Kept beside the drives: a deque keeps every element where it is.
std::deque<SimOptical>& Drives() {
  static std::deque<SimOptical> drives;
  return drives;
}

void PutBe16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}
void PutBe32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  PutBe16(b, at, v >> 16);
  PutBe16(b, at + 2, v & 0xFFFF);
}
std::uint32_t Be16(const std::vector<std::uint8_t>& b, std::size_t at) { return (b[at] << 8) | b[at + 1]; }
std::uint32_t Be32(const std::vector<std::uint8_t>& b, std::size_t at) { return (Be16(b, at) << 16) | Be16(b, at + 2); }

void FillBlocks(const SimOptical& drive, std::uint64_t lba, std::uint32_t blocks, std::uint8_t* out) {
  for (std::uint32_t b = 0; b < blocks; ++b)
    for (std::uint32_t i = 0; i < drive.discBlockLength; ++i)
      out[std::size_t{b} * drive.discBlockLength + i] = SimDiscByte(lba + b, i);
}

bool Answer(SimOptical& drive, const SimOpticalParams& p, ScsiRequest& r) {
  const auto& cdb = r.cdb;
  if (cdb.empty()) return false;
  const bool disc = drive.discPresent;
  switch (cdb[0]) {
    case 0x00:
      ++drive.testUnitReadyCount;
      return disc;
    case 0x25:
      ++drive.readCapacityCount;
      if (!disc) return false;
      r.answer.assign(8, 0);
      PutBe32(r.answer, 0, drive.discLastLba);
      PutBe32(r.answer, 4, drive.discBlockLength);
      return true;
    case 0x1A: {
      ++drive.modeSense6Count;
      if (p.rejectModeSense6 || cdb.size() < 6 || (cdb[2] & 0x3F) != kCapabilitiesPage) return false;
      r.answer.assign(4 + p.blockDescriptorBytes, 0);
      r.answer[3] = p.blockDescriptorBytes;
      r.answer.insert(r.answer.end(), p.capabilitiesPage.begin(), p.capabilitiesPage.end());
      r.answer[0] = static_cast<std::uint8_t>(r.answer.size() - 1);
      r.answer.resize(std::min<std::size_t>(r.answer.size(), cdb[4]));
      return true;
    }
    case 0x5A: {
      ++drive.modeSense10Count;
      if (p.rejectModeSense10 || cdb.size() < 10 || (cdb[2] & 0x3F) != kCapabilitiesPage) return false;
      r.answer.assign(8, 0);
      r.answer.insert(r.answer.end(), p.capabilitiesPage.begin(), p.capabilitiesPage.end());
      PutBe16(r.answer, 0, static_cast<std::uint32_t>(r.answer.size() - 2));
      r.answer.resize(std::min<std::size_t>(r.answer.size(), Be16(cdb, 7)));
      return true;
    }
    case 0x46: {
      ++drive.getConfigurationCount;
      if (p.rejectGetConfiguration || cdb.size() < 10) return false;
      r.answer.assign(12, 0);
      PutBe16(r.answer, 6, p.currentProfile);
      r.answer[10] = 0x03;  // persistent, current
      r.answer[11] = static_cast<std::uint8_t>(4 * p.profiles.size());
      for (std::uint16_t profile : p.profiles) {
        const std::size_t at = r.answer.size();
        r.answer.resize(at + 4, 0);
        PutBe16(r.answer, at, profile);
        r.answer[at + 2] = profile == p.currentProfile ? 1 : 0;
      }
      PutBe32(r.answer, 0, static_cast<std::uint32_t>(r.answer.size() - 4));
      r.answer.resize(std::min<std::size_t>(r.answer.size(), Be16(cdb, 7)));
      return true;
    }
    case 0x28: {
      if (!disc || cdb.size() < 10) return false;
      const std::uint32_t lba = Be32(cdb, 2);
      const std::uint32_t blocks = Be16(cdb, 7);
      if (std::uint64_t{lba} + blocks > std::uint64_t{drive.discLastLba} + 1) return false;
      r.answer.assign(std::size_t{blocks} * drive.discBlockLength, 0);
      FillBlocks(drive, lba, blocks, r.answer.data());
      return true;
    }
    default:
      return false;
  }
}

bool Transfer(SimOptical& drive, bool write, std::uint64_t offset, void* buffer, std::uint32_t count,
              std::uint32_t& error) {
  const std::uint32_t s = drive.discBlockLength;
  if (!drive.discPresent || s == 0) return (error = kErrorNotReady), false;
  if (write) return (error = kErrorWriteProtect), false;
  const std::uint64_t blocks = std::uint64_t{drive.discLastLba} + 1;
  if (!buffer || offset % s || count % s) return (error = kErrorInvalidParameter), false;
  if (offset / s > blocks || count / s > blocks - offset / s) return (error = kErrorSectorNotFound), false;
  FillBlocks(drive, offset / s, count / s, static_cast<std::uint8_t*>(buffer));
  return true;
}
}  // namespace

std::uint8_t SimDiscByte(std::uint64_t lba, std::uint32_t offset) {
  return static_cast<std::uint8_t>((lba * 131 + offset * 7 + (offset >> 8)) & 0xFF);
}

SimOptical& AddSimOptical(const SimOpticalParams& params) {
  TheMachine();
  SimDiskParams d;
  d.interfacePath = params.interfacePath;
  d.deviceId = params.deviceId;
  d.parent = params.parent;
  d.deviceNumber = params.deviceNumber;
  d.vendor = params.vendor;
  d.product = params.product;
  d.revision = params.revision;
  d.busType = params.busType;
  d.removableMedia = true;
  d.writable = false;
  d.friendlyName = params.friendlyName;
  d.driverKey = params.driverKey;
  d.interfaceClass = os::kGuidDevInterfaceCdrom;
  d.fileDeviceType = os::kFileDeviceCdRom;
  d.usersMayRead = params.usersMayRead;
  // The drive's own sectors are its disc's; the image only stands in for the device tables.
  const auto placeholder = detail::Root() / ("optical" + std::to_string(Drives().size()) + ".img");
  SimDisk& disk = AddSimDisk(d, clImageDisk::Create(placeholder.string(), 512, 1, params.deviceNumber));
  Drives().push_back(SimOptical{});
  SimOptical& drive = Drives().back();
  drive.disk = &disk;
  disk.scsiHandler = [&drive, params](ScsiRequest& r) {
    if (!Answer(drive, params, r)) {
      r.status = kCheckCondition;
      r.answer.clear();
    }
    return true;
  };
  disk.transferHandler = [&drive](bool write, std::uint64_t offset, void* buffer, std::uint32_t count,
                                  std::uint32_t& error) { return Transfer(drive, write, offset, buffer, count, error); };
  return drive;
}

void InsertSimDisc(SimOptical& drive, std::uint32_t lastLba, std::uint32_t blockLength) {
  drive.discPresent = true;
  drive.discLastLba = lastLba;
  drive.discBlockLength = blockLength;
}

void EjectSimDisc(SimOptical& drive) { drive.discPresent = false; }

namespace detail {
void ResetOptical() { Drives().clear(); }
}  // namespace detail
}  // namespace os::sim
