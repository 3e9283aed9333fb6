#include "ui/forms/image.h"

namespace ui {
TImage::TImage(TForm* owner) : TControl(owner) { bounds = os::RectOf(0, 0, 105, 105); }

TImage::~TImage() {
  DropBitmap();
  DropIcon();
}

void TImage::DropBitmap() {
  if (bitmap) os::DeleteBitmap(bitmap);
  bitmap = 0;
}

void TImage::DropIcon() {
  if (icon) os::DestroyIcon(icon);
  icon = 0;
}

void TImage::SetPicture(const os::Pixels& value) {
  DropBitmap();
  DropIcon();
  pixels = value;
  FitToPicture();
  Invalidate();
}

void TImage::SetIcon(os::Handle value) {
  DropBitmap();
  DropIcon();
  pixels = os::Pixels{};
  icon = value;
  FitToPicture();
  Invalidate();
}

void TImage::ClearPicture() {
  DropBitmap();
  DropIcon();
  pixels = os::Pixels{};
  Invalidate();
}

os::Size TImage::PictureSize() const {
  if (icon) return os::IconSize(icon);
  return {pixels.width, pixels.height};
}

void TImage::SetAutoSize(bool value) {
  autoSize = value;
  FitToPicture();
}

void TImage::SetTransparent(bool value) {
  if (transparent == value) return;
  transparent = value;
  DropBitmap();
  Invalidate();
}

void TImage::FitToPicture() {
  if (!autoSize || !HasPicture()) return;
  const os::Size s = PictureSize();
  SetBounds(Left(), Top(), s.width, s.height);
}

void TImage::Paint(os::clCanvas& canvas) {
  if (icon) {
    canvas.DrawIcon(icon, {Left(), Top()});
    return;
  }
  if (pixels.width <= 0 || pixels.height <= 0) return;
  if (!bitmap) {
    os::Pixels shown = pixels;
    if (transparent) {
      // The bitmap's own transparent colour is the one of its bottom-left pixel.
      const std::uint32_t key = shown.argb[static_cast<std::size_t>(shown.height - 1) * shown.width] & 0xFFFFFF;
      for (std::uint32_t& p : shown.argb)
        if ((p & 0xFFFFFF) == key) p &= 0xFFFFFF;
    }
    bitmap = os::CreateBitmap(shown);
  }
  if (bitmap) canvas.DrawBitmap(bitmap, {Left(), Top()});
}
}  // namespace ui
