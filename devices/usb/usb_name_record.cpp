#include "devices/usb/usb_name_record.h"

#include "base/byte_order.h"
#include "base/wide_text.h"

std::optional<std::string> NameInRecord(const std::vector<std::uint8_t>& record, std::size_t at) {
  std::u16string name;
  for (std::size_t i = at; i + 1 < record.size(); i += 2) {
    const auto unit = static_cast<char16_t>(le16(record, i));
    if (unit == 0) break;
    name.push_back(unit);
  }
  if (name.empty()) return std::nullopt;
  BlockPtr<char> ansi = WideToAnsi(name.c_str());
  if (!ansi) return std::nullopt;
  return std::string(ansi.get());
}
