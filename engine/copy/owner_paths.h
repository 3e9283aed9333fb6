#pragma once
// The owners of the pieces a forward copy holds, with their paths, for the loss report:
// one a file, so millions on a large volume. Neighbouring files share most of their path,
// so each path is kept as the length it shares with the one before and the rest; every
// few entries one is kept whole, so that rebuilding a path (only when a read failed)
// walks back a few entries at most.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/copy/read_loss.h"

class clOwnerPaths {
public:
  // false when memory ran out or the list is full; nothing is added then.
  bool Append(const clReadOwner& owner, std::u16string_view path);
  // Whether the last owner appended is this one with this path.
  bool IsLast(const clReadOwner& owner, std::u16string_view path) const;
  std::size_t size() const { return entries_.size(); }
  clReadOwner Owner(std::size_t i) const;
  // Empty when memory runs out.
  std::u16string Path(std::size_t i) const;
  void Clear();

private:
  struct Entry {
    std::uint64_t number;
    std::uint32_t at;      // where its own characters start in chars_; they end at the next entry's
    std::uint16_t shared;  // leading characters taken from the entry before
    ReadOwnerKind kind;
  };
  std::size_t End(std::size_t i) const { return i + 1 < entries_.size() ? entries_[i + 1].at : chars_.size(); }

  std::vector<Entry> entries_;
  std::vector<char16_t> chars_;
  std::u16string last_;
};
