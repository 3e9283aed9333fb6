#pragma once
// An optical drive of the NT family, reached by its interface path directly.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devices/nt/nt_scsi.h"
#include "devices/nt/win_optical.h"
#include "os/handle.h"

class clNtOptical;

// Bound to its optical drive; the drive's open handle is the handle.
class clNtOpticalScsi : public clNtScsi {
public:
  explicit clNtOpticalScsi(clNtOptical* owner) : optical(owner) {}
  os::Handle GetHandle() override;
  clNtOptical* optical = nullptr;  // not owned
};

class clNtOptical : public clWinOptical {
public:
  clNtOptical() = default;
  ~clNtOptical() override;

  // The SCSI object and its address, the device number, the descriptor (bus kind), the
  // capabilities, the profiles and the disc; closed again.
  void Probe() override;
  void UpdateDeviceNumber() override;
  void CloseDevice() override;
  // The disc's blocks on the drive's handle, retried once on a fresh handle.
  bool ReadSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, void* buffer, std::uint32_t count) override;
  const char* GetVendor() override;
  const char* GetProduct() override;
  const char* GetRevision() override;

  // The cached handle, opened first when needed; invalid without path or SCSI object.
  os::Handle OpenHandle();
  // The handle opens, and with the rights the pass-through request needs.
  bool CommandsAllowed() override;

  std::vector<std::uint8_t> descriptor;  // the storage descriptor; empty when not told

private:
  os::Handle handle_ = os::kInvalidHandle;
  std::uint32_t handleAccess_ = 0;  // what handle_ was opened with
  std::optional<std::string> vendor_, product_, revision_;
};
