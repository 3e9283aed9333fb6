#include "devices/nt/nt_ata.h"

#include <cstring>

#include "base/byte_order.h"
#include "devices/scsi/ata_layout.h"
#include "devices/nt/nt_disk.h"
#include "devices/scsi/scsi.h"
#include "os/device_io.h"

namespace {
namespace in = send_cmd_in;
namespace out = send_cmd_out;
namespace srb = srb_io_control;

void PutIdentifyCommand(std::span<std::uint8_t> cmd, std::uint32_t bufferSize, std::uint8_t driveNumber) {
  put32(cmd, in::kBufferSize, bufferSize);
  cmd[in::kDriveHeadReg] = in::kDriveHead;
  cmd[in::kCommandReg] = in::kIdentifyDevice;
  cmd[in::kDriveNumber] = driveNumber;
}

// One request whose answer carries the block at blockAt.
bool Request(clNtDisk* disk, std::uint32_t code, const std::vector<std::uint8_t>& request, std::uint32_t answerBytes,
             std::size_t blockAt, std::uint8_t* buffer) {
  if (!disk || !buffer) return false;
  const os::Handle handle = disk->OpenHandle();
  if (handle == os::kInvalidHandle) return false;
  std::vector<std::uint8_t> answer(answerBytes, 0);
  std::uint32_t returned = 0;
  if (!os::DeviceIoControl(handle, code, request.data(), static_cast<std::uint32_t>(request.size()), answer.data(),
                           answerBytes, returned))
    return false;
  // A driver that answered less than a block leaves nothing to check.
  if (returned < blockAt + identify_block::kBytes) return false;
  std::memcpy(buffer, answer.data() + blockAt, identify_block::kBytes);
  return true;
}
}  // namespace

std::vector<std::uint8_t> BuildSmartIdentifyRequest(std::uint8_t driveNumber) {
  std::vector<std::uint8_t> request(in::kBytes, 0);
  PutIdentifyCommand(request, in::kIdentifyBufferSize, driveNumber);
  return request;
}

std::vector<std::uint8_t> BuildMiniportIdentifyRequest(std::uint8_t driveNumber) {
  std::vector<std::uint8_t> request(srb::kBytes + in::kBytes, 0);
  std::span<std::uint8_t> r(request);
  put32(r, srb::kHeaderLength, srb::kBytes);
  std::memcpy(request.data() + srb::kSignature, srb::kDiskSignature, sizeof srb::kDiskSignature);
  put32(r, srb::kTimeout, srb::kTimeoutSeconds);
  put32(r, srb::kControlCode, srb::kIdentifyControlCode);
  put32(r, srb::kReturnCode, 0);
  put32(r, srb::kLength, out::kBytes);
  PutIdentifyCommand(r.subspan(srb::kBytes), in::kIdentifyBufferSize, driveNumber);
  return request;
}

void clNtAta::Bind(clNtDisk* owner) {
  ntDisk = owner;
  disk = owner;
}

bool clNtIdeAta::Identify(std::uint8_t* buffer) {
  const std::uint8_t drive = ntDisk ? static_cast<std::uint8_t>(ntDisk->deviceNumber) : 255;
  return Request(ntDisk, os::kSmartRcvDriveData, BuildSmartIdentifyRequest(drive), out::kBytes, out::kData, buffer);
}

bool clNtScsiAta::Identify(std::uint8_t* buffer) {
  clScsi* scsi = ntDisk ? ntDisk->GetScsi() : nullptr;
  const std::uint8_t drive = scsi ? scsi->pathId : 0;
  return Request(ntDisk, os::kIoctlScsiMiniport, BuildMiniportIdentifyRequest(drive), srb::kBytes + out::kBytes,
                 srb::kBytes + out::kData, buffer);
}
