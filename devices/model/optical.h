#pragma once
// A CD or DVD drive: its capabilities and profiles, read once, and the disc in it.
#include <cstdint>
#include <memory>
#include <vector>

#include "devices/model/bus_kind.h"
#include "devices/scsi/scsi.h"
#include "devices/model/storage.h"

// The disc in a drive, as READ CAPACITY told it.
class clOpticalDisc {
public:
  clOpticalDisc(std::uint32_t lastLba, std::uint32_t blockLength) : lastLba(lastLba), blockLength(blockLength) {}
  std::uint64_t BlockCount() const { return std::uint64_t{lastLba} + 1; }

  std::uint32_t lastLba = 0;
  std::uint32_t blockLength = 0;
};

// What the drive told of one of its properties.
enum class OpticalAnswer : std::uint8_t {
  kUnknown,   // not asked: no handle, or one that does not allow the drive's commands
  kNone,      // asked, and the drive refused or told nothing usable
  kAnswered,
};

// Blocks READ(10) asks for at most at once.
inline constexpr std::uint16_t kOpticalReadBlocks = 32;

class clOptical : public clStorage {
public:
  clOptical() { kind = DeviceKind::Optical; }

  bool IsMediaPresent() override { return disc != nullptr; }
  // Without a disc: READ CAPACITY, then TEST UNIT READY; a ready unit has a disc. Where
  // no command may be sent, whether there is a disc stays unknown.
  void OnMediaArrived() override;
  void OnMediaRemoved() override {
    disc.reset();
    media = OpticalAnswer::kNone;
  }
  // The disc's block length and block count; 0 without disc.
  std::uint32_t GetSectorSize() override { return disc ? disc->blockLength : 0; }
  std::uint64_t GetSectorCount() override { return disc ? disc->BlockCount() : 0; }
  // READ(10) of the disc's blocks; false without disc.
  bool ReadSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, void* buffer, std::uint32_t count) override;
  clDevice* GetUsbDevice() override { return usbDevice; }
  clScsi* GetScsi() override { return scsi.get(); }

  // Whether the drive's commands may be sent now (base: there is a SCSI object).
  virtual bool CommandsAllowed() { return scsi != nullptr; }
  // Mode page 0x2A, by the MODE SENSE size that worked before, else (10) then (6).
  virtual bool ReadCapabilities();
  virtual const char* GetVendor() { return nullptr; }
  virtual const char* GetProduct() { return nullptr; }
  virtual const char* GetRevision() { return nullptr; }
  // GET CONFIGURATION from feature 0, once per drive: a drive not asked yet because no
  // command was allowed is asked the next time.
  void ReadProfiles();

  clDevice* usbDevice = nullptr;  // not owned
  std::unique_ptr<clScsi> scsi;
  std::unique_ptr<clOpticalDisc> disc;  // none without disc
  std::vector<std::uint8_t> capabilities;  // the page and what followed it
  int modeSenseCdbSize = 0;  // 0 unknown, 6 or 10
  std::vector<std::uint8_t> profiles;  // 4-byte profile descriptors
  std::uint32_t profileCount = 0;
  std::uint16_t currentProfile = 0;
  bool profilesRead = false;
  OpticalAnswer capabilitiesAnswer = OpticalAnswer::kUnknown;
  OpticalAnswer profilesAnswer = OpticalAnswer::kUnknown;
  OpticalAnswer media = OpticalAnswer::kUnknown;  // kAnswered: there is a disc
  BusKind busKind = BusKind::Unknown;

protected:
  // A MODE SENSE of the capabilities page with this CDB size; false when refused.
  bool ModeSenseCapabilities(int cdbSize);
};
