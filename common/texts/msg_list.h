#pragma once
// One loaded language table: a text of "number<TAB>text" lines whose records carry the
// parsed message number, and the lookup of a number's text.
#include <cstdint>

#include "base/alloc.h"
#include "base/text_buffer.h"

struct MessageEntry {
  std::int32_t number;  // 0 for a line without a number
  const void* text;     // inside the table's copy (char16_t for UTF-16 tables); none when empty
  std::uint32_t length; // in units
};

class clMsgList : public clTextBuffer {
public:
  std::uint32_t EntrySize() const override { return sizeof(MessageEntry); }
  // Splits a line at its first TAB or space into number and text. A line without either,
  // or starting with one, keeps number 0 and no text.
  void SetEntry(std::uint32_t index, const void* start, std::uint32_t length) override;
  const void* EntryText(std::uint32_t index) const override;
  std::uint32_t EntryLength(std::uint32_t index) const override;
  // Message number of record index; 0 out of range.
  std::int32_t EntryNumber(std::uint32_t index) const;

  // The text of the first record with this number, zero-terminated; none for number 0,
  // for 8-bit tables, for a missing number and for an empty text. A text holding "\n" or
  // "\r" (or any lone '\' or '%') comes back as a converted copy in outText, valid until
  // the next converted lookup in this table; other texts point into the table.
  const char16_t* Lookup(std::int32_t number);

private:
  // Whether the text ends inside the copy in a zero unit (every line but an unterminated last).
  bool IsTerminated(const char16_t* text, std::uint32_t length) const;
  const char16_t* Convert(const char16_t* text, std::uint32_t length);

  BlockPtr<char16_t> outText;
  std::uint32_t outCapacity = 0;  // bytes
};
