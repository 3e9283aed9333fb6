#include "base/path_format.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/scratch.h"

bool FormatBoundedV(std::string& out, std::size_t limit, const char* format, std::va_list args) {
  out.clear();
  if (!format || limit == 0) return false;
  std::vector<char> buffer(limit);
  const int written = std::vsnprintf(buffer.data(), limit, format, args);
  if (written < 0 || static_cast<std::size_t>(written) >= limit) return false;
  out.assign(buffer.data(), static_cast<std::size_t>(written));
  return true;
}

bool FormatBounded(std::string& out, std::size_t limit, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const bool ok = FormatBoundedV(out, limit, format, args);
  va_end(args);
  return ok;
}

bool FormatPath(std::string& out, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const bool ok = FormatBoundedV(out, kPathLimit, format, args);
  va_end(args);
  return ok;
}

std::string ParentFolder(const std::string& path) {
  const std::size_t slash = path.rfind('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string LastPathPart(const std::string& path) {
  const std::size_t slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char* ToScratch(const std::string& text) {
  char* out = ScratchText(text.size() + 1);
  if (!out) return nullptr;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}
