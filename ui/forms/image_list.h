#pragma once
// Pictures of one size kept together and handed out by index (the tray's state icons).
#include <vector>

#include "os/gui.h"

namespace ui {
class TImageList {
public:
  TImageList(int width, int height) : width(width), height(height) {}
  int Width() const { return width; }
  int Height() const { return height; }
  // The index of the added picture; -1 when its size is not the list's.
  int Add(const os::Pixels& picture);
  int Count() const { return static_cast<int>(pictures.size()); }
  // none for an index out of range.
  const os::Pixels* Get(int index) const;

private:
  int width;
  int height;
  std::vector<os::Pixels> pictures;
};
}  // namespace ui
