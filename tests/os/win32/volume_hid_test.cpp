// The Windows layer of drive letters, volumes and the HID library, on the system itself.
#include <gtest/gtest.h>

#include <string>

#include "os/file.h"
#include "os/hid.h"
#include "os/volume.h"

namespace {
TEST(Volumes, TheSystemDriveIsAFixedLetterWithSpaceAndATarget) {
  // Bit 0 stands for A, so C is bit 2 and the mask must contain 4.
  const std::uint32_t mask = os::GetLogicalDrives();
  ASSERT_NE(mask & (1u << ('C' - 'A')), 0u);
  EXPECT_EQ(os::GetDriveTypeA("C:\\"), os::kDriveFixed);
  std::uint64_t freeToCaller = 0, total = 0, totalFree = 0;
  ASSERT_TRUE(os::GetDiskFreeSpaceExA("C:\\", &freeToCaller, &total, &totalFree));
  EXPECT_GT(total, 0u);
  EXPECT_LE(totalFree, total);
  char target[260] = {};
  const std::uint32_t chars = os::QueryDosDeviceA("C:", target, sizeof target);
  ASSERT_GT(chars, 0u);
  EXPECT_EQ(target[0], '\\');
  char label[261] = {}, fileSystem[64] = {};
  EXPECT_TRUE(os::GetVolumeInformationA("C:\\", label, sizeof label, fileSystem, sizeof fileSystem));
  // A letter no drive has.
  for (int i = 25; i >= 0; --i) {
    // The search runs down from Z and stops at the first clear bit. With all 26 letters in use,
    // nothing is checked here.
    if (mask & (1u << i)) continue;
    const char root[] = {static_cast<char>('A' + i), ':', '\\', '\0'};
    EXPECT_EQ(os::GetDriveTypeA(root), os::kDriveNoRootDir);
    EXPECT_FALSE(os::GetDiskFreeSpaceExA(root, nullptr, nullptr, nullptr));
    break;
  }
}

TEST(HidLibrary, BindsFromTheSystemFolderAndAnswersTheInterfaceClass) {
  os::Guid guid;
  // Holds only while nothing else in the process has bound the library, so the unbind at the end
  // matters to later tests.
  EXPECT_FALSE(os::HidD_GetHidGuid(guid));
  ASSERT_TRUE(os::BindHidLibrary());
  // Binding again succeeds but is not counted: the single unbind below undoes both calls.
  EXPECT_TRUE(os::BindHidLibrary());
  EXPECT_TRUE(os::IsHidEntryBound(os::HidEntry::GetAttributes));
  ASSERT_TRUE(os::HidD_GetHidGuid(guid));
  const os::Guid expected = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
  EXPECT_EQ(guid, expected);
  // Only the first byte is set. Read as a little-endian 32-bit field, it gives the record's own
  // size. The call must then fail because of the handle.
  std::uint8_t attributes[os::kHiddAttributesBytes] = {os::kHiddAttributesBytes};
  EXPECT_FALSE(os::HidD_GetAttributes(os::kInvalidHandle, attributes));
  os::UnbindHidLibrary();
  EXPECT_FALSE(os::IsHidEntryBound(os::HidEntry::GetAttributes));
  EXPECT_FALSE(os::HidD_GetHidGuid(guid));
}
}  // namespace
