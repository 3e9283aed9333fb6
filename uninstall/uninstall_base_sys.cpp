/*
 * Removes the shared driver service one state per step, with doneUnits holding the state. The
 * usual way is use check, stop, wait, service deletion, registry markers, driver files; a service
 * that is used by others or is not our driver ends the action early with only this product's use
 * removed. Each step that needs the service opens it anew and closes it on return, so no handle is
 * held between steps. CheckAndStop sets verified, and Abort relies on it to decide whether it may
 * remove anything.
 */
#include "uninstall/uninstall_base_sys.h"

#include "base/path_format.h"
#include "common/files/special_folders.h"
#include "common/system/os_version.h"
#include "common/system/product_registry.h"
#include "os/file.h"
#include "os/process.h"
#include "os/service.h"
#include "uninstall/path_rules.h"
#include "uninstall/setup_codes.h"

namespace {
// The values are also the progress units: kDone equals totalUnits, so the list sees the action as
// finished exactly there.
enum State { kCheckUse = 0, kStop = 1, kWait = 2, kDelete = 3, kMarkers = 4, kFiles = 5, kDone = 6 };

// The service manager and one service, closed together.
struct ServiceHandles {
  os::Handle manager = 0;
  os::Handle service = 0;
  ~ServiceHandles() {
    if (service) os::CloseServiceHandle(service);
    if (manager) os::CloseServiceHandle(manager);
  }
};

// 0 with the service open, kErrorServiceDoesNotExist when there is none, else the error.
std::uint32_t OpenTheService(const std::string& name, ServiceHandles& h) {
  h.manager = os::OpenSCManagerA(os::kScManagerAllAccess);
  if (!h.manager) return os::LastError() ? os::LastError() : kSetupCannotAct;
  h.service = os::OpenServiceA(h.manager, name.c_str(), os::kServiceAllAccess);
  if (!h.service) return os::LastError() ? os::LastError() : kSetupCannotAct;
  return 0;
}

// A service marked for deletion counts as gone, because the service manager drops it once it has
// stopped and its last handle is closed.
bool Gone(std::uint32_t error) {
  return error == os::kErrorServiceDoesNotExist || error == os::kErrorServiceMarkedForDelete;
}

// The fallback stands in for a last error of 0, so that a failure cannot pass for success.
std::uint32_t ErrorOr(std::uint32_t fallback) { return os::LastError() ? os::LastError() : fallback; }
}  // namespace

bool IsOurDriverConfig(std::uint32_t serviceType, const std::string& binaryPath, const std::string& windowsFolder,
                       const std::string& driverName) {
  if (serviceType != os::kServiceKernelDriver || windowsFolder.empty() || !IsBareFileName(driverName)) return false;
  std::string path = binaryPath;
  if (path.rfind("\\??\\", 0) == 0) path = path.substr(4);
  // The prefix "\SystemRoot\" is 12 long and substr(11) keeps its last backslash, so
  // "\SystemRoot\System32\drivers\x.SYS" becomes "C:\Windows\System32\drivers\x.SYS" when that is
  // the Windows folder.
  if (path.size() > 12 && EqualPathNoCase(path.substr(0, 12), "\\SystemRoot\\"))
    path = windowsFolder + path.substr(11);
  else if (path.size() > 9 && EqualPathNoCase(path.substr(0, 9), "System32\\"))
    path = windowsFolder + "\\" + path;
  const std::string expected = NormalisePath(windowsFolder + "\\System32\\drivers\\" + driverName + ".SYS");
  const std::string actual = NormalisePath(path);
  // A path that cannot be normalised is empty and must not match an expected path that is empty
  // too.
  return !actual.empty() && EqualPathNoCase(actual, expected);
}

bool clWinSetupUninstallService::IsSameAs(const clSetupItem* other) const {
  const auto* o = dynamic_cast<const clWinSetupUninstallService*>(other);
  // Only kind and service decide: actions of two products for one service are equal, so the list
  // keeps the first.
  return o && o->kind == kind && o->serviceKeyName == serviceKeyName;
}

clWinSetupUninstallBaseSys::clWinSetupUninstallBaseSys(std::string product, std::string serviceKey,
                                                       std::string driver) {
  kind = kSetupKindService;
  totalUnits = 6;
  productKey = std::move(product);
  serviceKeyName = std::move(serviceKey);
  driverName = std::move(driver);
}

std::uint32_t clWinSetupUninstallBaseSys::Step() {
  switch (doneUnits) {
    case kCheckUse:
      if (driverName.empty() || !IsRegistryKeyName(serviceKeyName.c_str())) return kSetupCannotAct;
      if (IsUsedByOthers(serviceKeyName.c_str(), productKey.c_str())) {
        RemoveProductUse(serviceKeyName.c_str(), productKey.c_str());
        // Jumps from 0 to 6, so the service and its files stay for the other products.
        Finish();
      } else {
        doneUnits = kStop;
      }
      return 0;
    case kStop:
      return CheckAndStop();
    case kWait:
      return WaitStopped();
    case kDelete:
      return DeleteTheService();
    case kMarkers:
      RemoveMarkers();
      doneUnits = kFiles;
      return 0;
    case kFiles: {
      ServiceHandles h;
      // Asked again here, because a deleted service may remain until it stops, and its file must
      // then wait for the restart.
      RemoveDriverFiles(Gone(OpenTheService(serviceKeyName, h)));
      doneUnits = kDone;
      return 0;
    }
    case kDone:
      return 0;
    default:
      return kSetupCannotAct;
  }
}

std::uint32_t clWinSetupUninstallBaseSys::CheckAndStop() {
  ServiceHandles h;
  const std::uint32_t opened = OpenTheService(serviceKeyName, h);
  if (Gone(opened)) {
    verified = true;
    // There is nothing to stop, but the later steps still clear markers and files left behind.
    doneUnits = kDelete;
    return 0;
  }
  if (opened) return opened;
  os::ServiceConfig config;
  if (!os::QueryServiceConfigA(h.service, config)) return ErrorOr(kSetupCannotAct);
  const char* windows = GetWindowsFolder();
  if (!IsOurDriverConfig(config.serviceType, config.binaryPath, windows ? windows : "", driverName)) {
    // Someone else's service under the maker's name: only our own use of it goes.
    RemoveProductUse(serviceKeyName.c_str(), productKey.c_str());
    Finish();
    return 0;
  }
  // Set before the stop is tried, so that Abort may clean up after a failing stop.
  verified = true;
  std::uint32_t state = 0;
  if (!os::QueryServiceState(h.service, state)) return ErrorOr(kSetupCannotAct);
  if (state != os::kServiceStopped && !os::StopService(h.service, state)) {
    const std::uint32_t error = os::LastError();
    // A service that is stopping already takes no further stop request: wait for it.
    if (error == os::kErrorServiceCannotAcceptCtrl) state = os::kServiceStopPending;
    else if (error == os::kErrorServiceNotActive) state = os::kServiceStopped;
    else return error ? error : kSetupCannotAct;
  }
  doneUnits = state == os::kServiceStopped ? kDelete : kWait;
  return 0;
}

std::uint32_t clWinSetupUninstallBaseSys::WaitStopped() {
  ServiceHandles h;
  const std::uint32_t opened = OpenTheService(serviceKeyName, h);
  // Keeps this value when the service is gone, which leads straight on to the deletion step.
  std::uint32_t state = os::kServiceStopped;
  if (opened && !Gone(opened)) return opened;
  if (!opened && !os::QueryServiceState(h.service, state)) return ErrorOr(kSetupCannotAct);
  if (state == os::kServiceStopped) {
    doneUnits = kDelete;
    return 0;
  }
  if (stopPolls >= kServiceStopPolls) return os::kErrorServiceRequestTimeout;
  // Each poll is a step of its own with doneUnits left at 2, so the list can report progress and
  // notice a cancel between polls.
  ++stopPolls;
  Clock().Sleep(kServiceStopPollMs);
  return 0;
}

std::uint32_t clWinSetupUninstallBaseSys::DeleteTheService() {
  ServiceHandles h;
  const std::uint32_t opened = OpenTheService(serviceKeyName, h);
  if (opened && !Gone(opened)) return opened;
  // A service already marked for deletion is as good as one deleted here.
  if (!opened && !os::DeleteService(h.service) && !Gone(os::LastError())) return ErrorOr(kSetupCannotAct);
  doneUnits = kMarkers;
  return 0;
}

void clWinSetupUninstallBaseSys::RemoveMarkers() {
  RemoveProductUse(serviceKeyName.c_str(), productKey.c_str());
  DeleteProductKey(serviceKeyName.c_str());
}

void clWinSetupUninstallBaseSys::RemoveDriverFiles(bool serviceGone) {
  std::string files[2];
  const char* drivers = GetDriversFolder();
  if (drivers) FormatPath(files[0], "%s\\%s.SYS", drivers, driverName.c_str());
  if (Is64BitWindows()) {
    const char* wow64 = GetWow64SystemFolder();
    if (wow64) FormatPath(files[1], "%s\\drivers\\%s.SYS", wow64, driverName.c_str());
  }
  for (const std::string& file : files) {
    if (file.empty() || os::GetFileAttributesA(file.c_str()) == os::kInvalidFileAttributes) continue;
    // While the service is still there its driver may be loaded: the file goes at restart.
    if (serviceGone) {
      os::SetFileAttributesA(file.c_str(), os::kFileAttributeNormal);
      // A file that cannot be deleted now falls through to the restart below.
      if (os::DeleteFileA(file.c_str())) continue;
    }
    if (os::DeleteAtRestart(file.c_str())) needsRestart = true;
  }
}

void clWinSetupUninstallBaseSys::Abort() {
  // Without that check nothing is touched, since the service might not be ours.
  if (verified) {
    RemoveMarkers();
    // Through the service manager only: a driver it cannot stop now goes at the restart.
    ServiceHandles h;
    if (OpenTheService(serviceKeyName, h) == 0) os::DeleteService(h.service);
    RemoveDriverFiles(false);
    needsRestart = true;
  }
  Finish();
}
