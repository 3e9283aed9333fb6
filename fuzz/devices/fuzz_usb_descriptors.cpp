// What USB hubs and devices answer, as arbitrary bytes: connection information blocks,
// string descriptors and name records. None may read outside what arrived or trip the
// sanitizers, and what is taken from them must stay within their bounds.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "devices/usb/usb_device.h"
#include "devices/usb/usb_layout.h"
#include "devices/usb/usb_name_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Copies, so each parser sees a heap block of exactly the answer's size.
  const std::vector<std::uint8_t> bytes(data, data + size);
  const std::span<const std::uint8_t> all(bytes);

  std::string text;
  if (ParseStringDescriptor(all, text) && (size < 2 || text.size() * 2 + 2 > size)) __builtin_trap();
  (void)UsbVersionCodeOf(all);

  // The same bytes as the answers of a hub, in turns: a port's stored information, its
  // key, descriptor and version code.
  clUsbPort port(1);
  std::size_t offset = 0;
  for (int turn = 0; turn < 3 && offset <= size; ++turn) {
    const std::size_t n = turn == 2 ? size - offset : std::min<std::size_t>(size - offset, usbconn::kBlockBytes);
    const std::vector<std::uint8_t> answer(bytes.begin() + offset, bytes.begin() + offset + n);
    offset += n;
    port.ReadConnectionInfo([&answer](std::vector<std::uint8_t>& out) {
      out = answer;
      return true;
    });
    if (port.connectionInfo.size() > usbconn::kBlockBytes) __builtin_trap();
    const auto descriptor = port.Descriptor();
    if (!descriptor.empty() && descriptor.size() != usbdesc::kDeviceDescriptorBytes) __builtin_trap();
    (void)port.ConnectionKey();
    (void)UsbVersionCodeOf(port.connectionInfo);
  }

  for (std::size_t at : {std::size_t{4}, std::size_t{8}}) {
    const auto name = NameInRecord(bytes, at);
    if (name && name->size() > size) __builtin_trap();
  }
  return 0;
}
