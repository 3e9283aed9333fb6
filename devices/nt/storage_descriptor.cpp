#include "devices/nt/storage_descriptor.h"

#include <algorithm>

#include "base/byte_order.h"
#include "devices/nt/disk_ioctl_layout.h"
#include "os/device_io.h"

namespace {
namespace dd = device_descriptor;
namespace pq = property_query;

std::uint32_t FirstBufferBytes(std::uint32_t propertyId) {
  if (propertyId == pq::kStorageDeviceProperty) return dd::kBytes;
  if (propertyId == pq::kStorageAdapterProperty) return dd::kAdapterBytes;
  return dd::kOtherBytes;
}

bool Ask(os::Handle handle, std::uint32_t propertyId, std::uint32_t bytes, std::vector<std::uint8_t>& buffer,
         std::uint32_t& returned) {
  std::uint8_t query[pq::kBytes] = {};
  put32(query, pq::kPropertyId, propertyId);
  put32(query, pq::kQueryType, 0);
  buffer.assign(bytes, 0);
  if (bytes >= dd::kSize + 4) put32(buffer, dd::kSize, bytes);
  returned = 0;
  const bool ok = os::DeviceIoControl(handle, os::kIoctlStorageQueryProperty, query, sizeof query, buffer.data(),
                                      bytes, returned);
  // A failure's count is what the driver would need; an answer never holds more than the buffer.
  if (ok) returned = std::min<std::uint32_t>(returned, bytes);
  return ok;
}
}  // namespace

bool QueryStorageProperty(os::Handle handle, std::uint32_t propertyId, std::vector<std::uint8_t>& answer) {
  answer.clear();
  if (handle == os::kInvalidHandle) return false;
  std::vector<std::uint8_t> buffer;
  std::uint32_t returned = 0;
  if (!Ask(handle, propertyId, FirstBufferBytes(propertyId), buffer, returned)) {
    // Some drivers refuse a short buffer and tell what they need instead.
    const std::uint32_t needed = returned;
    if (needed == 0 || needed > kMaxDescriptorBytes || !Ask(handle, propertyId, needed, buffer, returned))
      return false;
  }
  if (returned >= dd::kSize + 4) {
    const std::uint32_t whole = le32(buffer, dd::kSize);
    if (returned < whole && whole <= kMaxDescriptorBytes) {
      if (!Ask(handle, propertyId, whole, buffer, returned)) return false;
    }
  }
  if (returned == 0) return false;
  buffer.resize(returned);
  answer = std::move(buffer);
  return true;
}

bool ReadDeviceDescriptor(std::span<const std::uint8_t> descriptor, clDescriptorFacts& facts) {
  facts = clDescriptorFacts{};
  if (descriptor.size() < dd::kBusType + 4) return false;
  facts.removableMedia = descriptor[dd::kRemovableMedia] != 0;
  facts.busType = le32(descriptor, dd::kBusType);
  facts.vendor = DescriptorText(descriptor, dd::kVendorIdOffset);
  facts.product = DescriptorText(descriptor, dd::kProductIdOffset);
  facts.revision = DescriptorText(descriptor, dd::kProductRevisionOffset);
  return true;
}

std::optional<std::string> DescriptorText(std::span<const std::uint8_t> descriptor, std::size_t offsetField) {
  if (descriptor.size() < offsetField + 4 || descriptor.size() < dd::kSize + 4) return std::nullopt;
  const std::size_t end = std::min<std::size_t>(descriptor.size(), le32(descriptor, dd::kSize));
  const std::uint32_t offset = le32(descriptor, offsetField);
  if (offset == 0 || offset >= end) return std::nullopt;
  const auto first = descriptor.begin() + offset;
  const auto last = std::find(first, descriptor.begin() + end, std::uint8_t{0});
  return std::string(first, last);
}
