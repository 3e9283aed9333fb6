// The pictures each program carries: every number the windows load, at its size, drawn
// (not blank), the state variants of a button told apart, and the icons with their sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "common/pictures/dib_image.h"
#include "common/pictures/icon_file.h"
#include "os/sim/resources.h"
#include "resources/pictures/picture_ids.h"
#include "resources/pictures/picture_resources.h"

namespace {
struct Expected {
  std::uint32_t id;
  std::uint32_t width;
  std::uint32_t height;
};

// The resource tables of the windows that load these pictures.
const Expected kKestovarBitmaps[] = {
    {21201, 16, 17}, {21202, 16, 17}, {21203, 16, 17}, {21204, 16, 17}, {21205, 16, 17}, {21206, 16, 17},
    {21210, 32, 32}, {21211, 32, 32}, {21212, 32, 32}, {21213, 32, 32}, {21300, 149, 28}, {21304, 130, 40},
    {21400, 417, 260}, {21402, 25, 25}, {21405, 25, 25}, {21408, 25, 25}, {21410, 21, 14}, {21420, 431, 139},
    {21422, 12, 12}, {21423, 50, 28}, {21424, 50, 28}, {21425, 50, 28}, {21426, 50, 28}, {21427, 173, 51},
    {21428, 173, 51}, {21429, 173, 51}, {21430, 44, 29},
};
const Expected kUninstallBitmaps[] = {
    {21210, 32, 32}, {21211, 32, 32}, {21212, 32, 32}, {21213, 32, 32},
    {21300, 149, 28}, {21302, 353, 109}, {21304, 12, 10},
};

class ProgramPictures : public ::testing::Test {
protected:
  void TearDown() override { os::sim::SetProgramResources({}); }

  static PixelImage Bitmap(std::uint32_t id) {
    PixelImage image;
    const auto blob = os::FindProgramResource(kBitmapBlobType, id);
    EXPECT_FALSE(blob.empty()) << id;
    EXPECT_EQ(ReadDib(blob, image), PictureError::kNone) << id;
    return image;
  }
  static PixelImage Icon(std::uint32_t id, std::uint32_t size) {
    PixelImage image;
    const auto blob = os::FindProgramResource(kIconBlobType, id);
    EXPECT_FALSE(blob.empty()) << id;
    EXPECT_EQ(ReadIconFile(blob, size, image), PictureError::kNone) << id << " at " << size;
    return image;
  }
};

std::size_t DistinctPixels(const PixelImage& image) {
  std::set<std::uint32_t> seen;
  for (std::size_t i = 0; i + 3 < image.bgra.size(); i += 4)
    if (image.bgra[i + 3] != 0)
      seen.insert(image.bgra[i] | image.bgra[i + 1] << 8 | image.bgra[i + 2] << 16 | std::uint32_t{image.bgra[i + 3]} << 24);
  return seen.size();
}

std::uint8_t Alpha(const PixelImage& image, std::uint32_t x, std::uint32_t y) {
  return image.bgra[(std::size_t{y} * image.width + x) * 4 + 3];
}

void ExpectAll(std::span<const Expected> table) {
  for (const Expected& e : table) {
    PixelImage image;
    const auto blob = os::FindProgramResource(kBitmapBlobType, e.id);
    ASSERT_FALSE(blob.empty()) << e.id;
    ASSERT_EQ(ReadDib(blob, image), PictureError::kNone) << e.id;
    EXPECT_EQ(image.width, e.width) << e.id;
    EXPECT_EQ(image.height, e.height) << e.id;
    // Drawn: a shape over a transparent ground, or an opaque picture of several colours.
    std::size_t covered = 0;
    for (std::size_t i = 3; i < image.bgra.size(); i += 4) covered += image.bgra[i] != 0;
    const std::size_t pixels = image.bgra.size() / 4;
    if (covered < pixels) {
      EXPECT_GE(covered * 20, pixels) << e.id << ": less than 5% of it is drawn";
    } else {
      EXPECT_GE(DistinctPixels(image), 3u) << e.id;
    }
  }
}

TEST_F(ProgramPictures, TheMainProgramCarriesEveryBitmapAtItsSize) {
  os::sim::SetProgramResources(KestovarPictureResources());
  ExpectAll(kKestovarBitmaps);
}

TEST_F(ProgramPictures, TheUninstallerCarriesItsOwnSetAndNotTheMainProgramsButtons) {
  os::sim::SetProgramResources(UninstallPictureResources());
  ExpectAll(kUninstallBitmaps);
  for (std::uint32_t id : {pic::kCheckBoxChecked, pic::kBanner, pic::kMenuButtonHot, pic::kAboutArtwork})
    EXPECT_TRUE(os::FindProgramResource(kBitmapBlobType, id).empty()) << id;
}

TEST_F(ProgramPictures, EachStateOfAButtonLooksDifferent) {
  os::sim::SetProgramResources(KestovarPictureResources());
  const std::vector<std::vector<std::uint32_t>> families = {
      {pic::kMenuButtonHot, pic::kMenuButtonNormal, pic::kMenuButtonDisabled},
      {pic::kCheckBoxChecked, pic::kCheckBoxCheckedDisabled, pic::kCheckBoxUnchecked, pic::kCheckBoxUncheckedDisabled,
       pic::kCheckBoxThird, pic::kCheckBoxThirdDisabled},
      {pic::kTransferArrow1, pic::kTransferArrow2, pic::kTransferArrow3, pic::kTransferArrow4},
      {pic::kMessageInformation, pic::kMessageWarning, pic::kMessageError, pic::kMessageQuestion},
      {pic::kSetupButton, pic::kHelpButton, pic::kAboutButton},
  };
  for (const auto& family : families)
    for (std::size_t a = 0; a < family.size(); ++a)
      for (std::size_t b = a + 1; b < family.size(); ++b)
        EXPECT_NE(Bitmap(family[a]).bgra, Bitmap(family[b]).bgra) << family[a] << " and " << family[b];
}

TEST_F(ProgramPictures, OpaquePicturesCoverEveryPixelAndOthersShowTheirBackground) {
  os::sim::SetProgramResources(KestovarPictureResources());
  // Drawn as opaque images over strips of their own: no pixel may let the strip through.
  for (std::uint32_t id : {pic::kBanner, pic::kAboutArtwork, pic::kMenuButtonNormal, pic::kMenuButtonHot,
                           pic::kMenuButtonDisabled}) {
    const PixelImage image = Bitmap(id);
    for (std::size_t i = 3; i < image.bgra.size(); i += 4) ASSERT_EQ(image.bgra[i], 0xFF) << id;
  }
  // Round and small shapes leave their corners to the window, and a transparent pixel has
  // the colour of the window it is made for (the grip's #012C1A, the title strip's black).
  const struct {
    std::uint32_t id;
    std::uint32_t background;  // 0xRRGGBB
  } cases[] = {{pic::kResizeGrip, 0x012C1A}, {pic::kProductTitle, 0x000000}, {pic::kMessageError, 0x145138},
               {pic::kSetupButton, 0x1B4132}, {pic::kCheckBoxChecked, 0xFFFFFF}};
  for (const auto& c : cases) {
    const PixelImage image = Bitmap(c.id);
    ASSERT_EQ(Alpha(image, 0, 0), 0) << c.id;
    const std::uint32_t colour = image.bgra[0] | image.bgra[1] << 8 | image.bgra[2] << 16;
    EXPECT_EQ(colour, c.background) << c.id;
  }
}

TEST_F(ProgramPictures, ProgramAndStateIconsHaveTheirSizesAndRoundedCorners) {
  const struct {
    std::span<const os::ResourceBlob> (*resources)();
    std::uint32_t id;
    std::vector<std::uint32_t> sizes;
  } cases[] = {
      {KestovarPictureResources, pic::kProgramIcon, {16, 32, 48}},
      {UninstallPictureResources, pic::kProgramIcon, {16, 32, 48}},
      {KestovarPictureResources, pic::kStateIconIdle, {16}},
      {KestovarPictureResources, pic::kStateIconReady, {16}},
      {KestovarPictureResources, pic::kStateIconCloning, {16}},
  };
  for (const auto& c : cases) {
    os::sim::SetProgramResources(c.resources());
    for (std::uint32_t size : c.sizes) {
      const PixelImage image = Icon(c.id, size);
      ASSERT_EQ(image.width, size) << c.id;
      EXPECT_EQ(Alpha(image, 0, 0), 0) << c.id << " at " << size;
      EXPECT_EQ(Alpha(image, size / 2, size / 2), 0xFF) << c.id << " at " << size;
    }
    PixelImage none;
    EXPECT_EQ(ReadIconFile(os::FindProgramResource(kIconBlobType, c.id), 24, none), PictureError::kUnsupported);
  }
  os::sim::SetProgramResources(KestovarPictureResources());
  const PixelImage idle = Icon(pic::kStateIconIdle, 16), ready = Icon(pic::kStateIconReady, 16),
                   cloning = Icon(pic::kStateIconCloning, 16);
  EXPECT_NE(idle.bgra, ready.bgra);
  EXPECT_NE(ready.bgra, cloning.bgra);
  const PixelImage kestovar = Icon(pic::kProgramIcon, 32);
  os::sim::SetProgramResources(UninstallPictureResources());
  EXPECT_NE(Icon(pic::kProgramIcon, 32).bgra, kestovar.bgra);
}
}  // namespace
