// Access lists and the process token of the simulated machine.
#include <array>
#include <map>
#include <set>

#include "os/sim/sim_detail.h"

namespace os::sim::detail {
namespace {
// Holds only the paths whose list was set, under SimPath's lower-case key; other paths are
// answered from DefaultDacl.
std::map<std::string, os::FileDacl>& Dacls() {
  static std::map<std::string, os::FileDacl> dacls;
  return dacls;
}

// Open token handles; the privileges are the process's, shared by all of them.
std::set<os::Handle>& Tokens() {
  static std::set<os::Handle> tokens;
  return tokens;
}
// One token per process: every handle opened on it sees the same privileges.
std::set<std::string>& ProcessPrivileges() {
  static std::set<std::string> enabled;
  return enabled;
}

// The privileges Windows 7 knows, in LUID order.
constexpr std::array<const char*, 35> kKnownPrivileges = {
    "SeCreateTokenPrivilege",        "SeAssignPrimaryTokenPrivilege", "SeLockMemoryPrivilege",
    "SeIncreaseQuotaPrivilege",      "SeMachineAccountPrivilege",     "SeTcbPrivilege",
    "SeSecurityPrivilege",           "SeTakeOwnershipPrivilege",      "SeLoadDriverPrivilege",
    "SeSystemProfilePrivilege",      "SeSystemtimePrivilege",         "SeProfileSingleProcessPrivilege",
    "SeIncreaseBasePriorityPrivilege", "SeCreatePagefilePrivilege",   "SeCreatePermanentPrivilege",
    "SeBackupPrivilege",             "SeRestorePrivilege",            "SeShutdownPrivilege",
    "SeDebugPrivilege",              "SeAuditPrivilege",              "SeSystemEnvironmentPrivilege",
    "SeChangeNotifyPrivilege",       "SeRemoteShutdownPrivilege",     "SeUndockPrivilege",
    "SeSyncAgentPrivilege",          "SeEnableDelegationPrivilege",   "SeManageVolumePrivilege",
    "SeImpersonatePrivilege",        "SeCreateGlobalPrivilege",       "SeTrustedCredManAccessPrivilege",
    "SeRelabelPrivilege",            "SeIncreaseWorkingSetPrivilege", "SeTimeZonePrivilege",
    "SeCreateSymbolicLinkPrivilege", "SeUnsolicitedInputPrivilege"};
// What a standard user's token holds at all.
constexpr std::array<const char*, 5> kUserPrivileges = {"SeShutdownPrivilege", "SeChangeNotifyPrivilege",
                                                        "SeUndockPrivilege", "SeIncreaseWorkingSetPrivilege",
                                                        "SeTimeZonePrivilege"};

// Low byte first, as Windows structures are laid out: 0x1234 is stored as 34 12. The vector must
// already reach to at + 1.
void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// An ACCESS_ALLOWED_ACE for S-1-5-<rids...>.
void AddAllowed(std::vector<std::uint8_t>& acl, std::uint8_t flags, std::uint32_t mask,
                std::initializer_list<std::uint32_t> rids) {
  // Eight bytes of entry header and mask, eight of SID header, then four for each rid, so {32,
  // 544} takes 24.
  const std::size_t size = 8 + 8 + 4 * rids.size();
  const std::size_t at = acl.size();
  // The new bytes are zero, which is why only the last of the six authority bytes is set below.
  acl.resize(at + size);
  acl[at] = 0;  // ACCESS_ALLOWED_ACE_TYPE
  acl[at + 1] = flags;
  Put16(acl, at + 2, static_cast<std::uint16_t>(size));
  for (int i = 0; i < 4; ++i) acl[at + 4 + i] = static_cast<std::uint8_t>(mask >> (8 * i));
  acl[at + 8] = 1;  // SID revision
  acl[at + 9] = static_cast<std::uint8_t>(rids.size());
  acl[at + 15] = 5;  // NT authority
  std::size_t r = at + 16;
  for (std::uint32_t rid : rids) {
    for (int i = 0; i < 4; ++i) acl[r + i] = static_cast<std::uint8_t>(rid >> (8 * i));
    r += 4;
  }
}

// What a file or folder inherits from the folders of a fresh Windows: SYSTEM and the
// administrators in full, the users to read and run.
os::FileDacl DefaultDacl() {
  constexpr std::uint8_t kInherited = 0x10 | 0x01 | 0x02;  // INHERITED_ACE, object and container inherit
  os::FileDacl dacl;
  dacl.present = true;
  dacl.control = os::kSeDaclPresent | os::kSeDaclAutoInherited;
  // Room for the list header, completed at the end because the total length is known only then: 8
  // + 20 + 24 + 24 = 76 bytes.
  dacl.acl.assign(8, 0);
  AddAllowed(dacl.acl, kInherited, 0x001F01FF, {18});
  AddAllowed(dacl.acl, kInherited, 0x001F01FF, {32, 544});
  AddAllowed(dacl.acl, kInherited, 0x001200A9, {32, 545});
  dacl.acl[0] = 2;  // ACL_REVISION
  Put16(dacl.acl, 2, static_cast<std::uint16_t>(dacl.acl.size()));
  // The entry count, which must match the number of AddAllowed calls above.
  Put16(dacl.acl, 4, 3);
  return dacl;
}

}  // namespace

// Returns a copy; a default list is built for the call and not stored, so reading leaves the table
// unchanged.
os::FileDacl StoredDacl(const std::string& key) {
  auto it = Dacls().find(key);
  return it != Dacls().end() ? it->second : DefaultDacl();
}

void StoreDacl(const std::string& key, const os::FileDacl& dacl) { Dacls()[key] = dacl; }

// Drops the entry of a path and those of everything below it. The added backslash spares siblings,
// so forgetting "c:\a" leaves "c:\ab" alone. erase hands back the next iterator, as the erased one
// can no longer be advanced.
void ForgetDacls(const std::string& key) {
  for (auto it = Dacls().begin(); it != Dacls().end();) {
    if (it->first == key || it->first.rfind(key + "\\", 0) == 0)
      it = Dacls().erase(it);
    else
      ++it;
  }
}

// False means that the number is no open token. The privileges belong to the process and outlast
// the handle.
bool CloseToken(os::Handle handle) { return Tokens().erase(handle) != 0; }

void ResetSecurity() {
  Dacls().clear();
  Tokens().clear();
  ProcessPrivileges().clear();
}
}  // namespace os::sim::detail

namespace os::sim {
// A copy, so privileges changed later do not show in a set already fetched.
std::set<std::string> EnabledPrivileges() { return detail::ProcessPrivileges(); }
}  // namespace os::sim

namespace os {
using namespace os::sim::detail;

bool GetFileDacl(const char* path, FileDacl& dacl) {
  SimPath p;
  if (!Resolve(path, p)) return false;
  // A volume is sorted out first, since it has no host path to look for and gets an error of its
  // own.
  if (p.isVolume || !Exists(p)) return Fail(p.isVolume ? kErrorInvalidParameter : MissingError(p));
  dacl = StoredDacl(p.key);
  return true;
}

// The list must state its own length in bytes 2 and 3, low byte first, and match the span exactly:
// 76 bytes need 0x4C and 0x00. A refused list leaves the stored one as it was.
bool SetFileDacl(const char* path, std::span<const std::uint8_t> acl, std::uint16_t controlMask,
                 std::uint16_t controlBits) {
  SimPath p;
  if (!Resolve(path, p)) return false;
  if (p.isVolume || !Exists(p)) return Fail(p.isVolume ? kErrorInvalidParameter : MissingError(p));
  if (!MayChange(p)) return false;
  // Windows checks the list's own header before it takes it.
  if (acl.size() < 8 || acl[0] < 2 || acl[0] > 4 || static_cast<std::size_t>(acl[2] | (acl[3] << 8)) != acl.size())
    return Fail(1336);  // ERROR_INVALID_ACL
  FileDacl dacl = StoredDacl(p.key);
  dacl.present = true;
  dacl.acl.assign(acl.begin(), acl.end());
  std::uint16_t control = kSeDaclPresent;
  // Only bits set in both the mask and the value are taken: mask 0x3000 with bits 0x1000 adds
  // 0x1000. The old control bits are not carried over, so a flag of the default list is lost
  // unless the caller passes it.
  if (sim::TheMachine().securityControlFunction) control |= controlBits & controlMask;
  dacl.control = control;
  StoreDacl(p.key, dacl);
  return true;
}

bool OpenProcessToken(std::uint32_t access, Handle& token) {
  sim::TheMachine();
  token = NewHandle();
  Tokens().insert(token);
  return true;
}

bool LookupPrivilegeValueA(const char* name, Luid& luid) {
  if (name) {
    for (std::size_t i = 0; i < kKnownPrivileges.size(); ++i) {
      if (EqualNoCase(name, kKnownPrivileges[i])) {
        // The LUIDs start at 2, so the table's order is part of the result: SeDebugPrivilege at
        // index 18 gets 20. AdjustTokenPrivilege subtracts the same 2.
        luid = Luid{static_cast<std::uint32_t>(i + 2), 0};
        return true;
      }
    }
  }
  return Fail(kErrorNoSuchPrivilege);
}

// As in Windows, true does not prove that the privilege changed: when the user does not hold it,
// the result is still true and the last error is kErrorNotAllAssigned. Callers have to read the
// last error as well.
bool AdjustTokenPrivilege(Handle token, const Luid& luid, std::uint32_t attributes) {
  if (!Tokens().count(token)) return Fail(kErrorInvalidHandle);
  // The lower bound is tested before the subtraction, which would wrap for 0 and 1; the valid
  // range is 2 to 36.
  if (luid.high != 0 || luid.low < 2 || luid.low - 2 >= kKnownPrivileges.size())
    return Fail(kErrorNoSuchPrivilege);
  const std::string name = kKnownPrivileges[luid.low - 2];
  bool held = sim::TheMachine().administrator;
  // name is a std::string, so this compares the text and not two pointers.
  for (const char* user : kUserPrivileges) held = held || name == user;
  if (!held) {
    SetLastError(kErrorNotAllAssigned);
    return true;
  }
  if (attributes & kSePrivilegeEnabled)
    ProcessPrivileges().insert(name);
  else
    ProcessPrivileges().erase(name);
  // Set explicitly, so that an older error is not mistaken for a privilege that was not assigned.
  SetLastError(kErrorSuccess);
  return true;
}
}  // namespace os
