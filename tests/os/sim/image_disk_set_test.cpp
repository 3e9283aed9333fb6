/*
 * Puts two image disks into a set and finds them again by position and, through the clDiskLookup
 * interface, by disk number. A disk marked as removed is hidden from the lookup by number.
 */
#include "os/sim/devices/image_disk_set.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace {
TEST(ImageDiskSet, FindsPresentDisksByNumber) {
  kvtest::TempDir dir;
  clImageDiskSet set;
  clImageDisk* first = set.Add(clImageDisk::Create((dir / "a.img").string(), 512, 8, 1));
  clImageDisk* second = set.Add(clImageDisk::Create((dir / "b.img").string(), 4096, 8, 2));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(set.Add(nullptr), nullptr);
  EXPECT_EQ(set.Count(), 2u);
  EXPECT_EQ(set.At(1), second);
  EXPECT_EQ(set.At(2), nullptr);

  // Numbers come from Create's last argument, not from the position: number 1 is the first disk,
  // while At(1) is the second.
  clDiskLookup& lookup = set;
  EXPECT_EQ(lookup.FindDiskByNumber(1), first);
  EXPECT_EQ(lookup.FindDiskByNumber(2), second);
  EXPECT_EQ(lookup.FindDiskByNumber(3), nullptr);
  EXPECT_EQ(lookup.FindDiskByNumber(-1), nullptr);

  // A pulled-out disk is not found, and is found again once it is back.
  second->Faults().removed = true;
  EXPECT_EQ(lookup.FindDiskByNumber(2), nullptr);
  second->Faults().removed = false;
  EXPECT_EQ(lookup.FindDiskByNumber(2), second);
}
}  // namespace
