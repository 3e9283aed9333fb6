#include "common/files/folders.h"

#include <string>

#include "common/system/failure_code.h"
#include "base/path_format.h"
#include "os/file.h"
#include "os/shell.h"

namespace {
bool IsAbsent(std::uint32_t error) { return error == os::kErrorFileNotFound || error == os::kErrorPathNotFound; }

// 0 for a folder, kErrorFileExists for a file, kErrorFileNotFound when there is nothing.
std::uint32_t Kind(const char* path) {
  const std::uint32_t attributes = os::GetFileAttributesA(path);
  if (attributes == os::kInvalidFileAttributes) return os::kErrorFileNotFound;
  return (attributes & os::kFileAttributeDirectory) ? 0 : os::kErrorFileExists;
}
}  // namespace

std::uint32_t CreateFolderTree(const char* path) {
  if (!path || !*path) return os::kErrorPathNotFound;
  const std::uint32_t kind = Kind(path);
  if (kind != os::kErrorFileNotFound) return kind;
  const std::string text(path);
  if (text.find('\\') == std::string::npos) return os::kErrorPathNotFound;
  const std::string parent = ParentFolder(text);
  if (!parent.empty()) {
    if (const std::uint32_t error = CreateFolderTree(parent.c_str())) return error;
  }
  if (os::CreateDirectoryA(path)) return 0;
  const std::uint32_t error = FailureCode();
  return error == os::kErrorAlreadyExists ? Kind(path) : error;
}

std::uint32_t EnsureFolder(const char* path) {
  if (!path || !*path) return os::kErrorPathNotFound;
  const std::uint32_t kind = Kind(path);
  if (kind != os::kErrorFileNotFound) return kind;
  const std::int32_t shell = os::SHCreateDirectoryExA(path);
  // The shell answers "exists" for a file in the way as well; only a folder counts.
  if ((shell == 0 || shell == static_cast<std::int32_t>(os::kErrorFileExists) ||
       shell == static_cast<std::int32_t>(os::kErrorAlreadyExists)) &&
      Kind(path) == 0)
    return 0;
  return CreateFolderTree(path);
}

std::uint32_t RemoveFolderIfEmpty(const char* path) {
  if (!os::SetFileAttributesA(path, os::kFileAttributeNormal)) {
    const std::uint32_t error = FailureCode();
    return IsAbsent(error) ? 0 : error;
  }
  if (os::RemoveDirectoryA(path)) return 0;
  return FailureCode();
}
