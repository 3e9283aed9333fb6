#include "common/system/users_access.h"

#include <span>
#include <vector>

#include "common/system/acl_grant.h"
#include "common/system/os_version.h"
#include "os/security.h"

std::int32_t GrantUsersAccess(const char* path) {
  if (!IsNtFamily()) return 0;
  if (!path || !*path) return static_cast<std::int32_t>(os::kErrorInvalidParameter);
  os::FileDacl old;
  if (!os::GetFileDacl(path, old)) {
    const std::uint32_t error = os::LastError();
    return error ? static_cast<std::int32_t>(error) : -1;
  }
  std::vector<std::uint8_t> granted;
  const std::span<const std::uint8_t> oldAcl = old.present ? std::span<const std::uint8_t>(old.acl)
                                                           : std::span<const std::uint8_t>();
  if (!BuildGrantedAcl(oldAcl, kUsersSid, kModifyAccess, granted)) return 1336;  // ERROR_INVALID_ACL
  constexpr std::uint16_t kMask = os::kSeDaclAutoInheritReq | os::kSeDaclAutoInherited | os::kSeDaclProtected;
  std::uint16_t bits = 0;
  if (old.control & os::kSeDaclAutoInherited)
    bits = os::kSeDaclAutoInheritReq | os::kSeDaclAutoInherited;
  else if (old.control & os::kSeDaclProtected)
    bits = os::kSeDaclProtected;
  if (!os::SetFileDacl(path, granted, kMask, bits)) {
    const std::uint32_t error = os::LastError();
    return error ? static_cast<std::int32_t>(error) : -1;
  }
  return 0;
}
