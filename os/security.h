#pragma once
// Access lists of files and folders, and the privileges of the process token.
#include <cstdint>
#include <span>
#include <vector>

#include "os/handle.h"

namespace os {
inline constexpr std::uint16_t kSeDaclPresent = 0x0004;
inline constexpr std::uint16_t kSeDaclAutoInheritReq = 0x0100;
inline constexpr std::uint16_t kSeDaclAutoInherited = 0x0400;
inline constexpr std::uint16_t kSeDaclProtected = 0x1000;

// The discretionary access list of a file or folder as GetFileSecurityA gives it.
struct FileDacl {
  bool present = false;            // no list at all means everyone has full access
  std::vector<std::uint8_t> acl;   // the ACL in its binary form; empty when not present
  std::uint16_t control = 0;       // the descriptor's control bits
};

bool GetFileDacl(const char* path, FileDacl& dacl);
// SetFileSecurityA of a new absolute descriptor holding acl (present, not defaulted); the
// control bits in controlMask are set to controlBits where this Windows has
// SetSecurityDescriptorControl, and left alone elsewhere.
bool SetFileDacl(const char* path, std::span<const std::uint8_t> acl, std::uint16_t controlMask,
                 std::uint16_t controlBits);

inline constexpr std::uint32_t kTokenAdjustPrivileges = 0x0020;
inline constexpr std::uint32_t kTokenQuery = 0x0008;
inline constexpr std::uint32_t kSePrivilegeEnabled = 0x0002;

// A locally unique identifier of a privilege.
struct Luid {
  std::uint32_t low = 0;
  std::int32_t high = 0;
};

// The process token; closed with CloseHandle.
bool OpenProcessToken(std::uint32_t access, Handle& token);
bool LookupPrivilegeValueA(const char* name, Luid& luid);
// AdjustTokenPrivileges for one privilege. Like Windows, true with kErrorNotAllAssigned in
// LastError when the token does not hold it.
bool AdjustTokenPrivilege(Handle token, const Luid& luid, std::uint32_t attributes);
}  // namespace os
