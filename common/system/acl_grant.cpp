#include "common/system/acl_grant.h"

#include <algorithm>

#include "common/system/acl_layout.h"
#include "base/byte_order.h"

namespace {
constexpr std::size_t kMaxAclBytes = 0xFFFF;

// The SID of a simple entry (its size checked against the entry), or an empty span.
std::span<const std::uint8_t> EntrySid(std::span<const std::uint8_t> entry) {
  if (entry[ace::kType] > ace::kLastSimpleType || entry.size() < ace::kSid + sid::kSubAuthorities) return {};
  const std::size_t count = entry[ace::kSid + sid::kSubAuthorityCount];
  if (count > sid::kMaxSubAuthorities || ace::kSid + sid::SizeFor(count) > entry.size()) return {};
  return entry.subspan(ace::kSid, sid::SizeFor(count));
}

bool SameSid(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  return !a.empty() && a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}
}  // namespace

bool BuildGrantedAcl(std::span<const std::uint8_t> oldAcl, std::span<const std::uint8_t> trustee, std::uint32_t mask,
                     std::vector<std::uint8_t>& newAcl) {
  newAcl.clear();
  if (trustee.size() < sid::SizeFor(1) || trustee.size() > sid::SizeFor(sid::kMaxSubAuthorities)) return false;
  std::uint8_t revision = acl::kMinRevision;
  std::vector<std::span<const std::uint8_t>> entries;
  if (!oldAcl.empty()) {
    if (oldAcl.size() < acl::kHeaderSize) return false;
    revision = oldAcl[acl::kRevision];
    const std::size_t size = le16(oldAcl, acl::kAclSize);
    const std::size_t count = le16(oldAcl, acl::kAceCount);
    if (revision < acl::kMinRevision || revision > acl::kMaxRevision || size < acl::kHeaderSize ||
        size > oldAcl.size())
      return false;
    std::size_t at = acl::kHeaderSize;
    for (std::size_t i = 0; i < count; ++i) {
      if (at + ace::kHeaderSize > size) return false;
      const std::size_t entrySize = le16(oldAcl, at + ace::kSize);
      if (entrySize < ace::kHeaderSize || at + entrySize > size) return false;
      entries.push_back(oldAcl.subspan(at, entrySize));
      at += entrySize;
    }
  }
  const std::size_t newEntrySize = ace::kSid + trustee.size();
  std::vector<std::uint8_t> entry(newEntrySize, 0);
  entry[ace::kType] = ace::kAccessAllowedType;
  put16(entry, ace::kSize, static_cast<std::uint16_t>(newEntrySize));
  put32(entry, ace::kMask, mask);
  std::copy(trustee.begin(), trustee.end(), entry.begin() + ace::kSid);

  newAcl.assign(acl::kHeaderSize, 0);
  std::size_t count = 0;
  bool placed = false;
  for (const auto& e : entries) {
    const bool inherited = (e[ace::kFlags] & ace::kInheritedFlag) != 0;
    if (!placed && inherited) {
      newAcl.insert(newAcl.end(), entry.begin(), entry.end());
      ++count;
      placed = true;
    }
    if (!placed && SameSid(EntrySid(e), trustee)) continue;
    newAcl.insert(newAcl.end(), e.begin(), e.end());
    ++count;
  }
  if (!placed) {
    newAcl.insert(newAcl.end(), entry.begin(), entry.end());
    ++count;
  }
  if (newAcl.size() > kMaxAclBytes || count > 0xFFFF) {
    newAcl.clear();
    return false;
  }
  newAcl[acl::kRevision] = revision;
  put16(newAcl, acl::kAclSize, static_cast<std::uint16_t>(newAcl.size()));
  put16(newAcl, acl::kAceCount, static_cast<std::uint16_t>(count));
  return true;
}
