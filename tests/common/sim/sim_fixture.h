#pragma once
// A fresh simulated machine per test, with presets for the Windows releases the tests need.
#include <gtest/gtest.h>

#include <string>

#include "common/system/config_manager.h"
#include "common/system/os_version.h"
#include "os/shell.h"
#include "os/sim/sim_machine.h"
#include "tests/support/temp_dir.h"

namespace simtest {
class SimMachine : public ::testing::Test {
public:
  SimMachine() {
    os::sim::ResetMachine(temp_.path());
    RefreshOsDescription();
  }
  ~SimMachine() override {
    UnbindConfigManager();
    os::sim::ResetMachine();
    RefreshOsDescription();
  }

  os::sim::Machine& Machine() { return os::sim::TheMachine(); }

  void SetVersion(std::uint32_t platform, std::uint32_t major, std::uint32_t minor, std::uint8_t productType,
                  std::uint16_t architecture) {
    os::sim::Machine& m = Machine();
    m.version = os::OsVersionInfo{};
    m.version.platformId = platform;
    m.version.majorVersion = major;
    m.version.minorVersion = minor;
    m.version.productType = productType;
    m.nativeArchitecture = architecture;
    m.hasNativeSystemInfo = true;
    RefreshOsDescription();
  }

  void UseWindows98() {
    SetVersion(os::kPlatformWindows, 4, 10, 0, os::kProcessorArchitectureIntel);
    os::sim::Machine& m = Machine();
    m.hasNativeSystemInfo = false;
    m.windowsFolder = "C:\\WINDOWS";
    m.specialFolders.clear();
    m.specialFolders[os::kCsidlWindows] = "C:\\WINDOWS";
    m.specialFolders[os::kCsidlSystem] = "C:\\WINDOWS\\SYSTEM";
    m.specialFolders[os::kCsidlAppData] = "C:\\WINDOWS\\Application Data";
    m.specialFolders[os::kCsidlStartup] = "C:\\WINDOWS\\Start Menu\\Programs\\StartUp";
    m.specialFolders[os::kCsidlProgramFiles] = "C:\\Program Files";
    m.modulePath = "C:\\Program Files\\Kestovar\\Kestovar.exe";
    for (const auto& [csidl, path] : m.specialFolders) os::sim::MakeFolder(path);
    os::sim::MakeFolder("C:\\Program Files\\Kestovar");
  }
  void UseWindowsXp() { SetVersion(os::kPlatformNt, 5, 1, os::kNtWorkstation, os::kProcessorArchitectureIntel); }
  void UseWindowsXpX64() { SetVersion(os::kPlatformNt, 5, 2, os::kNtWorkstation, os::kProcessorArchitectureAmd64); }
  void UseVistaX64() { SetVersion(os::kPlatformNt, 6, 0, os::kNtWorkstation, os::kProcessorArchitectureAmd64); }
  void UseWindows7(std::uint16_t architecture) {
    SetVersion(os::kPlatformNt, 6, 1, os::kNtWorkstation, architecture);
  }
  void UseWindows7x86() { UseWindows7(os::kProcessorArchitectureIntel); }

private:
  kvtest::TempDir temp_;
};

inline std::string Narrow(const char16_t* text) {
  std::string out;
  for (; text && *text; ++text) out.push_back(*text < 128 ? static_cast<char>(*text) : '?');
  return out;
}
inline std::string Text(const char* text) { return text ? text : ""; }
}  // namespace simtest
