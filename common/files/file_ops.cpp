#include "common/files/file_ops.h"

#include <string>

#include "common/system/failure_code.h"
#include "common/files/folders.h"
#include "base/path_format.h"
#include "os/file.h"
#include "os/resources.h"

namespace {
bool IsAbsent(std::uint32_t error) { return error == os::kErrorFileNotFound || error == os::kErrorPathNotFound; }
}  // namespace

std::uint32_t DeleteFileForce(const char* path) {
  if (!os::SetFileAttributesA(path, os::kFileAttributeNormal)) {
    const std::uint32_t error = FailureCode();
    return IsAbsent(error) ? 0 : error;
  }
  if (os::DeleteFileA(path)) return 0;
  const std::uint32_t error = FailureCode();
  return IsAbsent(error) ? 0 : error;
}

std::uint32_t CopyFileForce(const char* source, const char* target) {
  if (!source || !target) return os::kErrorInvalidParameter;
  const std::string parent = ParentFolder(target);
  if (!parent.empty()) {
    if (const std::uint32_t error = EnsureFolder(parent.c_str())) return error;
  }
  os::SetFileAttributesA(target, os::kFileAttributeNormal);
  if (os::CopyFileA(source, target, false)) return 0;
  return FailureCode();
}

os::Handle OpenFileForRead(const char* path) {
  return os::CreateFileA(path, os::kGenericRead, os::kFileShareRead, os::kOpenExisting, 0);
}

os::Handle CreateFileForWrite(const char* path) {
  return os::CreateFileA(path, os::kGenericWrite, 0, os::kCreateAlways, os::kFileAttributeArchive);
}

std::int64_t GetFileSize64(os::Handle file) {
  std::uint64_t size = 0;
  if (file == os::kInvalidHandle || !os::GetFileSize(file, size)) return -1;
  return static_cast<std::int64_t>(size);
}

std::uint32_t SeekFile(os::Handle file, std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) return os::kErrorInvalidParameter;
  if (os::SetFilePointer(file, static_cast<std::int64_t>(offset), os::kFileBegin, nullptr)) return 0;
  return FailureCode();
}

std::uint32_t ReadAt(os::Handle file, std::uint64_t offset, void* buffer, std::uint32_t count) {
  if (SeekFile(file, offset) != 0) return 0;
  std::uint32_t done = 0;
  return os::ReadFile(file, buffer, count, done) ? done : 0;
}

std::uint32_t WriteBytes(os::Handle file, const void* buffer, std::uint32_t count) {
  std::uint32_t done = 0;
  return os::WriteFile(file, buffer, count, done) ? done : 0;
}

void CloseFile(os::Handle file) {
  if (file != os::kInvalidHandle) os::CloseHandle(file);
}

BlockPtr<std::uint8_t> ReadWholeFile(os::Handle file, std::uint32_t& size) {
  size = 0;
  const std::int64_t length = GetFileSize64(file);
  if (length <= 0 || length >= (std::int64_t{1} << 32)) return nullptr;
  const auto bytes = static_cast<std::uint32_t>(length);
  BlockPtr<std::uint8_t> buffer = AllocBlock<std::uint8_t>(bytes);
  if (!buffer || ReadAt(file, 0, buffer.get(), bytes) != bytes) return nullptr;
  size = bytes;
  return buffer;
}

BlockPtr<std::uint8_t> ReadWholeFile(const char* path, std::uint32_t& size) {
  size = 0;
  const os::Handle file = OpenFileForRead(path);
  if (file == os::kInvalidHandle) return nullptr;
  BlockPtr<std::uint8_t> buffer = ReadWholeFile(file, size);
  CloseFile(file);
  return buffer;
}

std::span<const std::uint8_t> LoadBinaryResource(std::uint32_t resourceId) {
  return os::FindProgramResource("BINRES", resourceId);
}
