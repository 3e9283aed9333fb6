#pragma once
// Each program's pictures as built-in blobs, drawn at build time by tools/pictures_gen.py,
// for the simulated machine (os::sim::SetProgramResources); the Windows programs carry the
// same pictures as executable resources (<program>_pictures.rc in the build folder).
// Blob types: "BITMAP" holds the DIB a bitmap resource holds (common/dib_image.h reads it),
// "ICON" an icon file (common/icon_file.h).
#include <span>

#include "os/resources.h"

inline constexpr const char* kBitmapBlobType = "BITMAP";
inline constexpr const char* kIconBlobType = "ICON";

std::span<const os::ResourceBlob> KestovarPictureResources();
std::span<const os::ResourceBlob> UninstallPictureResources();
