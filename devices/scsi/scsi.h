#pragma once
// The SCSI command object of a disk or optical drive: it sends CDBs to its device, and
// builds the commands the program uses on top of the three transfers.
#include <cstdint>
#include <span>

#include "base/object_list.h"

class clScsi : public clTavkObject {
public:
  clScsi() = default;

  // Data in, copied into buffer; length: asked in, moved out.
  virtual bool ExecuteIn(const std::uint8_t* cdb, std::uint32_t cdbLength, void* buffer, std::uint32_t& length) {
    return false;
  }
  // Data in, answered in place: valid until the next command. length: asked in, moved out.
  virtual const std::uint8_t* ExecuteInShared(const std::uint8_t* cdb, std::uint32_t cdbLength,
                                              std::uint16_t& length) {
    return nullptr;
  }
  // Data out (length 0 sends no data); length: sent in, moved out.
  virtual bool ExecuteOut(const std::uint8_t* cdb, std::uint32_t cdbLength, const void* data, std::uint32_t& length) {
    return false;
  }

  // READ CAPACITY(10); false unless all eight answer bytes arrived.
  bool ReadCapacity10(std::uint32_t& lastLba, std::uint32_t& blockLength);
  // INQUIRY with this allocation length; length becomes the bytes answered.
  const std::uint8_t* Inquiry(std::uint16_t allocationLength, std::uint16_t& length);
  bool TestUnitReady();
  // MODE SENSE(6) (allocation 255) and (10) (allocation 1023) of one page code.
  const std::uint8_t* ModeSense6(std::uint8_t pageCode, std::uint16_t& length);
  const std::uint8_t* ModeSense10(std::uint8_t pageCode, std::uint16_t& length);
  // READ(10) of blocks blocks of blockSize bytes into buffer.
  bool Read10(std::uint32_t lba, std::uint16_t blocks, std::uint32_t blockSize, void* buffer);
  // GET CONFIGURATION of one feature (allocation 1024), asked again with the length the
  // answer says it has when that did not arrive.
  const std::uint8_t* GetConfiguration(std::uint16_t startingFeature, std::uint16_t& length);

  std::uint8_t pathId = 0;
  std::uint8_t portNumber = 0;
  std::uint8_t targetId = 0;
  std::uint8_t lun = 0;
};

// The offset of the page with this code (first byte & 0x3F) in a mode-page area, each
// page followed by the next at offset + its length byte + 2; -1 when none matches. Only
// pages whose header lies inside area are looked at.
int FindModePage(std::span<const std::uint8_t> area, std::uint8_t pageCode);
