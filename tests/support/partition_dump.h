#pragma once
// Reading partition tables back with the system's partitioning tools, and whole files
// into memory.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kvtest {
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);
bool WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
// A command's standard output and error together; status -1 when it could not run.
std::string RunCapture(const std::string& command, int* status = nullptr);

struct DumpedPartition {
  int number = 0;  // as the tool numbers it: 1..4 by slot, logicals from 5
  std::uint64_t start = 0;
  std::uint64_t size = 0;
  std::string type;  // hex as the tools print it, e.g. "83"
  bool bootable = false;
  bool operator==(const DumpedPartition&) const = default;
};
struct DumpedTable {
  std::string label;    // "dos", "gpt"; empty when no table was recognised
  std::string labelId;  // e.g. "0x1234abcd"
  std::vector<DumpedPartition> partitions;
};
// The partitions of an MBR entry table (groups of four 16-byte entries, the MBR's first
// and then one per extended boot record, starts absolute) as sfdisk lists them: used
// entries, without the links of the extended boot records.
std::vector<DumpedPartition> TableAsDumped(const std::vector<std::uint8_t>& table);
// The partition table of an image as the system's tools read it: `sfdisk -d` for
// 512-byte sectors, `fdisk -b SIZE -l` for other sizes (sfdisk of this vintage reads
// image files with 512-byte sectors only). Needs sfdisk and fdisk.
DumpedTable DumpPartitionTable(const std::filesystem::path& image, std::uint32_t sectorSize = 512);
}  // namespace kvtest
