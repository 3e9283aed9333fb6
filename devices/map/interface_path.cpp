#include "devices/map/interface_path.h"

std::string NormaliseInterfacePath(const std::string& path) {
  std::string out = path;
  if (out.size() >= 5 && (out.rfind("\\\\?\\", 0) == 0 || out.rfind("\\\\.\\", 0) == 0)) out.erase(0, 4);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}
