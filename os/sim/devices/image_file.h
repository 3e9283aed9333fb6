#pragma once
// Positioned 64-bit reads and writes on a regular file or a block device, the same on
// Linux and on Windows (where a 32-bit build has no 64-bit off_t).
#include <cstdint>
#include <filesystem>

class clImageFile {
public:
  clImageFile() = default;
  ~clImageFile() { Close(); }
  clImageFile(const clImageFile&) = delete;
  clImageFile& operator=(const clImageFile&) = delete;

  // Opens a regular file or a block device; anything else (a folder, a FIFO, a character
  // device) fails at once, without waiting for a writer or reading without end.
  bool Open(const std::filesystem::path& path, bool readOnly);
  // Creates or truncates path and makes it `bytes` long without writing the body, so
  // the file stays sparse where the file system allows; leaves it open read-write.
  bool Create(const std::filesystem::path& path, std::uint64_t bytes);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Seeking to the end measures block devices as well as files.
  bool Size(std::uint64_t& bytes);
  // All bytes or failure: a short transfer (end of file) fails.
  bool ReadAt(std::uint64_t offset, void* buffer, std::uint64_t bytes);
  bool WriteAt(std::uint64_t offset, const void* buffer, std::uint64_t bytes);
  // Up to `bytes`, fewer at the end of the file (done tells how many).
  bool ReadUpTo(std::uint64_t offset, void* buffer, std::uint64_t bytes, std::uint64_t& done);
  // Brings every write made to the file so far onto the medium; false when the system
  // reports that one could not be written back.
  bool Flush();
  // The logical sector size the block device reports; false for a regular file, which
  // has none of its own, and when the device does not answer.
  bool DeviceSectorSize(std::uint32_t& bytes);

private:
  int fd_ = -1;
};
