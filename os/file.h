#pragma once
// Files and folders by 8-bit (ANSI) path, with the semantics and error numbers of the
// Windows functions of the same names: failures answer false, 0 or kInvalidHandle and
// leave the reason in LastError().
#include <cstddef>
#include <cstdint>
#include <string>

#include "os/handle.h"

namespace os {
inline constexpr std::uint32_t kInvalidFileAttributes = 0xFFFFFFFF;
inline constexpr std::uint32_t kFileAttributeReadOnly = 0x01;
inline constexpr std::uint32_t kFileAttributeHidden = 0x02;
inline constexpr std::uint32_t kFileAttributeSystem = 0x04;
inline constexpr std::uint32_t kFileAttributeDirectory = 0x10;
inline constexpr std::uint32_t kFileAttributeArchive = 0x20;
inline constexpr std::uint32_t kFileAttributeNormal = 0x80;
// A symbolic link or junction: what the path names may lie anywhere.
inline constexpr std::uint32_t kFileAttributeReparsePoint = 0x400;

// CreateFileA flags: open a link itself rather than what it names; open a folder.
inline constexpr std::uint32_t kFileFlagOpenReparsePoint = 0x00200000;
inline constexpr std::uint32_t kFileFlagBackupSemantics = 0x02000000;

inline constexpr std::uint32_t kGenericRead = 0x80000000;
inline constexpr std::uint32_t kGenericWrite = 0x40000000;
inline constexpr std::uint32_t kFileShareRead = 1;
inline constexpr std::uint32_t kFileShareWrite = 2;
inline constexpr std::uint32_t kFileShareDelete = 4;

inline constexpr std::uint32_t kCreateNew = 1;
inline constexpr std::uint32_t kCreateAlways = 2;
inline constexpr std::uint32_t kOpenExisting = 3;
inline constexpr std::uint32_t kOpenAlways = 4;
inline constexpr std::uint32_t kTruncateExisting = 5;

inline constexpr std::uint32_t kFileBegin = 0;
inline constexpr std::uint32_t kFileCurrent = 1;
inline constexpr std::uint32_t kFileEnd = 2;

// The longest path the ANSI functions take, terminator included (MAX_PATH).
inline constexpr std::size_t kMaxPath = 260;

std::uint32_t GetFileAttributesA(const char* path);
bool SetFileAttributesA(const char* path, std::uint32_t attributes);
bool CreateDirectoryA(const char* path);
bool RemoveDirectoryA(const char* path);
bool DeleteFileA(const char* path);
bool CopyFileA(const char* source, const char* target, bool failIfExists);

// Also opens volumes ("\\.\C:"), which only an administrator may open for writing.
Handle CreateFileA(const char* path, std::uint32_t access, std::uint32_t share, std::uint32_t disposition,
                   std::uint32_t attributes);
bool GetFileSize(Handle file, std::uint64_t& size);
// The part of BY_HANDLE_FILE_INFORMATION anyone here reads.
struct FileInformation {
  std::uint32_t attributes = 0;
  std::uint32_t linkCount = 0;  // names the file has: more than one means it lives elsewhere too
};
bool GetFileInformationByHandle(Handle file, FileInformation& info);
bool SetFilePointer(Handle file, std::int64_t distance, std::uint32_t method, std::uint64_t* position);
bool ReadFile(Handle file, void* buffer, std::uint32_t count, std::uint32_t& done);
bool WriteFile(Handle file, const void* buffer, std::uint32_t count, std::uint32_t& done);

// The running program's full path (GetModuleFileNameA of the executable); false when it
// does not fit kMaxPath.
bool GetModuleFileNameA(std::string& path);
// The user's temporary folder with its trailing backslash.
bool GetTempPathA(std::string& path);
}  // namespace os
