#include "engine/copy/owner_paths.h"

#include <algorithm>
#include <new>

namespace {

// Every this many entries one keeps its whole path.
constexpr std::size_t kWholeEvery = 64;
constexpr std::size_t kMaxShared = 0xFFFF;
constexpr std::size_t kMaxChars = 0xFFFFFFFFu;

}  // namespace

bool clOwnerPaths::Append(const clReadOwner& owner, std::u16string_view path) {
  std::size_t shared = 0;
  if (entries_.size() % kWholeEvery != 0) {
    const std::size_t most = std::min({last_.size(), path.size(), kMaxShared});
    while (shared < most && last_[shared] == path[shared]) ++shared;
  }
  const std::u16string_view own = path.substr(shared);
  if (chars_.size() > kMaxChars - own.size()) return false;
  const std::size_t charsBefore = chars_.size();
  try {
    // Room first, growing as a vector does, so that nothing below can fail half done.
    if (chars_.capacity() - chars_.size() < own.size()) chars_.reserve(std::max(chars_.capacity() * 2, chars_.size() + own.size()));
    if (entries_.capacity() == entries_.size()) entries_.reserve(std::max<std::size_t>(16, entries_.capacity() * 2));
    last_.assign(path);
  } catch (const std::bad_alloc&) {
    last_.clear();
    return false;
  }
  chars_.insert(chars_.end(), own.begin(), own.end());
  entries_.push_back({owner.number, static_cast<std::uint32_t>(charsBefore), static_cast<std::uint16_t>(shared), owner.kind});
  return true;
}

bool clOwnerPaths::IsLast(const clReadOwner& owner, std::u16string_view path) const {
  if (entries_.empty()) return false;
  const Entry& e = entries_.back();
  return e.kind == owner.kind && e.number == owner.number && last_ == path;
}

clReadOwner clOwnerPaths::Owner(std::size_t i) const {
  if (i >= entries_.size()) return {};
  return {entries_[i].kind, entries_[i].number};
}

std::u16string clOwnerPaths::Path(std::size_t i) const {
  if (i >= entries_.size()) return {};
  std::size_t first = i;
  while (first > 0 && entries_[first].shared != 0) --first;
  std::u16string path;
  try {
    for (std::size_t k = first; k <= i; ++k) {
      path.resize(std::min<std::size_t>(entries_[k].shared, path.size()));
      path.append(chars_.begin() + entries_[k].at, chars_.begin() + static_cast<std::ptrdiff_t>(End(k)));
    }
  } catch (const std::bad_alloc&) {
    return {};
  }
  return path;
}

void clOwnerPaths::Clear() {
  entries_.clear();
  entries_.shrink_to_fit();
  chars_.clear();
  chars_.shrink_to_fit();
  last_.clear();
  last_.shrink_to_fit();
}
