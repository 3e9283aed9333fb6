// Shell links of the simulated machine: a small text file per link at the link's path.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "os/file.h"
#include "os/shell_link.h"
#include "os/sim/sim_detail.h"

namespace {
// The first line of each link file; LoadShellLink refuses a file that starts differently.
constexpr char kSignature[] = "[simulated shell link]";
constexpr std::uint32_t kErrorInvalidData = 13;
}  // namespace

namespace os {
using namespace os::sim::detail;

// Returns 0 or an error number. The checks run before the file is opened, because opening
// truncates it: a refused save leaves an existing link as it was.
std::uint32_t SaveShellLink(const ShellLink& link, const std::string& linkPath) {
  SimPath p;
  if (!Resolve(linkPath.c_str(), p)) return LastError();
  if (p.isVolume) return kErrorAccessDenied;
  std::error_code ec;
  if (!std::filesystem::is_directory(p.hostParent, ec)) return kErrorPathNotFound;
  // The read-only mark comes from the attributes the machine keeps itself, not from the host's
  // file.
  if (Exists(p) && (IsFolder(p) || (StoredAttributes(p.key, false) & kFileAttributeReadOnly)))
    return kErrorAccessDenied;
  if (!MayChange(p)) return LastError();
  // Control characters would break the line format; the shell stores no such paths either.
  for (const std::string* field : {&link.target, &link.workingFolder, &link.iconPath})
    for (char c : *field)
      if (static_cast<unsigned char>(c) < 32) return kErrorInvalidName;
  std::ofstream out(p.host, std::ios::binary | std::ios::trunc);
  out << kSignature << "\n"
      << "target=" << link.target << "\n"
      << "folder=" << link.workingFolder << "\n"
      << "icon=" << link.iconPath << "\n"
      << "index=" << link.iconIndex << "\n"
      << "show=" << link.showCommand << "\n";
  out.close();
  // Tested after close(), which flushes the buffer, so a write error that appears only then is
  // caught as well.
  if (!out) return kErrorAccessDenied;
  StoreAttributes(p.key, kFileAttributeArchive);
  return 0;
}

std::uint32_t LoadShellLink(const std::string& linkPath, ShellLink& link) {
  SimPath p;
  if (!Resolve(linkPath.c_str(), p)) return LastError();
  if (p.isVolume || !Exists(p)) return p.isVolume ? kErrorAccessDenied : MissingError(p);
  std::ifstream in(p.host, std::ios::binary);
  std::string line;
  if (!std::getline(in, line) || line != kSignature) return kErrorInvalidData;
  // Reset only once the signature fits: a file of another kind leaves the caller's link untouched,
  // while fields missing from a proper file get their defaults.
  link = ShellLink{};
  while (std::getline(in, line)) {
    const std::size_t eq = line.find('=');
    // A line without "=" makes the load fail, an empty line included, and the link then keeps the
    // fields read so far.
    if (eq == std::string::npos) return kErrorInvalidData;
    // Split at the first "=", so a value may contain more of them: "target=C:\a=b" gives the
    // target "C:\a=b". Names not listed below are skipped.
    const std::string name = line.substr(0, eq), value = line.substr(eq + 1);
    if (name == "target") link.target = value;
    else if (name == "folder") link.workingFolder = value;
    else if (name == "icon") link.iconPath = value;
    else if (name == "index") link.iconIndex = std::atoi(value.c_str());
    else if (name == "show") link.showCommand = std::atoi(value.c_str());
  }
  return 0;
}
}  // namespace os
