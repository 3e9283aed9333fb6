#pragma once
// Faults a simulated disk shows: unreadable sectors, failing writes, writes that silently
// land corrupted, short transfers, failing flushes, and a disk pulled out of the dock.
#include <cstdint>
#include <string>
#include <vector>

struct clLbaRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;  // inclusive; first <= last
  bool contains(std::uint64_t lba) const { return lba >= first && lba <= last; }
  // True when [lba, lba + count) touches this range; written so lba + count cannot wrap.
  bool touches(std::uint64_t lba, std::uint64_t count) const {
    return count != 0 && lba <= last && (lba >= first || first - lba < count);
  }
};

// A fault map larger than this is no list of a failing disk's sectors (/dev/zero, a
// disk image named by mistake) and is refused before it is read.
inline constexpr std::uint64_t kMaxFaultMapBytes = 4u << 20;

struct clFaultMap {
  std::vector<clLbaRange> unreadable;   // a read that touches one of these fails
  std::vector<clLbaRange> unwritable;   // a write that touches one of these fails
  // A write succeeds but these sectors of it reach the medium with their first byte
  // inverted, as a disk with failing cache memory or a bad cable does.
  std::vector<clLbaRange> corrupted;
  // Transfers of more sectors than this fail (as an OS short of resources would); 0 = no limit.
  std::uint32_t maxTransferSectors = 0;
  bool removed = false;                 // every transfer fails; the disk is not found by number
  // A read that reaches this LBA pulls the disk out first (a disk pulled mid-copy).
  std::uint64_t pulledAtLba = ~std::uint64_t{0};
  // This flush (counted from 1 over the disk's life) and every later one report that the
  // writes could not be written back; 0 = flushes succeed.
  std::uint64_t failingFlush = 0;

  // Whether a transfer of count sectors at lba fails: removed, too long, or touching a range.
  bool ReadFails(std::uint64_t lba, std::uint64_t count) const;
  bool WriteFails(std::uint64_t lba, std::uint64_t count) const;
  // Whether the flush with this number (counted from 1) fails: removed, or failingFlush reached.
  bool FlushFails(std::uint64_t flushNumber) const;

  // Whether a successful write of count sectors at lba lands corrupted in part.
  bool WriteCorrupts(std::uint64_t lba, std::uint64_t count) const;

  // Parses the text form: per line one decimal LBA or an inclusive range FIRST-LAST of
  // unreadable sectors, appended to `unreadable`, or the same after the word "corrupt"
  // for sectors whose writes land corrupted, appended to `corrupted`; '#' starts a
  // comment; blank lines are ignored. Returns false (and sets error to "line N: ...") on a malformed line or
  // FIRST > LAST, leaving the map unchanged.
  bool Parse(const std::string& text, std::string* error = nullptr);
  // Parse over a regular file's text; error "cannot read PATH" when it cannot be read,
  // "PATH is a folder" (a FIFO, a character device ...) when it is no regular file, and
  // "PATH is larger than 4 MiB" past kMaxFaultMapBytes.
  bool LoadFile(const std::string& path, std::string* error = nullptr);
};
