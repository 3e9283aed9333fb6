// The resource script of one program against the pictures of its simulated build: every
// bitmap loads from the executable at the size and depth of its blob, every icon at each
// size its icon file holds, and nothing the script lacks.
#include <gtest/gtest.h>

#include <string>

#include "common/pictures/dib_image.h"
#include "common/pictures/icon_file.h"
#include "os/win32/probe/resource_pictures.h"
#include "resources/pictures/picture_ids.h"
#include "resources/pictures/picture_resources.h"

namespace {
#ifdef KV_PICTURES_UNINSTALL
const auto kResources = UninstallPictureResources;
#else
const auto kResources = KestovarPictureResources;
#endif

TEST(ResourcePictures, EveryBitmapAndIconLoadsAsItsBlobDescribesIt) {
  int bitmaps = 0, icons = 0;
  for (const os::ResourceBlob& blob : kResources()) {
    const std::span<const std::uint8_t> bytes(blob.data, blob.size);
    PixelImage image;
    if (std::string(blob.type) == kBitmapBlobType) {
      ASSERT_EQ(ReadDib(bytes, image), PictureError::kNone) << blob.id;
      os::win32::LoadedBitmap loaded;
      ASSERT_TRUE(os::win32::LoadBitmapResource(blob.id, loaded)) << blob.id;
      EXPECT_EQ(loaded.width, static_cast<int>(image.width)) << blob.id;
      EXPECT_EQ(loaded.height, static_cast<int>(image.height)) << blob.id;
      EXPECT_EQ(loaded.bitsPerPixel, 32) << blob.id;
      ++bitmaps;
    } else {
      ASSERT_EQ(std::string(blob.type), kIconBlobType);
      for (std::uint32_t size : {16u, 32u, 48u}) {
        if (ReadIconFile(bytes, size, image) != PictureError::kNone) continue;
        EXPECT_TRUE(os::win32::LoadIconResource(blob.id, static_cast<int>(size))) << blob.id << " at " << size;
      }
      ++icons;
    }
  }
#ifdef KV_PICTURES_UNINSTALL
  EXPECT_EQ(bitmaps, 7);
  EXPECT_EQ(icons, 1);
#else
  EXPECT_EQ(bitmaps, 27);
  EXPECT_EQ(icons, 4);
#endif
  os::win32::LoadedBitmap none;
  EXPECT_FALSE(os::win32::LoadBitmapResource(21999, none));
}
}  // namespace
