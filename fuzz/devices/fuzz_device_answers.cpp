// What devices and their drivers answer, as arbitrary bytes: storage descriptors, mode
// pages, IDENTIFY blocks and the layout records built from partition entries. None may
// read outside what arrived or trip the sanitizers.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "devices/scsi/ata.h"
#include "devices/nt/drive_layout_request.h"
#include "devices/map/interface_path.h"
#include "devices/scsi/scsi.h"
#include "devices/nt/storage_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Copies, so each parser sees a heap block of exactly the answer's size.
  const std::vector<std::uint8_t> bytes(data, data + size);
  const std::span<const std::uint8_t> all(bytes);

  clDescriptorFacts facts;
  if (ReadDeviceDescriptor(all, facts)) {
    volatile std::size_t sink = (facts.vendor ? facts.vendor->size() : 0) + (facts.product ? facts.product->size() : 0);
    (void)sink;
  }
  for (std::uint8_t page : {0x01, 0x08, 0x2A, 0x3F}) {
    const int at = FindModePage(all, page);
    if (at >= 0 && static_cast<std::size_t>(at) >= size) __builtin_trap();
  }
  if (size >= 512) (void)IsValidIdentifyBlock(all.first(512));
  (void)IsValidIdentifyBlock(all);

  const std::uint32_t count = static_cast<std::uint32_t>(size / 16);
  const std::uint32_t sectorSize = size ? 512u << (bytes[0] % 4) : 512u;
  const std::vector<std::uint8_t> request = BuildDriveLayoutRequest(size >= 4 ? bytes[3] : 0, all, count, sectorSize);
  if (!request.empty() && request.size() != 8 + std::size_t{count} * 32) __builtin_trap();

  (void)NormaliseInterfacePath(std::string(bytes.begin(), bytes.end()));
  return 0;
}
