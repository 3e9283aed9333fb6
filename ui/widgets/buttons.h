#pragma once
// Clickable captions: the plain button, the framed label button, and the image buttons
// with their normal, disabled and hot pictures.
#include <cstdint>

#include "ui/widgets/widget_base.h"

// A clickable Unicode caption, centred and word-wrapped, with a hand cursor.
class TclButton : public TclUniLabel {
public:
  explicit TclButton(ui::TForm* owner);
  void SetParent(ui::TForm* form) override;
  virtual TclClickHandler GetClickHandler() const { return onClick; }
  virtual void SetClickHandler(TclClickHandler handler) { onClick = std::move(handler); }

  os::Color normalFont = 0;                           // black
  os::Color disabledFont = os::Rgb(0xFF, 0xFF, 0xFF);  // white
};

// A caption in a 1-pixel frame on a coloured background, hot while the pointer is on it.
class TclLabelButton : public TclButton {
public:
  explicit TclLabelButton(ui::TForm* owner);

  int GetLeft() const override { return frame->Left(); }
  int GetTop() const override { return frame->Top(); }
  int GetWidth() const override { return frame->Width(); }
  int GetHeight() const override { return frame->Height(); }
  void SetLeft(int left) override;
  void SetTop(int top) override;
  void SetWidth(int width) override;
  void SetHeight(int height) override;
  void SetButtonBounds(int left, int top, int width, int height);
  bool GetEnabled() const override { return enabledFlag; }
  void SetEnabled(bool value) override;
  void SetClickHandler(TclClickHandler handler) override;
  TclClickHandler GetClickHandler() const override { return storedClick; }
  void SetAutoSizeAll(bool value) override;
  void SetParent(ui::TForm* form) override;
  void SetAnchors(ui::Anchors value) override;
  void SetVisible(bool value) override;
  void BringToFront() override;
  void MouseEnter() override;
  void MouseLeave() override;
  // Colours and pen for the state.
  void Repaint();
  bool Hot() const { return hot; }
  TclCustomBox* Frame() const { return frame; }

  TclCustomBox* frame;
  bool hot = false;
  bool enabledFlag = true;
  TclClickHandler storedClick;
  bool borderFollowsFont = true;
  os::Color normalFontColor = 0;
  os::Color disabledFontColor = os::Rgb(0x80, 0x80, 0x80);
  os::Color hotFontColor = os::Rgb(0x80, 0x00, 0x80);
  os::Color hotBackColor = os::Rgb(0xFF, 0xFF, 0xFF);
  os::Color normalBackColor = os::Rgb(0xFF, 0xFF, 0xFF);
  os::Color disabledBackColor = os::Rgb(0xFF, 0xFF, 0xFF);

private:
  void PlaceCaption();
};

// An image with a transparent caption over it.
class TclImageButton : public TclButton {
public:
  explicit TclImageButton(ui::TForm* owner);

  int GetLeft() const override { return image->Left(); }
  int GetTop() const override { return image->Top(); }
  int GetWidth() const override { return image->Width(); }
  int GetHeight() const override { return image->Height(); }
  void SetLeft(int left) override;
  void SetTop(int top) override;
  void SetWidth(int width) override;
  void SetHeight(int height) override;
  bool GetEnabled() const override { return image->Enabled(); }
  void SetEnabled(bool value) override;
  void SetClickHandler(TclClickHandler handler) override;
  TclClickHandler GetClickHandler() const override { return storedClick; }
  void SetTransparentAll(bool value) override;
  void SetParent(ui::TForm* form) override;
  void SetAnchors(ui::Anchors value) override;
  void SetVisible(bool value) override;
  void Click() override;

  virtual void SetMargin(int value);
  virtual void UpdateCursor();
  void BringToFront() override;
  virtual void Refresh();

  TclResImage* image;
  int margin = 0;
  std::int32_t normalId = -1;
  std::int32_t disabledId = -1;
  TclClickHandler storedClick;

protected:
  void PlaceCaption();
};

// An image button with a picture of its own while the pointer is on it.
class TclHotImageButton : public TclImageButton {
public:
  explicit TclHotImageButton(ui::TForm* owner) : TclImageButton(owner) {}
  void MouseEnter() override;
  void MouseLeave() override;
  void Refresh() override;

  bool hot = false;
  std::int32_t hotId = -1;
};
