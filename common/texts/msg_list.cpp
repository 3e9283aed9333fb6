/*
 * Turns lines of number and text into records that point into the loaded table, and finds a
 * number's text by scanning them. SetEntry stores what ParseLine cuts out of one line without
 * copying it, so a record is good only while the table's data stays in place. Lookup hands out the
 * table's own text where it can be used as it is, and otherwise goes through Convert, whose single
 * buffer is reused by each conversion.
 */
#include "common/texts/msg_list.h"

#include <cstring>
#include <limits>

namespace {
template <class Unit>
bool IsSeparator(Unit u) {
  return u == '\t' || u == ' ';
}

// wcstol as a 32-bit Windows program has it: leading white space, a sign, then digits up
// to the first non-digit; out-of-range values stop at the limits.
template <class Unit>
std::int32_t ParseNumber(const Unit* s, std::uint32_t length) {
  // ParseLine ends the number at the first tab or space, so neither can appear here.
  std::uint32_t i = 0;
  while (i < length && (s[i] == '\v' || s[i] == '\f')) ++i;
  bool negative = false;
  if (i < length && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::int64_t value = 0;
  // One above the largest int32. Clamping after each digit keeps the next value * 10 + 9 far
  // inside 64 bits, however long the number is. "2147483648" gives the maximum, "-2147483648" the
  // minimum.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  for (; i < length && s[i] >= '0' && s[i] <= '9'; ++i) {
    value = value * 10 + (s[i] - '0');
    if (value > kLimit) value = kLimit;
  }
  if (negative) return value >= kLimit ? std::numeric_limits<std::int32_t>::min() : static_cast<std::int32_t>(-value);
  return value >= kLimit ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(value);
}

template <class Unit>
MessageEntry ParseLine(const Unit* s, std::uint32_t length) {
  MessageEntry entry{0, nullptr, 0};
  std::uint32_t sep = 0;
  while (sep < length && !IsSeparator(s[sep])) ++sep;
  if (sep == length || sep == 0) return entry;
  entry.number = ParseNumber(s, sep);
  // A line of a number and a separator alone, such as "12" and a tab, keeps number 12 with a null
  // text and length 0.
  if (sep + 1 < length) {
    entry.text = s + sep + 1;
    entry.length = length - sep - 1;
  }
  return entry;
}
}  // namespace

void clMsgList::SetEntry(std::uint32_t index, const void* start, std::uint32_t length) {
  MessageEntry* entry = RecordAt<MessageEntry>(index);
  // An index out of range or a null start leaves the records as they were.
  if (!entry || !start) return;
  *entry = IsUnicode() ? ParseLine(static_cast<const char16_t*>(start), length)
                       : ParseLine(static_cast<const char*>(start), length);
}

const void* clMsgList::EntryText(std::uint32_t index) const {
  const MessageEntry* entry = RecordAt<MessageEntry>(index);
  return entry ? entry->text : nullptr;
}

std::uint32_t clMsgList::EntryLength(std::uint32_t index) const {
  const MessageEntry* entry = RecordAt<MessageEntry>(index);
  return entry ? entry->length : 0;
}

std::int32_t clMsgList::EntryNumber(std::uint32_t index) const {
  const MessageEntry* entry = RecordAt<MessageEntry>(index);
  return entry ? entry->number : 0;
}

bool clMsgList::IsTerminated(const char16_t* text, std::uint32_t length) const {
  // The first unit of data is left out of both this base and unitCount, so the two are measured
  // from the same place. The text must point into this table's data.
  const char16_t* units = reinterpret_cast<const char16_t*>(data.get()) + 1;
  const std::uint32_t unitCount = (dataSize - 2) / 2;
  // Index of the unit just behind the text, summed in 64 bits so that it cannot wrap before the
  // range check.
  const std::uint64_t end = static_cast<std::uint64_t>(text - units) + length;
  return end < unitCount && units[end] == 0;
}

const char16_t* clMsgList::Convert(const char16_t* text, std::uint32_t length) {
  // In bytes: two per unit plus 512 spare, so 10 units ask for 532 bytes, or 266 units. An escape
  // turns two units into one and nothing grows, so the text and its closing zero fit.
  const std::uint64_t needed = 2 * std::uint64_t{length} + 512;
  if (outCapacity < needed) {
    outText.reset();
    // Set before the allocation, so that after a failure the next call allocates again instead of
    // writing through a null block.
    outCapacity = 0;
    outText = AllocBlock<char16_t>(needed / 2);
    if (!outText) return nullptr;
    outCapacity = static_cast<std::uint32_t>(needed);
  } else {
    std::memset(outText.get(), 0, outCapacity);
  }
  char16_t* out = outText.get();
  for (std::uint32_t i = 0; i < length; ++i) {
    if (text[i] == u'\\' && i + 1 < length && (text[i + 1] == u'n' || text[i + 1] == u'r')) {
      *out++ = text[i + 1] == u'n' ? u'\n' : u'\r';
      ++i;
    } else {
      *out++ = text[i];
    }
  }
  *out = 0;
  return outText.get();
}

const char16_t* clMsgList::Lookup(std::int32_t number) {
  if (number == 0 || !IsUnicode()) return nullptr;
  const MessageEntry* match = nullptr;
  // With duplicate numbers the earliest line wins. Number 0 was refused above because it marks
  // lines that have no number.
  for (std::uint32_t i = 0; i < LineCount() && !match; ++i) {
    const MessageEntry* entry = RecordAt<MessageEntry>(i);
    if (entry->number == number) match = entry;
  }
  if (!match || !match->text || match->length == 0) return nullptr;

  const char16_t* text = static_cast<const char16_t*>(match->text);
  bool convert = false;
  for (std::uint32_t i = 0; i < match->length && !convert; ++i) {
    if (text[i] != u'\\' && text[i] != u'%') continue;
    // The sign needs a twin right behind it: "100%%" needs no conversion, while "50% done" and a
    // '%' in last place do.
    if (i + 1 < match->length && text[i + 1] == text[i])
      ++i;  // "\\" and "%%" stand for themselves
    else
      convert = true;
  }
  const bool terminated = IsTerminated(text, match->length);
  // A last line without its line end has no zero behind it in the copy: it goes out
  // through the converted copy, which is terminated, rather than past the table's end.
  if (!convert && terminated) return text;
  const char16_t* converted = Convert(text, match->length);
  if (converted) return converted;
  // Without memory for the copy, a terminated text still goes out with its escapes unconverted.
  return terminated ? text : nullptr;
}
