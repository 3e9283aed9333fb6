#pragma once
// Stopping and removing the maker's shared driver service, unless another product still
// uses it. The service is touched only when the service manager shows a kernel driver
// whose binary is "<drivers folder>\<driver>.SYS": a service of that name that is
// anything else is not ours to remove.
#include <string>

#include "uninstall/setup_list.h"

// Polls of a service that is stopping, 100 ms apart: at most 30 seconds.
inline constexpr int kServiceStopPolls = 300;
inline constexpr std::uint32_t kServiceStopPollMs = 100;

class clWinSetupUninstallService : public clSetupItem {
public:
  bool IsSameAs(const clSetupItem* other) const override;

  std::string productKey;
  std::string serviceKeyName;
};

class clWinSetupUninstallBaseSys : public clWinSetupUninstallService {
public:
  clWinSetupUninstallBaseSys(std::string product, std::string serviceKey, std::string driver);
  std::uint32_t Step() override;
  void Abort() override;

  std::string driverName;
  // The service was checked to be our driver (or there is no such service).
  bool verified = false;
  int stopPolls = 0;

private:
  std::uint32_t CheckAndStop();
  std::uint32_t WaitStopped();
  std::uint32_t DeleteTheService();
  void RemoveMarkers();
  void RemoveDriverFiles(bool serviceGone);
};

// Whether the service's configuration is a kernel driver whose binary, as the service
// manager names it ("\SystemRoot\...", "System32\...", "\??\C:\..." or a full path), is
// the file of that driver name in "<windows folder>\System32\drivers".
bool IsOurDriverConfig(std::uint32_t serviceType, const std::string& binaryPath, const std::string& windowsFolder,
                       const std::string& driverName);
