/*
 * Gives tests scratch folders tied to an object's lifetime, and shell access for running and
 * finding outside tools.
 */
#include "tests/support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <cstdlib>

namespace kvtest {
TempDir::TempDir() {
  // Separates folders made within the same clock tick of one process.
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  path_ = std::filesystem::temp_directory_path() /
          ("kvtest-" + std::to_string(stamp) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(path_);
}
TempDir::~TempDir() {
  // With an error code remove_all reports failure without throwing, which would end the program
  // from a destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}
std::filesystem::path SourceDir() {
  if (const char* env = std::getenv("KV_SOURCE_DIR")) return env;
  return KV_SOURCE_DIR_FALLBACK;
}
int Run(const std::string& command) { return std::system(command.c_str()); }
bool HaveTools(std::initializer_list<const char*> programs) {
#ifdef _WIN32
  (void)programs;
  return false;
#else
  for (const char* p : programs) {
    // The sbin folders are tried too, since disk tools often live there outside a user's PATH.
    if (Run(std::string("command -v ") + p + " >/dev/null 2>&1 || test -x /usr/sbin/" + p + " || test -x /sbin/" + p) != 0)
      return false;
  }
  return true;
#endif
}
}  // namespace kvtest
