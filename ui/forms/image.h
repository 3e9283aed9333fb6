#pragma once
// A picture on its form: a bitmap, or a shell icon. A transparent bitmap leaves out the
// pixels of its bottom-left pixel's colour (and a PNG its transparent pixels); with
// auto-size the control takes the picture's size.
#include <cstdint>

#include "ui/forms/control.h"

namespace ui {
class TImage : public TControl {
public:
  explicit TImage(TForm* owner);
  ~TImage() override;

  void SetPicture(const os::Pixels& pixels);
  // A shell icon, destroyed with the picture.
  void SetIcon(os::Handle icon);
  void ClearPicture();
  bool HasPicture() const { return pixels.width > 0 || icon != 0; }
  os::Size PictureSize() const;
  const os::Pixels& Picture() const { return pixels; }
  os::Handle Icon() const { return icon; }

  bool AutoSize() const { return autoSize; }
  void SetAutoSize(bool value);
  bool Transparent() const { return transparent; }
  void SetTransparent(bool value);

  void Paint(os::clCanvas& canvas) override;

private:
  void DropBitmap();
  void DropIcon();
  void FitToPicture();
  os::Pixels pixels;
  os::Handle icon = 0;
  os::Handle bitmap = 0;  // made from pixels on the first paint after a change
  bool autoSize = false;
  bool transparent = false;
};
}  // namespace ui
