/*
 * Builds the whole report as one string and hands it to WriteWholeFile only once it is complete,
 * so running out of memory here never leaves half a file. Separators go in front of each element
 * except the first, which keeps trailing commas out.
 */
#include "tools/clone/loss_json.h"

#include <cstdio>

#include "tools/clone/whole_file.h"

namespace {

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would wrongly pass the test for
    // control characters.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

void JsonEntries(std::string& out, const char* name, std::uint32_t partition, const std::vector<LossEntry>& entries) {
  out += std::string("      \"") + name + "\": [";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const LossEntry& e = entries[i];
    out += i == 0 ? "\n" : ",\n";
    out += "        {\"partition\": " + std::to_string(partition) + ", \"kind\": " + JsonString(e.kind) +
           ", \"path\": " + (e.path.empty() ? std::string("null") : JsonString(e.path));
    // The number is written only for these two kinds, under a name that tells what it counts.
    if (e.kind == "fat") out += ", \"fatCopy\": " + std::to_string(e.number);
    if (e.kind == "mft-record") out += ", \"record\": " + std::to_string(e.number);
    out += ", \"firstLba\": " + std::to_string(e.firstLba) + ", \"sectors\": " + std::to_string(e.sectors) +
           ", \"bytesLost\": " + std::to_string(e.bytesLost) + "}";
  }
  // An empty list closes on the same line, as [].
  out += entries.empty() ? "]" : "\n      ]";
}

}  // namespace

bool WriteLossJson(const std::string& path, const LossReport& report, std::string& why) {
  std::string out;
  try {
    out = "{\n  \"schema\": \"kestovar-loss-report/1\",\n  \"sectorSize\": " + std::to_string(report.sectorBytes) +
          ",\n  \"unreadableSectors\": " + std::to_string(report.unreadableSectors) + ",\n  \"partitions\": [";
    for (std::size_t i = 0; i < report.partitions.size(); ++i) {
      const PartitionLoss& p = report.partitions[i];
      out += i == 0 ? "\n" : ",\n";
      out += "    {\n      \"partition\": " + std::to_string(p.number) + ",\n      \"fileSystem\": " +
             JsonString(p.fileSystem) + ",\n      \"copy\": " + JsonString(p.copy) + ",\n      \"fault\": " +
             (p.fault.empty() ? std::string("null") : JsonString(p.fault)) + ",\n";
      JsonEntries(out, "lost", p.number, p.lost);
      out += ",\n";
      JsonEntries(out, "structure", p.number, p.structure);
      out += "\n    }";
    }
    out += report.partitions.empty() ? "]\n}\n" : "\n  ]\n}\n";
  } catch (...) {
    why = "no memory for the report";
    return false;
  }
  return WriteWholeFile(path, out, why);
}
