#pragma once
// A text loaded into memory (a private copy) and split into lines. Line ends become zero
// units in place, so a line followed by a line end is zero-terminated inside the copy;
// the last line of a text without a final line end is not, and its length must be used.
#include <cstdint>
#include <type_traits>

#include "base/alloc.h"

// The base line record: where the line starts inside the copy, and its length in units.
struct TextLine {
  const void* start;
  std::uint32_t length;
};

class clTextBuffer {
public:
  clTextBuffer() = default;
  clTextBuffer(const clTextBuffer&) = delete;
  clTextBuffer& operator=(const clTextBuffer&) = delete;

  // Bytes of one line record. A subclass with richer records returns its own record size
  // and overrides SetEntry, EntryText and EntryLength to match.
  virtual std::uint32_t EntrySize() const { return sizeof(TextLine); }
  // Fills record index from a line: start points into the copy at its first unit
  // (char16_t when IsUnicode(), else char), length counts units.
  virtual void SetEntry(std::uint32_t index, const void* start, std::uint32_t length);
  virtual ~clTextBuffer() = default;
  // Start of line index, or none out of range.
  virtual const void* EntryText(std::uint32_t index) const;
  // Length in units of line index, or 0 out of range.
  virtual std::uint32_t EntryLength(std::uint32_t index) const;

  // Copies size bytes and builds the line table. A text of more than one byte whose first
  // UTF-16 unit is U+FEFF is UTF-16 (little-endian); CR, LF and SUB end lines. false when
  // memory ran out (or bytes is none while size is not 0).
  bool LoadText(const void* bytes, std::uint16_t size);

  std::uint32_t LineCount() const { return lineCount; }
  bool IsUnicode() const { return isUnicode != 0; }
  std::uint32_t DataSize() const { return dataSize; }

protected:
  // Record index of the line table, seen as a subclass's own record type.
  template <class Record>
  Record* RecordAt(std::uint32_t index) {
    static_assert(std::is_trivially_copyable_v<Record>, "line records are plain data");
    return index < lineCount ? reinterpret_cast<Record*>(lines.get() + std::uint64_t{index} * EntrySize()) : nullptr;
  }
  template <class Record>
  const Record* RecordAt(std::uint32_t index) const {
    return const_cast<clTextBuffer*>(this)->RecordAt<Record>(index);
  }

  BlockPtr<std::uint8_t> data;
  std::uint32_t dataCapacity = 0;
  BlockPtr<std::uint8_t> lines;
  std::uint32_t linesCapacity = 0;
  std::uint32_t lineCount = 0;
  std::uint32_t dataSize = 0;
  std::uint8_t isUnicode = 0;
};
