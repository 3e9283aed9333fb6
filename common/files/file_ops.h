#pragma once
// Files: deletion and copying that tolerate read-only attributes and missing files, plain
// positioned input and output by handle, whole-file reading and the program's own data
// resources. Results are 0 or a Windows error number unless noted.
#include <cstdint>
#include <span>

#include "base/alloc.h"
#include "os/handle.h"

// Deletes the file, read-only or not. 0 when it is gone or was never there ("file not
// found", "path not found"); any other failure (in use, access denied) is returned.
std::uint32_t DeleteFileForce(const char* path);
// Copies source over target, creating the target's folder and replacing a read-only target.
std::uint32_t CopyFileForce(const char* source, const char* target);

// Read access shared with readers, the file must exist.
os::Handle OpenFileForRead(const char* path);
// Write access, not shared, created or emptied, archive attribute.
os::Handle CreateFileForWrite(const char* path);
// -1 for the invalid handle and on failure.
std::int64_t GetFileSize64(os::Handle file);
// Moves to offset from the file's start.
std::uint32_t SeekFile(os::Handle file, std::uint64_t offset);
// One read of count bytes at offset; the bytes read, 0 on failure.
std::uint32_t ReadAt(os::Handle file, std::uint64_t offset, void* buffer, std::uint32_t count);
// One write at the current position; the bytes written, 0 on failure.
std::uint32_t WriteBytes(os::Handle file, const void* buffer, std::uint32_t count);
// Ignores the invalid handle.
void CloseFile(os::Handle file);

// The whole file in a new zero-filled buffer of exactly its size; none for an empty file,
// one of 4 GiB or more, and on any failure.
BlockPtr<std::uint8_t> ReadWholeFile(const char* path, std::uint32_t& size);
BlockPtr<std::uint8_t> ReadWholeFile(os::Handle file, std::uint32_t& size);

// The program's "BINRES" resource of that number; empty when there is none. The bytes
// belong to the program.
std::span<const std::uint8_t> LoadBinaryResource(std::uint32_t resourceId);
