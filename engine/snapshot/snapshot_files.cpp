#include "engine/snapshot/snapshot_files.h"

#include <cstdint>

#include "os/file.h"

namespace snapshot_files {
namespace {
bool Absent(std::uint32_t error) { return error == os::kErrorFileNotFound || error == os::kErrorPathNotFound; }
}  // namespace

bool Remove(const std::string& path) {
  if (!os::SetFileAttributesA(path.c_str(), os::kFileAttributeNormal)) return Absent(os::LastError());
  return os::DeleteFileA(path.c_str()) || Absent(os::LastError());
}

os::Handle CreateNew(const std::string& path) {
  return os::CreateFileA(path.c_str(), os::kGenericWrite, 0, os::kCreateNew, os::kFileAttributeArchive);
}

os::Handle OpenForRead(const std::string& path) {
  return os::CreateFileA(path.c_str(), os::kGenericRead, os::kFileShareRead, os::kOpenExisting, 0);
}

std::int64_t Size(os::Handle file) {
  std::uint64_t size = 0;
  if (file == os::kInvalidHandle || !os::GetFileSize(file, size) || size > static_cast<std::uint64_t>(INT64_MAX)) {
    return -1;
  }
  return static_cast<std::int64_t>(size);
}

std::uint32_t ReadAt(os::Handle file, std::uint64_t offset, void* buffer, std::uint32_t count) {
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) return 0;
  if (!os::SetFilePointer(file, static_cast<std::int64_t>(offset), os::kFileBegin, nullptr)) return 0;
  std::uint32_t done = 0;
  return os::ReadFile(file, buffer, count, done) ? done : 0;
}

std::uint32_t Append(os::Handle file, const void* buffer, std::uint32_t count) {
  std::uint32_t done = 0;
  return os::WriteFile(file, buffer, count, done) ? done : 0;
}

void Close(os::Handle file) {
  if (file != os::kInvalidHandle) os::CloseHandle(file);
}

bool IsReparsePoint(const std::string& path) {
  const std::uint32_t attributes = os::GetFileAttributesA(path.c_str());
  return attributes != os::kInvalidFileAttributes && (attributes & os::kFileAttributeReparsePoint) != 0;
}
}  // namespace snapshot_files
