#include "common/pictures/icon_file.h"

#include "base/byte_order.h"
#include "common/pictures/dib_image.h"
#include "common/pictures/dib_layout.h"

PictureError ReadIconFile(std::span<const std::uint8_t> data, std::uint32_t size, PixelImage& out) {
  if (data.size() < ico::kEntries) return PictureError::kTruncated;
  if (le16(data, ico::kReserved) != 0 || le16(data, ico::kType) != 1) return PictureError::kBadSignature;
  const std::uint16_t count = le16(data, ico::kCount);
  if (ico::kEntries + std::size_t{count} * ico::kEntrySize > data.size()) return PictureError::kTruncated;
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::size_t entry = ico::kEntries + std::size_t{i} * ico::kEntrySize;
    const std::uint32_t w = data[entry + ico::kEntryWidth] ? data[entry + ico::kEntryWidth] : 256;
    const std::uint32_t h = data[entry + ico::kEntryHeight] ? data[entry + ico::kEntryHeight] : 256;
    if (w != size || h != size) continue;
    const std::uint64_t bytes = le32(data, entry + ico::kEntryBytes);
    const std::uint64_t offset = le32(data, entry + ico::kEntryOffset);
    if (offset + bytes > data.size()) return PictureError::kTruncated;
    const auto image = data.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(bytes));
    if (PictureError e = ReadIconDib(image, out); e != PictureError::kNone) return e;
    // The directory and the image must agree, or a caller would place the wrong size.
    if (out.width != size || out.height != size) return PictureError::kBadData;
    return PictureError::kNone;
  }
  return PictureError::kUnsupported;
}
