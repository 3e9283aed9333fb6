#include "common/system/system_error_text.h"

#include <algorithm>
#include <string>

#include "os/error_text.h"

namespace {
constexpr std::uint32_t kFirstRemoteAccessError = 600;
constexpr std::uint32_t kLastRemoteAccessError = 801;
constexpr std::size_t kRemoteAccessTextUnits = 512;
}  // namespace

BlockPtr<char16_t> GetSystemErrorText(std::uint32_t code) {
  std::u16string text;
  bool found = false;
  if (code >= kFirstRemoteAccessError && code <= kLastRemoteAccessError) {
    found = os::RasGetErrorStringW(code, text);
    // The remote-access layer writes into a buffer of fixed size.
    if (found && text.size() >= kRemoteAccessTextUnits) text.resize(kRemoteAccessTextUnits - 1);
  }
  if (!found) found = os::FormatSystemMessageW(code, text);
  if (!found) return nullptr;
  BlockPtr<char16_t> copy = AllocBlock<char16_t>(text.size() + 1);
  if (copy) std::copy(text.begin(), text.end(), copy.get());
  return copy;
}
