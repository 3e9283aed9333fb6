#include "devices/nt/optical_answers.h"

#include "devices/scsi/scsi.h"
#include "devices/scsi/scsi_cdb.h"

namespace {
// MODE SENSE headers: (6) mode data length, medium type, device-specific, block
// descriptor length (u8 at 3); (10) the same in 8 bytes, block descriptor length BE u16 at 6.
constexpr std::size_t kHeader6 = 4;
constexpr std::size_t kBlockDescriptorLength6 = 3;
constexpr std::size_t kHeader10 = 8;
constexpr std::size_t kBlockDescriptorLength10 = 6;

// GET CONFIGURATION: header (8 bytes, current profile BE u16 at 6), then the feature
// descriptors: code BE u16, flags, additional length, data.
constexpr std::size_t kCurrentProfile = 6;
constexpr std::size_t kFirstFeature = 8;
constexpr std::size_t kFeatureAdditionalLength = 11;
constexpr std::size_t kFeatureData = 12;
constexpr std::size_t kProfileDescriptorBytes = 4;
}  // namespace

std::vector<std::uint8_t> FindCapabilitiesPage(std::span<const std::uint8_t> answer, int cdbSize) {
  std::size_t pages = 0;
  if (cdbSize == 6) {
    if (answer.size() < kHeader6) return {};
    pages = kHeader6 + answer[kBlockDescriptorLength6];
  } else if (cdbSize == 10) {
    if (answer.size() < kHeader10) return {};
    // Drives rarely send block descriptors here, but when they do the pages follow them.
    pages = kHeader10 + be16(answer, kBlockDescriptorLength10);
  } else {
    return {};
  }
  if (pages >= answer.size()) return {};
  const auto area = answer.subspan(pages);
  const int at = FindModePage(area, kCapabilitiesPageCode);
  if (at < 0) return {};
  return std::vector<std::uint8_t>(area.begin() + at, area.end());
}

bool ReadProfileList(std::span<const std::uint8_t> answer, clProfileList& list) {
  if (answer.size() < kFeatureData) return false;
  list.currentProfile = be16(answer, kCurrentProfile);
  const std::size_t additional = answer[kFeatureAdditionalLength];
  if (be16(answer, kFirstFeature) != 0 || additional == 0 || additional + kFeatureData > answer.size()) return false;
  list.descriptors.assign(answer.begin() + kFeatureData, answer.begin() + kFeatureData + additional);
  list.count = static_cast<std::uint32_t>(additional / kProfileDescriptorBytes);
  return true;
}
