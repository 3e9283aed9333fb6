// The simulated service manager: a table of services that stop after a set number of
// state queries, and handles onto them by name.
#include <map>

#include "os/registry.h"
#include "os/service.h"
#include "os/sim/sim_detail.h"
#include "os/sim/sim_services.h"

namespace os::sim {
namespace {
// Handles hold a service's name, not a pointer, so a handle left open after its service is erased
// can still be recognised and refused.
struct State {
  std::map<std::string, SimService> services;
  std::map<os::Handle, std::string> handles;  // service handles; managers map to ""
  int stateQueries = 0;
  int stopRequests = 0;
};
State& S() {
  static State state;
  return state;
}

// Looks up the handle, then the name it holds. A manager handle, whose name is empty, counts as
// invalid here; a name no longer in the table means the service was deleted. The pointer is good
// only until Settle erases the entry.
SimService* Find(os::Handle handle) {
  auto h = S().handles.find(handle);
  if (h == S().handles.end() || h->second.empty()) {
    detail::Fail(os::kErrorInvalidHandle);
    return nullptr;
  }
  auto it = S().services.find(h->second);
  if (it == S().services.end()) {
    detail::Fail(os::kErrorServiceMarkedForDelete);
    return nullptr;
  }
  return &it->second;
}

// Works depth first, since a registry key with subkeys cannot be deleted. Index 0 is read each
// time because a deleted child moves the next one into its place.
void DeleteKeyTree(os::Handle root, const std::string& path) {
  os::Handle key = 0;
  if (os::RegOpenKeyExA(root, path.c_str(), os::kKeyAllAccess, key) != 0) return;
  std::string child;
  while (os::RegEnumKeyExA(key, 0, child) == 0) {
    const std::size_t before = child.size();
    DeleteKeyTree(root, path + "\\" + child);
    std::string again;
    // The same child still in first place means its deletion failed; going on would loop forever.
    if (os::RegEnumKeyExA(key, 0, again) == 0 && again == child && before) break;  // could not go
  }
  os::RegCloseKey(key);
  os::RegDeleteKeyA(root, path.c_str());
}

// A stopped service marked for deletion goes, with its key.
void Settle(const std::string& name) {
  auto it = S().services.find(name);
  if (it == S().services.end() || !it->second.markedForDelete || it->second.state != os::kServiceStopped) return;
  // The name is used again after the erase, so it must not refer to the erased entry's own key;
  // callers pass a string from the handle table or a copy.
  S().services.erase(it);
  DeleteKeyTree(os::kHkeyLocalMachine, "System\\CurrentControlSet\\Services\\" + name);
}
}  // namespace

void AddService(const std::string& name, const SimService& service) { S().services[name] = service; }
const std::map<std::string, SimService>& Services() { return S().services; }
int ServiceStateQueries() { return S().stateQueries; }
int ServiceStopRequests() { return S().stopRequests; }

namespace detail {
void ResetServices() { S() = State{}; }
}  // namespace detail
}  // namespace os::sim

namespace os {
using sim::S;

Handle OpenSCManagerA(std::uint32_t access) {
  if (!sim::TheMachine().administrator) {
    sim::detail::Fail(kErrorAccessDenied);
    return 0;
  }
  const Handle handle = sim::detail::NewHandle();
  // The empty name marks a manager handle, which OpenServiceA requires and Find rejects.
  S().handles[handle] = "";
  return handle;
}

Handle OpenServiceA(Handle manager, const char* name, std::uint32_t access) {
  auto m = S().handles.find(manager);
  if (m == S().handles.end() || !m->second.empty() || !name) {
    sim::detail::Fail(kErrorInvalidHandle);
    return 0;
  }
  // Service names are compared ignoring case, as the service manager does.
  for (const auto& [serviceName, service] : S().services) {
    if (!sim::detail::EqualNoCase(serviceName, name)) continue;
    if (service.markedForDelete) {
      sim::detail::Fail(kErrorServiceMarkedForDelete);
      return 0;
    }
    const Handle handle = sim::detail::NewHandle();
    // Stores the table's spelling instead of the caller's, because Find looks the name up with
    // exact case.
    S().handles[handle] = serviceName;
    return handle;
  }
  sim::detail::Fail(kErrorServiceDoesNotExist);
  return 0;
}

bool CloseServiceHandle(Handle handle) {
  if (S().handles.erase(handle) == 0) return sim::detail::Fail(kErrorInvalidHandle);
  return true;
}

bool QueryServiceConfigA(Handle service, ServiceConfig& config) {
  const sim::SimService* s = sim::Find(service);
  if (!s) return false;
  config.serviceType = s->serviceType;
  config.binaryPath = s->binaryPath;
  return true;
}

// Each query moves a pending stop one step on. With stopPendingQueries at 2, two queries report
// stop pending and the third reports stopped; a negative count stays pending for good.
bool QueryServiceState(Handle service, std::uint32_t& state) {
  sim::SimService* s = sim::Find(service);
  if (!s) return false;
  ++S().stateQueries;
  if (s->state == kServiceStopPending && s->stopPendingQueries >= 0) {
    if (s->stopPendingQueries == 0)
      s->state = kServiceStopped;
    else
      --s->stopPendingQueries;
  }
  // The state is read before Settle, which may erase the service that s points to.
  state = s->state;
  const std::string name = S().handles[service];
  sim::Settle(name);
  return true;
}

bool StopService(Handle service, std::uint32_t& state) {
  sim::SimService* s = sim::Find(service);
  if (!s) return false;
  // Counted before the checks, so refused requests are included.
  ++S().stopRequests;
  if (s->stopError) return sim::detail::Fail(s->stopError);
  if (s->state == kServiceStopped) return sim::detail::Fail(kErrorServiceNotActive);
  if (s->state == kServiceStopPending) return sim::detail::Fail(kErrorServiceCannotAcceptCtrl);
  // A count of 0 stops the service at once; any other value leaves the rest to QueryServiceState.
  s->state = s->stopPendingQueries == 0 ? kServiceStopped : kServiceStopPending;
  state = s->state;
  return true;
}

bool DeleteService(Handle service) {
  sim::SimService* s = sim::Find(service);
  if (!s) return false;
  if (s->deleteError) return sim::detail::Fail(s->deleteError);
  if (s->markedForDelete) return sim::detail::Fail(kErrorServiceMarkedForDelete);
  s->markedForDelete = true;
  // A service already stopped goes right here. Otherwise it stays marked, which blocks new opens,
  // until a state query finds it stopped.
  sim::Settle(S().handles[service]);
  return true;
}
}  // namespace os
