#pragma once
// The operating system's handles and its thread error code, as the portable code sees
// them: handles are pointer-sized integers (HANDLE, HKEY, HICON, HWND alike) and errors
// are the Windows error numbers, read back with LastError() after a call fails.
#include <cstdint>

namespace os {
using Handle = std::uintptr_t;
// INVALID_HANDLE_VALUE: what the file functions answer on failure (not 0).
inline constexpr Handle kInvalidHandle = ~static_cast<Handle>(0);

// Windows error numbers the portable code tells apart.
inline constexpr std::uint32_t kErrorSuccess = 0;
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorPathNotFound = 3;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorInvalidHandle = 6;
inline constexpr std::uint32_t kErrorNotEnoughMemory = 8;
inline constexpr std::uint32_t kErrorSharingViolation = 32;
inline constexpr std::uint32_t kErrorFileExists = 80;
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
inline constexpr std::uint32_t kErrorBufferOverflow = 111;
inline constexpr std::uint32_t kErrorCallNotImplemented = 120;
inline constexpr std::uint32_t kErrorInsufficientBuffer = 122;
inline constexpr std::uint32_t kErrorInvalidName = 123;
inline constexpr std::uint32_t kErrorDirNotEmpty = 145;
inline constexpr std::uint32_t kErrorNotLocked = 158;
inline constexpr std::uint32_t kErrorBadPathname = 161;
inline constexpr std::uint32_t kErrorAlreadyExists = 183;
inline constexpr std::uint32_t kErrorFilenameTooLong = 206;  // ERROR_FILENAME_EXCED_RANGE
inline constexpr std::uint32_t kErrorMoreData = 234;
inline constexpr std::uint32_t kErrorNoMoreItems = 259;
inline constexpr std::uint32_t kErrorDirectory = 267;
inline constexpr std::uint32_t kErrorCanNotComplete = 1003;
inline constexpr std::uint32_t kErrorKeyDeleted = 1018;
inline constexpr std::uint32_t kErrorNotAllAssigned = 1300;
inline constexpr std::uint32_t kErrorNoSuchPrivilege = 1313;

// GetLastError / SetLastError of the calling thread.
std::uint32_t LastError();
void SetLastError(std::uint32_t error);

// Closes a file, device or token handle; false (with LastError) for a handle that is not open.
bool CloseHandle(Handle handle);
}  // namespace os
