#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/system/product_registry.h"
#include "common/system/registry_key.h"
#include "os/registry.h"
#include "sim_fixture.h"

namespace {
void Set(os::Handle root, const char* path, const char* name, const char* value) {
  clRegistryKey key = OpenRegistryKey(root, path, RegistryAccess::kCreateIfMissing);
  ASSERT_TRUE(key.IsOpen()) << path;
  ASSERT_EQ(os::RegSetValueExA(key.Handle(), name, os::kRegSz, reinterpret_cast<const std::uint8_t*>(value),
                               static_cast<std::uint32_t>(std::strlen(value) + 1)),
            0);
}
}  // namespace

class RegistryOnSim : public simtest::SimMachine {};

TEST_F(RegistryOnSim, AutostartRemovalReportsARefusedMachineKey) {
  Set(os::kHkeyLocalMachine, kRunKeyPath, "Kestovar", "C:\\x.exe");
  Set(os::kHkeyCurrentUser, kRunKeyPath, "Kestovar", "C:\\x.exe");
  Machine().administrator = false;
  EXPECT_FALSE(RemoveAutostartValue("Kestovar"));
  EXPECT_EQ(ReadRegistryString(os::kHkeyLocalMachine, kRunKeyPath, "Kestovar"), "C:\\x.exe");
  EXPECT_EQ(ReadRegistryString(os::kHkeyCurrentUser, kRunKeyPath, "Kestovar"), "");
  Machine().administrator = true;
  EXPECT_TRUE(RemoveAutostartValue("Kestovar"));
  EXPECT_EQ(ReadRegistryString(os::kHkeyLocalMachine, kRunKeyPath, "Kestovar"), "");
}

TEST_F(RegistryOnSim, AKeyThatStaysIsReported) {
  Set(os::kHkeyLocalMachine, "Software\\TAVK\\Kestovar\\Sub", "v", "1");
  Machine().administrator = false;
  EXPECT_FALSE(DeleteProductKey("Kestovar"));
  Machine().administrator = true;
  EXPECT_TRUE(DeleteProductKey("Kestovar"));
  EXPECT_FALSE(OpenRegistryKey(os::kHkeyLocalMachine, "Software\\TAVK\\Kestovar", RegistryAccess::kReadOnly).IsOpen());
  EXPECT_TRUE(OpenRegistryKey(os::kHkeyLocalMachine, "Software\\TAVK", RegistryAccess::kReadOnly).IsOpen());
}

TEST_F(RegistryOnSim, ClassDescriptionsAndServicesPerFamily) {
  Set(os::kHkeyLocalMachine, "System\\CurrentControlSet\\Control\\Class\\{36fc9e60}\\0001", "DriverDesc", "NT text");
  Set(os::kHkeyLocalMachine, "System\\CurrentControlSet\\Services\\Class\\{36fc9e60}\\0001", "DriverDesc",
      "9x text");
  BlockPtr<char> nt = DeviceClassDescription("{36fc9e60}\\0001");
  ASSERT_TRUE(nt);
  EXPECT_STREQ(nt.get(), "NT text");
  UseWindows98();
  BlockPtr<char> old = DeviceClassDescription("{36fc9e60}\\0001");
  ASSERT_TRUE(old);
  EXPECT_STREQ(old.get(), "9x text");
  EXPECT_EQ(ServiceKeyPath("ZARARORA"), "");
}

TEST_F(RegistryOnSim, CompatibilityLayerPerRelease) {
  struct Case {
    const char* what;
    void (RegistryOnSim::*use)();
    bool machineLeft, userLeft;
  };
  const Case cases[] = {
      {"XP leaves both", &RegistryOnSim::UseWindowsXp, true, true},
      {"7 x86 deletes both", &RegistryOnSim::UseWindows7x86, false, false},
      {"Vista x64 only the user's", &RegistryOnSim::UseVistaX64, true, false},
  };
  const char* exe = "C:\\Program Files\\Kestovar\\Kestovar.exe";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    (this->*c.use)();
    Set(os::kHkeyLocalMachine, kLayersKeyPath, exe, "RUNASADMIN");
    Set(os::kHkeyCurrentUser, kLayersKeyPath, exe, "RUNASADMIN");
    RemoveRunAsAdminLayer(exe);
    EXPECT_EQ(!ReadRegistryString(os::kHkeyLocalMachine, kLayersKeyPath, exe).empty(), c.machineLeft);
    EXPECT_EQ(!ReadRegistryString(os::kHkeyCurrentUser, kLayersKeyPath, exe).empty(), c.userLeft);
  }
}

TEST_F(RegistryOnSim, HandleOfADeletedKeyFails) {
  Set(os::kHkeyCurrentUser, "Software\\KvGone", "v", "1");
  clRegistryKey key = OpenRegistryKey(os::kHkeyCurrentUser, "Software\\KvGone", RegistryAccess::kReadOnly);
  ASSERT_TRUE(DeleteRegistryKey(os::kHkeyCurrentUser, "Software\\KvGone"));
  EXPECT_EQ(key.ReadString("v"), "");
  std::uint32_t values = 0;
  EXPECT_EQ(os::RegQueryInfoKeyA(key.Handle(), nullptr, &values), static_cast<std::int32_t>(os::kErrorKeyDeleted));
}
