/*
 * Reads pictures out of the program's resources; with no decoder or an empty resource, LoadPng
 * returns false and decodes nothing.
 */
#include "ui/forms/image_source.h"

#include "os/resources.h"

namespace ui {
bool clResourceImageSource::LoadBitmap(std::uint32_t id, os::Pixels& pixels) {
  return os::LoadBitmapResource(id, pixels);
}

bool clResourceImageSource::LoadPng(std::uint32_t id, os::Pixels& pixels) {
  if (!decoder) return false;
  const std::span<const std::uint8_t> png = os::FindProgramResource("BINRES", id);
  return !png.empty() && decoder(png, pixels);
}
}  // namespace ui
