/*
 * Wraps the os layer's file calls so that callers get a plain result: a bool, a handle, a byte
 * count or -1. Deletion checks the path's form, its folder and the file itself before changing
 * anything, while the other calls pass nearly straight through. No state is kept here: handles
 * belong to the caller, who ends them with Close.
 */
#include "engine/snapshot/snapshot_files.h"

#include <cstdint>

#include "os/file.h"

namespace snapshot_files {
namespace {
bool Absent(std::uint32_t error) { return error == os::kErrorFileNotFound || error == os::kErrorPathNotFound; }
}  // namespace

bool Remove(const std::string& path) {
  // The name must sit right in a plain folder, so that what it names lies in that folder.
  const std::size_t slash = path.find_last_of('\\');
  if (slash == std::string::npos || slash == 0 || slash + 1 == path.size()) return false;
  const std::string name = path.substr(slash + 1);
  // Windows takes a forward slash as a separator too: "C:\a\b/c" would name a file in b while the
  // check below looked at a.
  if (name == "." || name == ".." || name.find('/') != std::string::npos) return false;
  const std::uint32_t folder = os::GetFileAttributesA(path.substr(0, slash).c_str());
  if (folder == os::kInvalidFileAttributes || (folder & os::kFileAttributeDirectory) == 0 ||
      (folder & os::kFileAttributeReparsePoint) != 0) {
    return false;
  }
  const std::uint32_t attributes = os::GetFileAttributesA(path.c_str());
  // The file may vanish between any two steps, so here and below a not-found error counts as
  // success and another error, such as denied access, as false.
  if (attributes == os::kInvalidFileAttributes) return Absent(os::LastError());
  if ((attributes & (os::kFileAttributeDirectory | os::kFileAttributeReparsePoint)) != 0) return false;
  // The handle shows the file itself, never a link's target; a file with a second name
  // is someone else's too, and deleting ours would not free its contents anyway.
  const os::Handle file =
      os::CreateFileA(path.c_str(), 0, os::kFileShareRead | os::kFileShareWrite | os::kFileShareDelete,
                      os::kOpenExisting, os::kFileFlagOpenReparsePoint);
  if (file == os::kInvalidHandle) return Absent(os::LastError());
  os::FileInformation info;
  const bool known = os::GetFileInformationByHandle(file, info);
  os::CloseHandle(file);
  if (!known || info.linkCount != 1 ||
      (info.attributes & (os::kFileAttributeDirectory | os::kFileAttributeReparsePoint)) != 0) {
    return false;
  }
  // DeleteFile refuses a read-only file, so the attributes are reset first.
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
  // A size above INT64_MAX would turn negative in the signed result and blur with -1.
  if (file == os::kInvalidHandle || !os::GetFileSize(file, size) || size > static_cast<std::uint64_t>(INT64_MAX)) {
    return -1;
  }
  return static_cast<std::int64_t>(size);
}

std::uint32_t ReadAt(os::Handle file, std::uint64_t offset, void* buffer, std::uint32_t count) {
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) return 0;
  if (!os::SetFilePointer(file, static_cast<std::int64_t>(offset), os::kFileBegin, nullptr)) return 0;
  std::uint32_t done = 0;
  // A read that crosses the file's end succeeds with fewer bytes, so the caller has to compare the
  // result with count.
  return os::ReadFile(file, buffer, count, done) ? done : 0;
}

std::uint32_t Append(os::Handle file, const void* buffer, std::uint32_t count) {
  std::uint32_t done = 0;
  // Writes at the handle's own position, which starts at 0 in a new file and advances with each
  // write.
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
