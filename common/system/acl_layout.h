#pragma once
// Binary layout of Windows access lists (ACL), their entries (ACE) and security
// identifiers (SID), all little-endian except the SID's identifier authority.
#include <cstddef>
#include <cstdint>

namespace acl {
constexpr std::size_t kRevision = 0;     // u8, 2 (ACL_REVISION) to 4 (ACL_REVISION_DS)
constexpr std::size_t kAclSize = 2;      // u16, bytes of the whole list
constexpr std::size_t kAceCount = 4;     // u16
constexpr std::size_t kHeaderSize = 8;
constexpr std::uint8_t kMinRevision = 2;
constexpr std::uint8_t kMaxRevision = 4;
}  // namespace acl

namespace ace {
constexpr std::size_t kType = 0;   // u8
constexpr std::size_t kFlags = 1;  // u8
constexpr std::size_t kSize = 2;   // u16, bytes of the entry
constexpr std::size_t kHeaderSize = 4;
// Access-allowed, access-denied and audit entries: the mask, then the SID.
constexpr std::size_t kMask = 4;  // u32
constexpr std::size_t kSid = 8;
constexpr std::uint8_t kAccessAllowedType = 0;
constexpr std::uint8_t kAccessDeniedType = 1;
constexpr std::uint8_t kLastSimpleType = 3;  // SYSTEM_ALARM_ACE: the last with mask and SID only
constexpr std::uint8_t kInheritedFlag = 0x10;  // INHERITED_ACE
}  // namespace ace

namespace sid {
constexpr std::size_t kRevision = 0;           // u8, 1
constexpr std::size_t kSubAuthorityCount = 1;  // u8
constexpr std::size_t kAuthority = 2;          // 6 bytes, big-endian
constexpr std::size_t kSubAuthorities = 8;     // u32 each
constexpr std::size_t kMaxSubAuthorities = 15;
constexpr std::size_t SizeFor(std::size_t subAuthorities) { return kSubAuthorities + 4 * subAuthorities; }
}  // namespace sid
