#include "engine/boot/first_boot_loader.h"

#include <cstring>

#include "engine/boot/first_boot_loader_layout.h"
#include "os/resources.h"

bool HasFirstBootLoader(std::span<const std::uint8_t> sector) {
  if (sector.size() < boot_loader::kImageBytes) return false;
  return std::memcmp(sector.data() + boot_loader::kSignature, boot_loader::kSignatureText,
                     boot_loader::kSignatureBytes) == 0;
}

std::span<const std::uint8_t> FirstBootLoaderImage() {
  const std::span<const std::uint8_t> image =
      os::FindProgramResource(kFirstBootLoaderResourceType, kFirstBootLoaderResource);
  if (image.size() != boot_loader::kImageBytes || !HasFirstBootLoader(image)) return {};
  return image;
}
