/*
 * Answers for a simulated disk which transfers and flushes fail and which writes land corrupted,
 * and fills its range lists from text. The queries change nothing; they compare a request with the
 * settings and ranges and leave it to the caller to act on the answer. LoadFile checks the path's
 * kind and size, reads the file and hands the text to Parse, which runs ParseLine on each line and
 * stores the ranges only once the whole text is accepted.
 */
#include "os/sim/devices/fault_map.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <system_error>

#include "os/sim/devices/device_paths.h"

namespace {
bool AnyTouches(const std::vector<clLbaRange>& ranges, std::uint64_t lba, std::uint64_t count) {
  for (const clLbaRange& r : ranges) {
    if (r.touches(lba, count)) return true;
  }
  return false;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Cursor over one line of the text form.
struct clLineReader {
  // Held by reference, so the line must outlive the reader.
  const std::string& line;
  std::size_t at = 0;

  void SkipBlanks() {
    while (at < line.size() && IsBlank(line[at])) ++at;
  }
  bool AtEnd() const { return at >= line.size(); }
  bool Accept(char c) {
    if (at < line.size() && line[at] == c) {
      ++at;
      return true;
    }
    return false;
  }
  // Decimal only; a value beyond 64 bits is malformed, not wrapped.
  bool Number(std::uint64_t& value) {
    const std::size_t start = at;
    value = 0;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') {
      const unsigned digit = static_cast<unsigned>(line[at] - '0');
      // Tested before multiplying. With 1844674407370955161 read so far, a further 5 gives the
      // largest 64-bit value and passes, while a 6 is refused.
      if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return false;
      value = value * 10 + digit;
      ++at;
    }
    // No digits at all is a failure too, so an absent number is not taken for 0.
    return at > start;
  }
};

// The range on one line; false with a reason when the line is malformed.
bool ParseLine(const std::string& line, bool& hasRange, bool& corrupt, clLbaRange& range, std::string& reason) {
  clLineReader r{line};
  hasRange = false;
  corrupt = false;
  r.SkipBlanks();
  if (r.AtEnd()) return true;
  static constexpr char kCorrupt[] = "corrupt";
  constexpr std::size_t kCorruptLength = sizeof kCorrupt - 1;
  // AtEnd was ruled out above, so the position is valid and compare cannot throw; a rest shorter
  // than the word just does not match.
  if (line.compare(r.at, kCorruptLength, kCorrupt) == 0) {
    r.at += kCorruptLength;
    // The word stands apart from its LBA: "corrupt12" is a typing error, not a range.
    if (r.AtEnd() || !IsBlank(line[r.at])) {
      reason = "expected an LBA or FIRST-LAST after \"corrupt\"";
      return false;
    }
    r.SkipBlanks();
    corrupt = true;
  }
  std::uint64_t first = 0;
  if (!r.Number(first)) {
    reason = "expected an LBA or FIRST-LAST";
    return false;
  }
  // A lone LBA becomes a range of one: "7" gives 7 to 7, "7 - 9" gives 7 to 9.
  std::uint64_t last = first;
  r.SkipBlanks();
  if (r.Accept('-')) {
    r.SkipBlanks();
    if (!r.Number(last)) {
      reason = "expected the last LBA after '-'";
      return false;
    }
    r.SkipBlanks();
  }
  if (!r.AtEnd()) {
    reason = "unexpected text after the range";
    return false;
  }
  if (first > last) {
    reason = "FIRST is greater than LAST";
    return false;
  }
  range = {first, last};
  hasRange = true;
  return true;
}
}  // namespace

bool clFaultMap::ReadFails(std::uint64_t lba, std::uint64_t count) const {
  if (removed) return true;
  // The limit itself is allowed: at 8, a transfer of 8 sectors passes this test and one of 9
  // fails.
  if (maxTransferSectors != 0 && count > maxTransferSectors) return true;
  return AnyTouches(unreadable, lba, count);
}

bool clFaultMap::WriteFails(std::uint64_t lba, std::uint64_t count) const {
  if (removed) return true;
  if (maxTransferSectors != 0 && count > maxTransferSectors) return true;
  return AnyTouches(unwritable, lba, count);
}

// Looks at the ranges only. Whether the write succeeds at all is for WriteFails to say, which has
// to be asked first.
bool clFaultMap::WriteCorrupts(std::uint64_t lba, std::uint64_t count) const {
  return AnyTouches(corrupted, lba, count);
}

bool clFaultMap::FlushFails(std::uint64_t flushNumber) const {
  // Once reached, the failure lasts: with failingFlush at 3, flushes 1 and 2 pass, 3 and later
  // ones fail.
  return removed || (failingFlush != 0 && flushNumber >= failingFlush);
}

bool clFaultMap::Parse(const std::string& text, std::string* error) {
  // Collected aside, so a malformed line late in the text leaves the map as it was.
  std::vector<clLbaRange> parsed, parsedCorrupt;
  std::size_t lineNumber = 0;
  std::size_t begin = 0;
  // The bound includes text.size(), so the empty piece after a final newline is parsed as a blank
  // line. begin then becomes size + 1, which ends the loop.
  while (begin <= text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    ++lineNumber;
    std::string line = text.substr(begin, end - begin);
    // Cut off before parsing, so a comment may follow a range on its line.
    const std::size_t comment = line.find('#');
    if (comment != std::string::npos) line.resize(comment);
    bool hasRange = false;
    bool corrupt = false;
    clLbaRange range;
    std::string reason;
    if (!ParseLine(line, hasRange, corrupt, range, reason)) {
      if (error) *error = "line " + std::to_string(lineNumber) + ": " + reason;
      return false;
    }
    if (hasRange) (corrupt ? parsedCorrupt : parsed).push_back(range);
    begin = end + 1;
  }
  // Appended rather than assigned, so the ranges of several texts add up.
  unreadable.insert(unreadable.end(), parsed.begin(), parsed.end());
  corrupted.insert(corrupted.end(), parsedCorrupt.begin(), parsedCorrupt.end());
  return true;
}

bool clFaultMap::LoadFile(const std::string& path, std::string* error) {
  const auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // Checked before it is opened: opening a FIFO waits for a writer, and a device or a
  // folder reads as endless or as nothing.
  const PathKind kind = KindOfPath(path);
  if (kind == PathKind::kMissing) return fail("cannot read " + path);
  if (kind != PathKind::kRegularFile) return fail(path + " is " + PathKindText(kind) + ", not a file");
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return fail("cannot read " + path);
  if (size > kMaxFaultMapBytes) return fail(path + " is larger than " + std::to_string(kMaxFaultMapBytes >> 20) + " MiB");
  std::ifstream in(path, std::ios::binary);
  std::string text;
  try {
    text.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return fail("cannot read " + path);
  }
  // The file may have grown since it was measured; what was measured is what is read.
  if (!in || !in.read(text.data(), static_cast<std::streamsize>(text.size()))) return fail("cannot read " + path);
  return Parse(text, error);
}
