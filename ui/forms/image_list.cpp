/*
 * Keeps pictures of one size in a vector; a pointer from Get holds until the next Add, which may
 * move them.
 */
#include "ui/forms/image_list.h"

namespace ui {
int TImageList::Add(const os::Pixels& picture) {
  if (picture.width != width || picture.height != height) return -1;
  pictures.push_back(picture);
  return Count() - 1;
}

const os::Pixels* TImageList::Get(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return &pictures[static_cast<std::size_t>(index)];
}
}  // namespace ui
