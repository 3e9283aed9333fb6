// Access lists read back from the system are parsed before a grant is added to them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "common/system/acl_grant.h"
#include "common/system/users_access.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> granted;
  if (!BuildGrantedAcl(std::span<const std::uint8_t>(data, size), kUsersSid, kModifyAccess, granted)) return 0;
  // What we build must itself be a list we accept, and granting again must not grow it.
  std::vector<std::uint8_t> again;
  if (!BuildGrantedAcl(granted, kUsersSid, kModifyAccess, again) || again.size() != granted.size()) std::abort();
  return 0;
}
