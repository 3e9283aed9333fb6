// The Windows layer of raw device access: the exception guard, positioned transfers,
// control requests and SetupAPI, on the system itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/device_io.h"
#include "os/file.h"
#include "os/setupapi.h"
#include "os/win32/guarded_call.h"

namespace {
// The argument points to a variable that holds the target address, so the first read is valid and
// only the store faults. Volatile keeps the compiler from dropping either access.
void WriteThrough(void* address) {
  const auto at = *static_cast<volatile std::uintptr_t*>(address);
  *reinterpret_cast<volatile int*>(at) = 1;
}

TEST(GuardedCall, AnAccessViolationEndsTheCallWithItsCode) {
  volatile std::uintptr_t address = 16;  // never mapped
  // The second round shows that the guard still works after it has caught an exception once.
  for (int round = 0; round < 2; ++round) {
    std::uint32_t code = 0;
    EXPECT_FALSE(os::win32::GuardedCall(WriteThrough, const_cast<std::uintptr_t*>(&address), code));
    EXPECT_EQ(code, os::kStatusAccessViolation);
  }
  int calls = 0;
  std::uint32_t code = 0;
  EXPECT_TRUE(os::win32::GuardedCall([](void* c) { ++*static_cast<int*>(c); }, &calls, code));
  EXPECT_EQ(calls, 1);
}

TEST(DeviceIo, AnInvalidHandleFails) {
  std::uint8_t buffer[512];
  // Starts at 7 so that the check sees the failed call set it to 0.
  std::uint32_t done = 7;
  EXPECT_FALSE(os::ReadFileAt(os::kInvalidHandle, 0, buffer, sizeof buffer, done));
  EXPECT_EQ(done, 0u);
  std::uint32_t returned = 0;
  EXPECT_FALSE(os::DeviceIoControl(os::kInvalidHandle, os::kIoctlDiskGetLengthInfo, nullptr, 0, buffer, 8, returned));
  EXPECT_EQ(os::LastError(), os::kErrorInvalidHandle);
}

TEST(DeviceIo, TheOffsetPositionsASynchronousTransfer) {
  std::string temp;
  ASSERT_TRUE(os::GetTempPathA(temp));
  const std::string path = temp + "kv-device-io.bin";
  const os::Handle file = os::CreateFileA(path.c_str(), os::kGenericRead | os::kGenericWrite, 0, os::kCreateAlways, 0);
  ASSERT_NE(file, os::kInvalidHandle);
  std::vector<std::uint8_t> block(1024, 0x3D), back(1024);
  std::uint32_t done = 0;
  // Writes 1024 bytes at 66048, so the file ends at 67072 and everything before the block is a gap
  // that reads as zeros.
  ASSERT_TRUE(os::WriteFileAt(file, 0x10000 + 512, block.data(), 1024, done));
  EXPECT_EQ(done, 1024u);
  ASSERT_TRUE(os::ReadFileAt(file, 0x10000 + 512, back.data(), 1024, done));
  EXPECT_EQ(back, block);
  // A transfer that followed the file pointer would continue behind the block. Since back still
  // holds 0x3D from the last read, a 0 shows that offset 0 was really read.
  ASSERT_TRUE(os::ReadFileAt(file, 0, back.data(), 512, done));
  EXPECT_EQ(back[0], 0);
  // Past the end with an offset given: a failure, ERROR_HANDLE_EOF, nothing read.
  EXPECT_FALSE(os::ReadFileAt(file, 0x20000, back.data(), 512, done));
  EXPECT_EQ(os::LastError(), 38u);
  EXPECT_EQ(done, 0u);
  os::CloseHandle(file);
  os::DeleteFileA(path.c_str());
}

TEST(SetupApi, DiskInterfacesEnumerateToTheEnd) {
  const os::Handle set =
      os::SetupDiGetClassDevsA(&os::kGuidDevInterfaceDisk, nullptr, os::kDigcfDeviceInterface | os::kDigcfPresent);
  ASSERT_NE(set, os::kInvalidHandle);
  std::uint32_t index = 0;
  // The call comes before the bound of 1000, so at the normal end LastError belongs to the
  // enumeration. The number of disks depends on the computer and is not checked. Each round starts
  // with a fresh info.
  for (os::DevInfoData info; os::SetupDiEnumDeviceInfo(set, index, info) && index < 1000; info = {}) ++index;
  EXPECT_EQ(os::LastError(), os::kErrorNoMoreItems);
  os::DevInfoData wrong;
  // A structure whose cbSize is not the expected size is refused, even at an index that may exist.
  wrong.cbSize = 32;
  EXPECT_FALSE(os::SetupDiEnumDeviceInfo(set, 0, wrong));
  EXPECT_TRUE(os::SetupDiDestroyDeviceInfoList(set));
}

}  // namespace
