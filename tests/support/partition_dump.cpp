/*
 * Produces partition lists that can be compared from two sources: raw table bytes decoded here,
 * and the text printed by sfdisk or fdisk. Both paths fill the same DumpedPartition records. Tool
 * output passes through a scratch file that is read back whole, and a failed read or tool shows up
 * as an empty result.
 */
#include "tests/support/partition_dump.h"

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/support/temp_dir.h"

namespace kvtest {
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  // Opening at the end makes tellg the file's size, which sizes the buffer before the read starts
  // over from 0.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A short read drops everything, so callers see the same empty result as for a missing file.
  if (!in) bytes.clear();
  return bytes;
}

bool WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string RunCapture(const std::string& command, int* status) {
  TempDir dir;
  const auto file = dir / "out.txt";
  // The order matters: 2>&1 after the file redirection sends both streams to the file. The status
  // is passed on as std::system returns it, undecoded.
  const int rc = Run(command + " >'" + file.string() + "' 2>&1");
  if (status) *status = rc;
  const auto bytes = ReadFileBytes(file);
  return std::string(bytes.begin(), bytes.end());
}

std::vector<DumpedPartition> TableAsDumped(const std::vector<std::uint8_t>& table) {
  // Read with plain byte arithmetic, independent of the code under test.
  const auto u32 = [&](std::size_t at) {
    // Little-endian: bytes 00 08 00 00 give 0x800, which is 2048.
    return std::uint32_t{table[at]} | std::uint32_t{table[at + 1]} << 8 | std::uint32_t{table[at + 2]} << 16 |
           std::uint32_t{table[at + 3]} << 24;
  };
  std::vector<DumpedPartition> out;
  for (std::size_t i = 0; i + 16 <= table.size(); i += 16) {
    const std::size_t group = i / 64, slot = (i / 16) % 4;
    const std::uint8_t type = table[i + 4];
    const std::uint32_t count = u32(i + 12);
    const bool extended = type == 0x05 || type == 0x0F;
    // In the first group an extended entry is a partition the tools list; in later groups it only
    // links to the next record.
    if (count == 0 || (group > 0 && extended)) continue;
    char hex[8];
    std::snprintf(hex, sizeof hex, "%x", type);
    // Primaries keep their slot number even after a gap: byte 32 is slot 2, so number 3. Logicals
    // count by group: byte 64 starts group 1, so number 5.
    out.push_back({group == 0 ? static_cast<int>(slot) + 1 : static_cast<int>(group) + 4, u32(i + 8), count, hex,
                   table[i] == 0x80});
  }
  return out;
}

DumpedTable DumpPartitionTable(const std::filesystem::path& image, std::uint32_t sectorSize) {
  DumpedTable table;
  const bool sfdisk = sectorSize == 512;
  const std::string command = sfdisk ? "sfdisk -d '" + image.string() + "'"
                                     : "fdisk -b " + std::to_string(sectorSize) +
                                           " -o Device,Start,Sectors,Id,Boot -l '" + image.string() + "'";
  int status = 0;
  const std::string text = RunCapture("PATH=$PATH:/usr/sbin:/sbin " + command, &status);
  if (status != 0) return table;
  static const std::regex sfdiskLabel(R"(^label: (\S+))");
  static const std::regex sfdiskId(R"(^label-id: (\S+))");
  // The lazy prefix leaves all trailing digits to the number: "disk2.img12" gives 12, because the
  // 2 is not followed by " : ".
  static const std::regex sfdiskPart(R"(^\S*?(\d+) : start=\s*(\d+), size=\s*(\d+), type=([0-9A-Fa-f-]+)(.*)$)");
  static const std::regex fdiskLabel(R"(^Disklabel type: (\S+))");
  static const std::regex fdiskId(R"(^Disk identifier: (\S+))");
  // Groups 1 to 4 match sfdiskPart's order, so one block below serves both tools.
  static const std::regex fdiskPart(R"(^\S*?(\d+)\s+(\d+)\s+(\d+)\s+([0-9a-f]+)\s*(\*?)\s*$)");
  std::istringstream lines(text);
  std::string line;
  std::smatch m;
  while (std::getline(lines, line)) {
    if (std::regex_search(line, m, sfdisk ? sfdiskLabel : fdiskLabel)) {
      table.label = m[1];
    } else if (std::regex_search(line, m, sfdisk ? sfdiskId : fdiskId)) {
      table.labelId = m[1];
    } else if (std::regex_match(line, m, sfdisk ? sfdiskPart : fdiskPart)) {
      DumpedPartition p;
      p.number = std::stoi(m[1]);
      p.start = std::stoull(m[2]);
      p.size = std::stoull(m[3]);
      p.type = m[4];
      p.bootable = sfdisk ? m[5].str().find("bootable") != std::string::npos : m[5] == "*";
      table.partitions.push_back(p);
    }
  }
  return table;
}
}  // namespace kvtest
