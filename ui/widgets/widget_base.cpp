#include "ui/widgets/widget_base.h"

#include "ui/forms/application.h"
#include "ui/forms/image_source.h"

TclUniLabel::TclUniLabel(ui::TForm* owner) : ui::TLabel(owner) { SetTransparent(true); }

TclImage::TclImage(ui::TForm* owner) : ui::TImage(owner) { SetAutoSize(true); }

bool TclResImage::SetImage(std::int32_t id) {
  if (id == imageId) return true;
  imageId = id;
  if (id < 0) return true;
  os::Pixels pixels;
  ui::clImageSource& source = ui::Application().ImageSource();
  const auto rid = static_cast<std::uint32_t>(id);
  const bool loaded = kind == kResPng ? source.LoadPng(rid, pixels) : source.LoadBitmap(rid, pixels);
  if (!loaded) return false;
  SetPicture(pixels);
  return true;
}

TclLabel::TclLabel(ui::TForm* owner) : ui::TLabel(owner) {
  SetTransparent(true);
  SetAutoSize(false);
  SetEndEllipsis(true);
}
