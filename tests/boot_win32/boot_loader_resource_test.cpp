// The loader image as the Windows program carries it: resource BINRES 21400 holds the
// assembled loader, byte for byte the image the simulated machine is given, and the
// installer takes it from there.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/boot/boot_area.h"
#include "engine/boot/first_boot_loader.h"
#include "engine/boot/first_boot_loader_layout.h"
#include "resources/boot/first_boot_loader_resources.h"
#include "tests/support/memory_disk.h"

namespace {

TEST(BootLoaderResource, ExecutableCarriesTheAssembledLoader) {
  const auto resource = os::FindProgramResource("BINRES", kFirstBootLoaderResource);
  const os::ResourceBlob& built = FirstBootLoaderResources()[0];
  ASSERT_EQ(resource.size(), built.size);
  EXPECT_TRUE(std::equal(resource.begin(), resource.end(), built.data));
  EXPECT_EQ(FirstBootLoaderImage().size(), boot_loader::kImageBytes);
}

TEST(BootLoaderResource, InstallerWritesTheResourceImage) {
  kvtest::MemoryDisk source(100), destination(100);
  std::uint8_t* mbr0 = source.Sector(0);
  mbr0[mbr::kFirstEntry + mbr::kType] = 0x07;
  mbr0[mbr::kFirstEntry + mbr::kStartLba] = 63;
  mbr0[mbr::kFirstEntry + mbr::kSectorCount] = 37;  // an entry of no sectors holds nothing
  mbr0[mbr::kSignature0] = 0x55;
  mbr0[mbr::kSignature1] = 0xAA;
  ASSERT_EQ(CopyBootArea(source, destination, 512), 0u);
  const auto image = FirstBootLoaderImage();
  std::vector<std::uint8_t> want(image.begin(), image.end());
  want[boot_loader::kSavedMbrLba] = 62;
  EXPECT_TRUE(std::equal(want.begin(), want.end(), destination.Sector(0)));
  EXPECT_TRUE(source.writes.empty());
}

}  // namespace
