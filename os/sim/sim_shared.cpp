// Small pieces every area of the simulated machine answers with.
#include <algorithm>

#include "os/sim/sim_detail.h"

namespace os::sim::detail {
// Gives the simulated devices common error reporting, ASCII case folding, interface-path
// normalising, little-endian writing and size-checked copying of answers.
bool Fail(std::uint32_t error) {
  os::SetLastError(error);
  return false;
}

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string StoredInterfacePath(std::string path) {
  if (path.rfind("\\\\?\\", 0) == 0 || path.rfind("\\\\.\\", 0) == 0) path.erase(0, 4);
  return Upper(path);
}

bool AnswersToPath(bool withoutInterface, const std::string& storedPath, const std::vector<std::string>& morePaths,
                   const std::string& wanted) {
  if (withoutInterface) return false;
  if (storedPath == wanted) return true;
  return std::any_of(morePaths.begin(), morePaths.end(),
                     [&wanted](const std::string& path) { return StoredInterfacePath(path) == wanted; });
}

void Put32(std::uint8_t* b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void Put64(std::uint8_t* b, std::uint64_t v) {
  Put32(b, static_cast<std::uint32_t>(v));
  Put32(b + 4, static_cast<std::uint32_t>(v >> 32));
}

bool AnswerBytes(std::uint8_t* out, std::uint32_t outBytes, const std::vector<std::uint8_t>& bytes,
                 std::uint32_t& returned) {
  if (outBytes < bytes.size()) return Fail(kErrorInsufficientBuffer);
  std::copy(bytes.begin(), bytes.end(), out);
  returned = static_cast<std::uint32_t>(bytes.size());
  return true;
}

// Handle numbers of the machine's objects. They start far above what a real system hands
// out, so that a program built on the real system's files and windows with the simulated
// devices never takes one for the other.
os::Handle NewHandle() {
  static os::Handle next = 0x40000000;
  next += 4;
  return next;
}
}  // namespace os::sim::detail
