#include "engine/fat/fat_entry_group.h"

#include <cstring>

#include "base/byte_order.h"
#include "engine/fat/fat_dir_layout.h"

namespace {

using fatdir::kEntryBytes;

std::span<const std::uint8_t> EntryAt(std::span<const std::uint8_t> entries, std::size_t index) {
  return entries.subspan(index * kEntryBytes, kEntryBytes);
}

bool NameIs(std::span<const std::uint8_t> entry, const char* name) {
  return std::memcmp(entry.data() + fatdir::kName, name, fatdir::kNameBytes) == 0;
}

char16_t Lowered(std::uint8_t c, bool lower) {
  return static_cast<char16_t>(lower && c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

// Bytes of a space- or zero-padded 8.3 name part.
void AppendPart(std::span<const std::uint8_t> part, bool lower, std::u16string& out) {
  for (const std::uint8_t c : part) {
    if (c == ' ' || c == 0) break;
    out.push_back(Lowered(c, lower));
  }
}

void AppendPiece(std::span<const std::uint8_t> entry, std::size_t at, std::size_t count, std::u16string& out) {
  for (std::size_t i = 0; i < count; ++i) out.push_back(static_cast<char16_t>(le16(entry, at + 2 * i)));
}

std::size_t ShortName(std::span<const std::uint8_t> entry, std::u16string& out) {
  const std::uint8_t flags = entry[fatdir::kCaseFlags];
  AppendPart(entry.subspan(fatdir::kName, fatdir::kNameBytes), (flags & fatdir::kLowerBase) != 0, out);
  std::u16string extension;
  AppendPart(entry.subspan(fatdir::kExtension, fatdir::kExtensionBytes), (flags & fatdir::kLowerExtension) != 0,
             extension);
  if (!extension.empty()) {
    out.push_back(u'.');
    out += extension;
  }
  return out.size();
}

}  // namespace

bool FatIsLongNameEntry(std::span<const std::uint8_t> entry) {
  return entry.size() >= kEntryBytes && entry[fatdir::kAttributes] == fatdir::kAttrLongName;
}

bool FatEntryInUse(std::span<const std::uint8_t> entry) {
  if (entry.size() < kEntryBytes) return false;
  const std::uint8_t first = entry[fatdir::kName];
  return first != fatdir::kEndOfDirectory && first != fatdir::kDeleted &&
         entry[fatdir::kAttributes] != fatdir::kAttrVolumeLabel;
}

bool FatIsEndOfDirectory(std::span<const std::uint8_t> entries) {
  return !entries.empty() && entries[fatdir::kName] == fatdir::kEndOfDirectory;
}

std::uint32_t FatEntrySize(std::span<const std::uint8_t> entries) {
  const std::size_t available = entries.size() / kEntryBytes;
  if (available == 0) return 0;
  const std::span<const std::uint8_t> first = EntryAt(entries, 0);
  const std::uint8_t ordinal = first[fatdir::kOrdinal];
  if (!FatIsLongNameEntry(first) || !FatEntryInUse(first) || (ordinal & fatdir::kLastPiece) == 0) return kEntryBytes;
  const std::size_t pieces = ordinal & fatdir::kOrdinalMask;
  if (pieces == 0 || pieces >= available) return kEntryBytes;
  for (std::size_t i = 1; i < pieces; ++i) {
    if (!FatIsLongNameEntry(EntryAt(entries, i))) return kEntryBytes;
  }
  if (FatIsLongNameEntry(EntryAt(entries, pieces))) return kEntryBytes;
  return static_cast<std::uint32_t>((pieces + 1) * kEntryBytes);
}

std::span<const std::uint8_t> FatShortEntry(std::span<const std::uint8_t> group) {
  return group.last(kEntryBytes);
}

std::span<std::uint8_t> FatShortEntry(std::span<std::uint8_t> group) { return group.last(kEntryBytes); }

bool FatIsDotEntry(std::span<const std::uint8_t> entry) { return NameIs(entry, fatdir::kDotName); }

bool FatIsDotDotEntry(std::span<const std::uint8_t> entry) { return NameIs(entry, fatdir::kDotDotName); }

bool FatIsCopyable(std::span<const std::uint8_t> group) {
  if (group.size() < kEntryBytes || !FatEntryInUse(group)) return false;
  const std::span<const std::uint8_t> entry = FatShortEntry(group);
  return FatEntryInUse(entry) && !FatIsLongNameEntry(entry) && !FatIsDotEntry(entry) && !FatIsDotDotEntry(entry);
}

std::size_t FatEntryName(std::span<const std::uint8_t> group, std::u16string& out) {
  out.clear();
  if (group.size() < kEntryBytes || group.size() % kEntryBytes != 0) return 0;
  const std::size_t pieces = group.size() / kEntryBytes - 1;
  if (pieces == 0) return ShortName(FatShortEntry(group), out);
  // The piece just before the short entry holds the name's start.
  for (std::size_t number = 1; number <= pieces; ++number) {
    const std::span<const std::uint8_t> entry = EntryAt(group, pieces - number);
    const std::uint8_t ordinal = entry[fatdir::kOrdinal];
    const bool last = number == pieces;
    if ((ordinal & fatdir::kOrdinalMask) != number || ((ordinal & fatdir::kLastPiece) != 0) != last) {
      out.clear();
      return 0;
    }
    AppendPiece(entry, fatdir::kChars1, fatdir::kChars1Count, out);
    AppendPiece(entry, fatdir::kChars2, fatdir::kChars2Count, out);
    AppendPiece(entry, fatdir::kChars3, fatdir::kChars3Count, out);
  }
  const std::size_t end = out.find(u'\0');
  if (end != std::u16string::npos) out.resize(end);
  return out.size();
}
