#include "os/file.h"

#include <windows.h>

#include "os/device_side.h"

namespace os {
std::uint32_t GetFileAttributesA(const char* path) { return ::GetFileAttributesA(path); }
bool SetFileAttributesA(const char* path, std::uint32_t attributes) {
  return ::SetFileAttributesA(path, attributes) != 0;
}
bool CreateDirectoryA(const char* path) { return ::CreateDirectoryA(path, nullptr) != 0; }
bool RemoveDirectoryA(const char* path) { return ::RemoveDirectoryA(path) != 0; }
bool DeleteFileA(const char* path) { return ::DeleteFileA(path) != 0; }
bool CopyFileA(const char* source, const char* target, bool failIfExists) {
  return ::CopyFileA(source, target, failIfExists) != 0;
}

Handle CreateFileA(const char* path, std::uint32_t access, std::uint32_t share, std::uint32_t disposition,
                   std::uint32_t attributes) {
  if (Handle device; device_side::OpenDevice(path, access, share, attributes, device)) return device;
  HANDLE handle = ::CreateFileA(path, access, share, nullptr, disposition,
                                attributes ? attributes : FILE_ATTRIBUTE_NORMAL, nullptr);
  return reinterpret_cast<Handle>(handle);
}

bool FlushSystemFile(Handle file) { return ::FlushFileBuffers(reinterpret_cast<HANDLE>(file)) != FALSE; }

bool GetFileSize(Handle file, std::uint64_t& size) {
  DWORD high = 0;
  ::SetLastError(NO_ERROR);
  const DWORD low = ::GetFileSize(reinterpret_cast<HANDLE>(file), &high);
  // 0xFFFFFFFF is also a valid low half, as in a size of 0x1FFFFFFFF, so only the last error,
  // cleared beforehand, tells failure apart.
  if (low == INVALID_FILE_SIZE && ::GetLastError() != NO_ERROR) return false;
  size = (static_cast<std::uint64_t>(high) << 32) | low;
  return true;
}

bool GetFileInformationByHandle(Handle file, FileInformation& info) {
  BY_HANDLE_FILE_INFORMATION record{};
  if (!::GetFileInformationByHandle(reinterpret_cast<HANDLE>(file), &record)) return false;
  info.attributes = record.dwFileAttributes;
  info.linkCount = record.nNumberOfLinks;
  return true;
}

bool SetFilePointer(Handle file, std::int64_t distance, std::uint32_t method, std::uint64_t* position) {
  // The high half keeps the sign: a distance of -1 gives high -1 and low 0xFFFFFFFF. The system
  // overwrites it with the new position's high half.
  LONG high = static_cast<LONG>(distance >> 32);
  ::SetLastError(NO_ERROR);
  const DWORD low = ::SetFilePointer(reinterpret_cast<HANDLE>(file), static_cast<LONG>(distance & 0xFFFFFFFF), &high,
                                     method);
  if (low == INVALID_SET_FILE_POINTER && ::GetLastError() != NO_ERROR) return false;
  // Going through DWORD keeps a high half with its top bit set from being sign-extended.
  if (position) *position = (static_cast<std::uint64_t>(static_cast<DWORD>(high)) << 32) | low;
  return true;
}

// At the end of the file this succeeds with done at 0, so a read loop must test done as well.
bool ReadFile(Handle file, void* buffer, std::uint32_t count, std::uint32_t& done) {
  DWORD read = 0;
  const bool ok = ::ReadFile(reinterpret_cast<HANDLE>(file), buffer, count, &read, nullptr) != 0;
  done = read;
  return ok;
}

bool WriteFile(Handle file, const void* buffer, std::uint32_t count, std::uint32_t& done) {
  DWORD written = 0;
  const bool ok = ::WriteFile(reinterpret_cast<HANDLE>(file), buffer, count, &written, nullptr) != 0;
  done = written;
  return ok;
}

bool GetModuleFileNameA(std::string& path) {
  char buffer[MAX_PATH];
  const DWORD length = ::GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  // A full buffer means the name was cut.
  if (length == 0 || length >= MAX_PATH) return false;
  path.assign(buffer, length);
  return true;
}

bool GetTempPathA(std::string& path) {
  char buffer[MAX_PATH + 1];
  const DWORD length = ::GetTempPathA(sizeof buffer, buffer);
  // When the buffer is too small the system answers the size it needs, and the buffer holds no
  // usable path.
  if (length == 0 || length >= sizeof buffer) return false;
  path.assign(buffer, length);
  return true;
}
}  // namespace os
