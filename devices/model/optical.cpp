#include "devices/model/optical.h"

#include <algorithm>
#include <span>

#include "devices/nt/optical_answers.h"

void clOptical::OnMediaArrived() {
  if (disc) return;
  if (!CommandsAllowed()) {
    media = OpticalAnswer::kUnknown;
    return;
  }
  std::uint32_t lastLba = 0, blockLength = 0;
  const bool measured = scsi->ReadCapacity10(lastLba, blockLength);
  // A unit that is ready but told no size has no disc the program could read.
  if (scsi->TestUnitReady() && measured && blockLength != 0) disc = std::make_unique<clOpticalDisc>(lastLba, blockLength);
  media = disc ? OpticalAnswer::kAnswered : OpticalAnswer::kNone;
}

bool clOptical::ReadSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, void* buffer, std::uint32_t count) {
  if (!disc || !scsi || !buffer) return false;
  if (count == 0) return true;
  const std::uint64_t lba = (std::uint64_t{lbaHigh} << 32) | lbaLow;
  if (lba > disc->BlockCount() || count > disc->BlockCount() - lba) return false;
  auto* out = static_cast<std::uint8_t*>(buffer);
  for (std::uint32_t done = 0; done < count;) {
    const auto piece = static_cast<std::uint16_t>(std::min<std::uint32_t>(count - done, kOpticalReadBlocks));
    if (!scsi->Read10(static_cast<std::uint32_t>(lba + done), piece, disc->blockLength,
                      out + std::size_t{done} * disc->blockLength))
      return false;
    done += piece;
  }
  return true;
}

bool clOptical::ModeSenseCapabilities(int cdbSize) {
  if (!scsi) return false;
  std::uint16_t length = 0;
  const std::uint8_t* answer = cdbSize == 10 ? scsi->ModeSense10(kCapabilitiesPageCode, length)
                                             : scsi->ModeSense6(kCapabilitiesPageCode, length);
  if (!answer) return false;
  capabilities = FindCapabilitiesPage(std::span<const std::uint8_t>(answer, length), cdbSize);
  return true;
}

bool clOptical::ReadCapabilities() {
  capabilities.clear();
  if (!CommandsAllowed()) {
    capabilitiesAnswer = OpticalAnswer::kUnknown;
    return false;
  }
  if (modeSenseCdbSize != 0) {
    ModeSenseCapabilities(modeSenseCdbSize);
  } else if (ModeSenseCapabilities(10)) {
    modeSenseCdbSize = 10;
  } else if (ModeSenseCapabilities(6)) {
    modeSenseCdbSize = 6;
  }
  capabilitiesAnswer = capabilities.empty() ? OpticalAnswer::kNone : OpticalAnswer::kAnswered;
  return !capabilities.empty();
}

void clOptical::ReadProfiles() {
  if (profilesRead) return;
  if (!CommandsAllowed()) {
    profilesAnswer = OpticalAnswer::kUnknown;
    return;
  }
  profilesRead = true;
  profilesAnswer = OpticalAnswer::kNone;
  std::uint16_t length = 0;
  const std::uint8_t* answer = scsi->GetConfiguration(0, length);
  if (!answer) return;
  clProfileList list;
  const bool ok = ReadProfileList(std::span<const std::uint8_t>(answer, length), list);
  currentProfile = list.currentProfile;
  if (!ok) return;
  profiles = std::move(list.descriptors);
  profileCount = list.count;
  profilesAnswer = OpticalAnswer::kAnswered;
}
