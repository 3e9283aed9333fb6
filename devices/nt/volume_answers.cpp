#include "devices/nt/volume_answers.h"

#include <algorithm>

#include "base/byte_order.h"
#include "devices/nt/volume_ioctl_layout.h"

std::optional<std::string> ReadMountdevName(std::span<const std::uint8_t> answer) {
  if (answer.size() < mountdev_name::kName) return std::nullopt;
  const std::size_t bytes = le16(answer, mountdev_name::kNameLength);
  if (bytes == 0 || bytes % 2 || bytes > answer.size() - mountdev_name::kName) return std::nullopt;
  std::string name;
  name.reserve(bytes / 2);
  for (std::size_t at = mountdev_name::kName; at < mountdev_name::kName + bytes; at += 2) {
    const std::uint16_t unit = le16(answer, at);
    // NT device names are ASCII; anything else would not compare with the DOS targets.
    if (unit == 0 || unit > 0x7F) return std::nullopt;
    name.push_back(static_cast<char>(unit));
  }
  return name;
}

std::uint32_t AnnouncedExtentCount(std::span<const std::uint8_t> answer) {
  return answer.size() < 4 ? 0 : le32(answer, disk_extents::kNumberOfDiskExtents);
}

std::vector<clDiskExtent> ReadDiskExtents(std::span<const std::uint8_t> answer) {
  const std::uint32_t announced = AnnouncedExtentCount(answer);
  if (announced == 0 || announced > kMaxDiskExtents || answer.size() < disk_extents::kFirstExtent) return {};
  const std::size_t arrived = (answer.size() - disk_extents::kFirstExtent) / disk_extents::kExtentBytes;
  const std::size_t count = std::min<std::size_t>(announced, arrived);
  std::vector<clDiskExtent> extents;
  extents.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto e = answer.subspan(disk_extents::kFirstExtent + i * disk_extents::kExtentBytes,
                                  disk_extents::kExtentBytes);
    extents.push_back(clDiskExtent{le32(e, disk_extents::kDiskNumber), le64(e, disk_extents::kStartingOffset),
                                   le64(e, disk_extents::kExtentLength)});
  }
  return extents;
}
