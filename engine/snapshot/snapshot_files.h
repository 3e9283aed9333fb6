#pragma once
// The file operations the snapshot needs, straight over the os layer.
#include <cstdint>
#include <string>

#include "os/handle.h"

namespace snapshot_files {
// Gone afterwards, read-only or not; true also when it was never there. Only a regular
// file with one name, right in a folder that is no link, is deleted: a link, a folder or
// a file with a second name stays and answers false.
bool Remove(const std::string& path);
// A file that did not exist, for writing only, shared with nobody.
os::Handle CreateNew(const std::string& path);
// Read access shared with readers.
os::Handle OpenForRead(const std::string& path);
// -1 on failure.
std::int64_t Size(os::Handle file);
// The bytes moved, 0 on failure.
std::uint32_t ReadAt(os::Handle file, std::uint64_t offset, void* buffer, std::uint32_t count);
std::uint32_t Append(os::Handle file, const void* buffer, std::uint32_t count);
// Ignores the invalid handle.
void Close(os::Handle file);
// A symbolic link or junction.
bool IsReparsePoint(const std::string& path);
}  // namespace snapshot_files
