#pragma once
// The widget family's base: the framework's label, image and shape behind the uniform
// operations of TControl (parent, anchors, visibility, position, size, enabled state,
// click handler, z-order), so that composite widgets forward each to their parts.
#include <cstdint>
#include <functional>
#include <string>

#include "ui/forms/image.h"
#include "ui/forms/label.h"
#include "ui/forms/shape.h"

// A click handler: a callable with whatever context it captured; empty for none.
using TclClickHandler = std::function<void(ui::TControl* sender)>;

// A graphic control that shows nothing by itself.
class TclCustomControl : public ui::TControl {
public:
  explicit TclCustomControl(ui::TForm* owner) : ui::TControl(owner) {}
  virtual void SetAlignment(ui::Alignment value) {}
  virtual void SetCursorShape(os::CursorShape shape) { SetCursor(shape); }
  virtual TclClickHandler GetClickHandler() const { return onClick; }
  virtual void SetClickHandler(TclClickHandler handler) { onClick = std::move(handler); }
  void BringToFront() override {}
};

// A Unicode text; transparent.
class TclUniLabel : public ui::TLabel {
public:
  explicit TclUniLabel(ui::TForm* owner);
  virtual void SetTransparentAll(bool value) { SetTransparent(value); }
  virtual bool GetAutoSize() const { return AutoSize(); }
  virtual void SetAutoSizeAll(bool value) { SetAutoSize(value); }
};

// A picture; auto-sized.
class TclImage : public ui::TImage {
public:
  explicit TclImage(ui::TForm* owner);
  virtual void SetAutoSizeAll(bool value) { SetAutoSize(value); }
};

// Picture sources of TclResImage.
inline constexpr int kResBitmap = 1;  // a bitmap resource
inline constexpr int kResPng = 2;     // a PNG picture in a "BINRES" resource

// A picture from the program's resources.
class TclResImage : public TclImage {
public:
  explicit TclResImage(ui::TForm* owner) : TclImage(owner) {}
  // Nothing when the id is the current one; -1 loads nothing. false when the picture
  // could not be had (the id is kept, the old picture stays).
  bool SetImage(std::int32_t id);
  std::int32_t ImageId() const { return imageId; }

  std::int32_t imageId = -1;
  int kind = kResBitmap;
};

// A rectangle with pen and brush.
class TclCustomBox : public ui::TShape {
public:
  explicit TclCustomBox(ui::TForm* owner) : ui::TShape(owner) {}
  virtual TclClickHandler GetClickHandler() const { return onClick; }
  virtual void SetClickHandler(TclClickHandler handler) { onClick = std::move(handler); }
};

// A text cut with an ellipsis at its end when it does not fit; transparent, not auto-sized.
class TclLabel : public ui::TLabel {
public:
  explicit TclLabel(ui::TForm* owner);
  virtual void SetTransparentAll(bool value) { SetTransparent(value); }
};
