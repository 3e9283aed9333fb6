#include <gtest/gtest.h>

#include "common/system/os_version.h"
#include "common/system/product_registry.h"
#include "common/system/registry_key.h"
#include "os/file.h"
#include "sys_scratch.h"

using systest::KeyExists;
using systest::ScratchKey;
using systest::SetString;

TEST(Registry, ReadsStringValuesAndNothingElse) {
  ScratchKey key(os::kHkeyCurrentUser, "Software");
  SetString(os::kHkeyCurrentUser, key.path(), "Name", "Kestovar");
  EXPECT_EQ(ReadRegistryString(os::kHkeyCurrentUser, key.path().c_str(), "Name"), "Kestovar");
  EXPECT_EQ(ReadRegistryString(os::kHkeyCurrentUser, key.path().c_str(), "Missing"), "");
  EXPECT_EQ(ReadRegistryString(os::kHkeyCurrentUser, (key.path() + "\\Nowhere").c_str(), "Name"), "");

  clRegistryKey open = OpenRegistryKey(os::kHkeyCurrentUser, key.path().c_str(), RegistryAccess::kWrite);
  ASSERT_TRUE(open.IsOpen());
  const std::uint8_t number[4] = {1, 0, 0, 0};
  ASSERT_EQ(os::RegSetValueExA(open.Handle(), "Number", os::kRegDword, number, 4), 0);
  // A string stored without its terminator still reads as its characters only.
  const std::uint8_t bare[3] = {'a', 'b', 'c'};
  ASSERT_EQ(os::RegSetValueExA(open.Handle(), "Bare", os::kRegSz, bare, 3), 0);
  EXPECT_EQ(open.ReadString("Number"), "");
  EXPECT_EQ(open.ReadString("Bare"), "abc");
  EXPECT_EQ(open.ValueCount(), 3u);
}

TEST(Registry, ReadOnlyOpenNeverCreates) {
  ScratchKey key(os::kHkeyCurrentUser, "Software");
  EXPECT_FALSE(OpenRegistryKey(os::kHkeyCurrentUser, key.path().c_str(), RegistryAccess::kReadOnly).IsOpen());
  EXPECT_FALSE(KeyExists(os::kHkeyCurrentUser, key.path()));
  EXPECT_TRUE(OpenRegistryKey(os::kHkeyCurrentUser, key.path().c_str(), RegistryAccess::kCreateIfMissing).IsOpen());
  EXPECT_TRUE(KeyExists(os::kHkeyCurrentUser, key.path()));
}

TEST(Registry, DeletingValuesToleratesWhatIsMissing) {
  ScratchKey key(os::kHkeyCurrentUser, "Software");
  EXPECT_FALSE(DeleteRegistryValue(os::kHkeyCurrentUser, key.path().c_str(), "Value"));  // no key
  SetString(os::kHkeyCurrentUser, key.path(), "Value", "x");
  EXPECT_TRUE(DeleteRegistryValue(os::kHkeyCurrentUser, key.path().c_str(), "Value"));
  EXPECT_EQ(ReadRegistryString(os::kHkeyCurrentUser, key.path().c_str(), "Value"), "");
  EXPECT_TRUE(DeleteRegistryValue(os::kHkeyCurrentUser, key.path().c_str(), "Value"));  // gone already
}

TEST(Registry, DeletesAKeyWithEverythingBelowIt) {
  ScratchKey key(os::kHkeyCurrentUser, "Software");
  SetString(os::kHkeyCurrentUser, key.path() + "\\A\\B\\C", "v", "1");
  SetString(os::kHkeyCurrentUser, key.path() + "\\A\\D", "v", "2");
  SetString(os::kHkeyCurrentUser, key.path(), "v", "3");
  EXPECT_TRUE(DeleteRegistryKey(os::kHkeyCurrentUser, key.path().c_str()));
  EXPECT_FALSE(KeyExists(os::kHkeyCurrentUser, key.path()));
  EXPECT_TRUE(DeleteRegistryKey(os::kHkeyCurrentUser, key.path().c_str()));  // nothing left to delete
  EXPECT_FALSE(DeleteRegistryKey(os::kHkeyCurrentUser, ""));
  EXPECT_TRUE(KeyExists(os::kHkeyCurrentUser, "Software"));
}

TEST(Registry, ThirtyTwoBitProgramsSeeTheirOwnSoftwareKey) {
  ScratchKey key(os::kHkeyLocalMachine, "Software");
  SetString(os::kHkeyLocalMachine, key.path(), "v", "1");
  EXPECT_TRUE(KeyExists(os::kHkeyLocalMachine, key.path()));
  const std::string redirected = "Software\\Wow6432Node\\" + key.name();
  if (Is64BitWindows()) {
    EXPECT_TRUE(KeyExists(os::kHkeyLocalMachine, redirected, os::kKeyWow64_64Key));
    EXPECT_FALSE(KeyExists(os::kHkeyLocalMachine, key.path(), os::kKeyWow64_64Key));
  } else {
    EXPECT_TRUE(KeyExists(os::kHkeyLocalMachine, key.path(), os::kKeyWow64_64Key));
  }
}

namespace {
// A component key of the test's own under Software\TAVK.
class ComponentKey : public ::testing::Test {
protected:
  ComponentKey() : makerExisted_(KeyExists(os::kHkeyLocalMachine, kMakerKeyPath)) {}
  ~ComponentKey() override {
    DeleteRegistryKey(os::kHkeyLocalMachine, component_.path().c_str());
    if (!makerExisted_) DeleteRegistryKey(os::kHkeyLocalMachine, kMakerKeyPath);
  }
  std::string UsedPath() const { return component_.path() + "\\Used"; }
  bool makerExisted_;
  ScratchKey component_{os::kHkeyLocalMachine, kMakerKeyPath};
};

struct UseCase {
  const char* what;
  std::vector<const char*> values;  // none: no Used key at all
  bool keyExists;
  bool usedByOthers;
};
}  // namespace

TEST_F(ComponentKey, UsedByOthersFollowsTheOtherProductsValues) {
  const UseCase cases[] = {
      {"no Used key", {}, false, false},
      {"empty Used key", {}, true, false},
      {"only our product", {"KvProduct"}, true, false},
      {"only our product, other case", {"KVPRODUCT"}, true, false},
      {"ours and another", {"KvProduct", "OtherProduct"}, true, true},
      {"only another", {"OtherProduct"}, true, true},
  };
  const std::string component = component_.name();
  for (const UseCase& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteRegistryKey(os::kHkeyLocalMachine, UsedPath().c_str());
    if (c.keyExists)
      OpenRegistryKey(os::kHkeyLocalMachine, UsedPath().c_str(), RegistryAccess::kCreateIfMissing);
    for (const char* value : c.values) SetString(os::kHkeyLocalMachine, UsedPath(), value, "");
    EXPECT_EQ(IsUsedByOthers(component.c_str(), "KvProduct"), c.usedByOthers);
  }
}

TEST_F(ComponentKey, RemovingOurUseLeavesTheOthers) {
  SetString(os::kHkeyLocalMachine, UsedPath(), "KvProduct", "");
  SetString(os::kHkeyLocalMachine, UsedPath(), "OtherProduct", "");
  EXPECT_TRUE(RemoveProductUse(component_.name().c_str(), "KvProduct"));
  clRegistryKey used = OpenRegistryKey(os::kHkeyLocalMachine, UsedPath().c_str(), RegistryAccess::kReadOnly);
  ASSERT_EQ(used.ValueCount(), 1u);
  EXPECT_EQ(used.ValueName(0), "OtherProduct");
  EXPECT_TRUE(IsUsedByOthers(component_.name().c_str(), "KvProduct"));
}

TEST_F(ComponentKey, ProductKeyGoesWithItsSubkeys) {
  SetString(os::kHkeyLocalMachine, component_.path() + "\\Sub\\Deeper", "v", "1");
  EXPECT_TRUE(DeleteProductKey(component_.name().c_str()));
  EXPECT_FALSE(KeyExists(os::kHkeyLocalMachine, component_.path()));
}

TEST(ProductRegistry, KeyNamesThatWouldClimbAreRefused) {
  // An empty product key would otherwise name the whole uninstall list.
  ScratchKey canary(os::kHkeyLocalMachine, kUninstallKeyPath);
  SetString(os::kHkeyLocalMachine, canary.path(), "UninstallString", "C:\\x.exe");
  for (const char* name : {"", "a\\b", "\\"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(DeleteUninstallEntry(name));
    EXPECT_FALSE(DeleteProductKey(name));
    EXPECT_EQ(ServiceKeyPath(name), "");
  }
  EXPECT_TRUE(KeyExists(os::kHkeyLocalMachine, canary.path()));
  EXPECT_EQ(ServiceKeyPath("ZARARORA"), "System\\CurrentControlSet\\Services\\ZARARORA");
}

TEST(ProductRegistry, UninstallEntryIsReadAndDeleted) {
  ScratchKey entry(os::kHkeyLocalMachine, kUninstallKeyPath);
  EXPECT_EQ(ReadUninstallString(entry.name().c_str()), "");
  SetString(os::kHkeyLocalMachine, entry.path(), "UninstallString", "C:\\Program Files\\Kestovar\\Uninstall.exe");
  SetString(os::kHkeyLocalMachine, entry.path() + "\\Extra", "v", "1");
  EXPECT_EQ(ReadUninstallString(entry.name().c_str()), "C:\\Program Files\\Kestovar\\Uninstall.exe");
  EXPECT_TRUE(DeleteUninstallEntry(entry.name().c_str()));
  EXPECT_FALSE(KeyExists(os::kHkeyLocalMachine, entry.path()));
}

TEST(ProductRegistry, AutostartValuesGoFromBothRunKeys) {
  const std::string name = systest::UniqueName("KvRun");
  SetString(os::kHkeyLocalMachine, kRunKeyPath, name.c_str(), "C:\\x.exe");
  SetString(os::kHkeyCurrentUser, kRunKeyPath, name.c_str(), "C:\\x.exe");
  EXPECT_TRUE(RemoveAutostartValue(name.c_str()));
  EXPECT_EQ(ReadRegistryString(os::kHkeyLocalMachine, kRunKeyPath, name.c_str()), "");
  EXPECT_EQ(ReadRegistryString(os::kHkeyCurrentUser, kRunKeyPath, name.c_str()), "");
  EXPECT_TRUE(RemoveAutostartValue(name.c_str()));
}

TEST(ProductRegistry, DeviceClassDescriptionNeedsText) {
  ScratchKey classKey(os::kHkeyLocalMachine, "System\\CurrentControlSet\\Control\\Class");
  const std::string driverKey = classKey.name() + "\\0000";
  EXPECT_FALSE(DeviceClassDescription(driverKey.c_str()));
  SetString(os::kHkeyLocalMachine, classKey.path() + "\\0000", "DriverDesc", "");
  EXPECT_FALSE(DeviceClassDescription(driverKey.c_str()));
  SetString(os::kHkeyLocalMachine, classKey.path() + "\\0000", "DriverDesc", "Standard USB Host Controller");
  BlockPtr<char> text = DeviceClassDescription(driverKey.c_str());
  ASSERT_TRUE(text);
  EXPECT_STREQ(text.get(), "Standard USB Host Controller");
}

TEST(ProductRegistry, CompatibilityLayerValue) {
  std::string program;
  ASSERT_TRUE(os::GetModuleFileNameA(program));
  SetString(os::kHkeyLocalMachine, kLayersKeyPath, program.c_str(), "RUNASADMIN");
  SetString(os::kHkeyCurrentUser, kLayersKeyPath, program.c_str(), "RUNASADMIN");
  RemoveRunAsAdminLayer(program.c_str());
  const bool machineLeft = !ReadRegistryString(os::kHkeyLocalMachine, kLayersKeyPath, program.c_str()).empty();
  const bool userLeft = !ReadRegistryString(os::kHkeyCurrentUser, kLayersKeyPath, program.c_str()).empty();
  EXPECT_EQ(userLeft, !IsVistaOrLater());
  EXPECT_EQ(machineLeft, !IsVistaOrLater() || Is64BitWindows());
  DeleteRegistryValue(os::kHkeyLocalMachine, kLayersKeyPath, program.c_str());
  DeleteRegistryValue(os::kHkeyCurrentUser, kLayersKeyPath, program.c_str());
}
