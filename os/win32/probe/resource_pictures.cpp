#include "os/win32/probe/resource_pictures.h"

#include <windows.h>

namespace os::win32 {
bool LoadBitmapResource(std::uint32_t id, LoadedBitmap& out) {
  auto* bitmap = static_cast<HBITMAP>(
      ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (!bitmap) return false;
  DIBSECTION dib;
  const bool ok = ::GetObjectW(bitmap, sizeof dib, &dib) == sizeof dib;
  if (ok) out = {dib.dsBm.bmWidth, dib.dsBm.bmHeight, dib.dsBm.bmBitsPixel};
  ::DeleteObject(bitmap);
  return ok;
}

bool LoadIconResource(std::uint32_t id, int size) {
  auto* icon = static_cast<HICON>(
      ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
  if (!icon) return false;
  ICONINFO info{};
  bool ok = ::GetIconInfo(icon, &info) != 0;
  if (ok) {
    BITMAP bm{};
    ok = info.hbmColor && ::GetObjectW(info.hbmColor, sizeof bm, &bm) && bm.bmWidth == size && bm.bmHeight == size;
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
    if (info.hbmMask) ::DeleteObject(info.hbmMask);
  }
  ::DestroyIcon(icon);
  return ok;
}
}  // namespace os::win32
