#pragma once
// A simulated Windows 7 (32-bit) with the product installed as its installer lays it down,
// the uninstaller running from its relaunch copy, and a clock that counts the pauses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "os/sim/sim_machine.h"
#include "os/sim/sim_services.h"
#include "tests/support/temp_dir.h"
#include "uninstall/setup_clock.h"

namespace uninstall_test {
// Records every pause; processes messages as the system would.
class CountingClock : public clSetupClock {
public:
  void Sleep(std::uint32_t milliseconds) override { sleeps.push_back(milliseconds); }
  void ProcessMessages() override;
  std::vector<std::uint32_t> sleeps;
  int pumps = 0;
};

inline constexpr char kInstall[] = "C:\\Program Files\\Kestovar";
inline constexpr char kCommonPrograms[] = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";
inline constexpr char kCommonStartup[] = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup";
inline constexpr char kUserStartup[] =
    "C:\\Users\\User\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup";
inline constexpr char kCommonDesktop[] = "C:\\Users\\Public\\Desktop";
inline constexpr char kSettings[] = "C:\\ProgramData\\TAVK\\Kestovar";
inline constexpr char kDriverFile[] = "C:\\Windows\\system32\\drivers\\ZARARORA.SYS";
inline constexpr char kDriverBinary[] = "\\SystemRoot\\System32\\drivers\\ZARARORA.SYS";
inline constexpr char kUninstallEntry[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kestovar";
inline constexpr char kUsedKey[] = "Software\\TAVK\\ZARARORA\\Used";
inline constexpr char kServiceKey[] = "System\\CurrentControlSet\\Services\\ZARARORA";

class Installed : public ::testing::Test {
protected:
  Installed();
  ~Installed() override;

  // Everything the installer writes, the driver of an earlier product of the maker with
  // this product's use marked, autostart on, and the uninstaller running from its copy.
  void Install();
  void RunFrom(const std::string& path);

  static void Put(const std::string& path, const std::string& content = "data");
  static bool Has(const std::string& path);
  static void SetString(std::uintptr_t root, const std::string& key, const std::string& name,
                        const std::string& value);
  static bool HasKey(std::uintptr_t root, const std::string& key);
  static bool HasValue(std::uintptr_t root, const std::string& key, const std::string& name);
  static std::string CopyPath() { return std::string(kSettings) + "\\Uninstall.0000CAFE\\Uninstall.exe"; }

  CountingClock clock;

private:
  kvtest::TempDir temp_;
};
}  // namespace uninstall_test
