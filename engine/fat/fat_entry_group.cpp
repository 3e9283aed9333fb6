/*
 * Reads FAT directory entries as groups: a short entry together with the long-name pieces stored
 * in front of it. FatEntrySize measures the group at the front of a directory's bytes, and the
 * span cut to that size is what FatIsCopyable, FatShortEntry and FatEntryName work on. A long name
 * whose pieces do not fit their short entry is not accepted as a group; its entries are then
 * measured singly. The functions keep no state and own no memory.
 */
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
  // Changes ASCII letters alone; a byte above 0x7F keeps its value and is not converted through a
  // code page.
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
  // Read two bytes at a time because the first run of characters starts at odd offset 1, where a
  // char16_t could not be read directly.
  for (std::size_t i = 0; i < count; ++i) out.push_back(static_cast<char16_t>(le16(entry, at + 2 * i)));
}

// The extension is built apart so that the dot appears only when there is one: README and TXT with
// both case flags set give "readme.txt". The name is appended, so the returned size is its length
// only if out came in empty.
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
  // The attribute is compared whole, not by its label bit: a long-name piece carries that bit too
  // and must count as in use for FatEntrySize.
  return first != fatdir::kEndOfDirectory && first != fatdir::kDeleted &&
         entry[fatdir::kAttributes] != fatdir::kAttrVolumeLabel;
}

bool FatIsEndOfDirectory(std::span<const std::uint8_t> entries) {
  return !entries.empty() && entries[fatdir::kName] == fatdir::kEndOfDirectory;
}

std::uint8_t FatShortNameChecksum(std::span<const std::uint8_t> entry) {
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < fatdir::kShortNameBytes && i < entry.size(); ++i) {
    // Rotates the sum right by one bit and adds the next byte, dropping the carry: 0x01 becomes
    // 0x80, and adding 0x41 gives 0xC1.
    sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + entry[fatdir::kName + i]);
  }
  return sum;
}

// Gives the bytes from this entry to the next group. 0 means that not even one entry is left, so a
// caller stepping by the result must stop there. Whenever the long name is not intact the answer
// is a single entry, which takes the caller past the leftovers one by one.
std::uint32_t FatEntrySize(std::span<const std::uint8_t> entries) {
  const std::size_t available = entries.size() / kEntryBytes;
  if (available == 0) return 0;
  const std::span<const std::uint8_t> first = EntryAt(entries, 0);
  const std::uint8_t ordinal = first[fatdir::kOrdinal];
  if (!FatIsLongNameEntry(first) || !FatEntryInUse(first) || (ordinal & fatdir::kLastPiece) == 0) return kEntryBytes;
  const std::size_t pieces = ordinal & fatdir::kOrdinalMask;
  // The short entry sits at index pieces and must be within the span too. An ordinal of 0x43
  // announces 3 pieces, so 4 entries are needed and the group measures 128 bytes.
  if (pieces == 0 || pieces >= available) return kEntryBytes;
  const std::span<const std::uint8_t> named = EntryAt(entries, pieces);
  if (FatIsLongNameEntry(named) || !FatEntryInUse(named)) return kEntryBytes;
  // Pieces that do not name the short entry after them, in order, are leftovers the
  // system no longer shows (the short name changed without them, or they were damaged).
  const std::uint8_t checksum = FatShortNameChecksum(named);
  for (std::size_t i = 0; i < pieces; ++i) {
    const std::span<const std::uint8_t> piece = EntryAt(entries, i);
    // Pieces are stored back to front: of three, index 0 holds number 3 with the last-piece mark,
    // and index 2 holds number 1.
    const std::size_t number = (piece[fatdir::kOrdinal] & fatdir::kOrdinalMask);
    if (!FatIsLongNameEntry(piece) || number != pieces - i || (i != 0 && (piece[fatdir::kOrdinal] & fatdir::kLastPiece) != 0) ||
        piece[fatdir::kPieceType] != 0 || piece[fatdir::kPieceChecksum] != checksum ||
        le16(piece, fatdir::kPieceFirstCluster) != 0) {
      return kEntryBytes;
    }
  }
  return static_cast<std::uint32_t>((pieces + 1) * kEntryBytes);
}

bool FatShortNameValid(std::span<const std::uint8_t> entry) {
  if (entry.size() < kEntryBytes || entry[fatdir::kName] == ' ') return false;
  for (std::size_t i = 0; i < fatdir::kShortNameBytes; ++i) {
    const std::uint8_t c = entry[fatdir::kName + i];
    if (i == 0 && c == fatdir::kKanjiE5) continue;
    if (c < 0x20 || c == 0x7F || std::strchr("*?<>|\"\\/:", c) != nullptr) return false;
  }
  return true;
}

// Stricter than FatShortNameValid about characters, as it refuses all bytes from 0x7F up and more
// punctuation, but it lets a leading space through.
bool FatLabelValid(std::span<const std::uint8_t> entry) {
  if (entry.size() < kEntryBytes) return false;
  for (std::size_t i = 0; i < fatdir::kShortNameBytes; ++i) {
    const std::uint8_t c = entry[fatdir::kName + i];
    if (c < 0x20 || c >= 0x7F || std::strchr("*?.,;:/\\|+=<>[]\"", c) != nullptr) return false;
  }
  return true;
}

std::span<const std::uint8_t> FatShortEntry(std::span<const std::uint8_t> group) {
  // The group must hold at least one entry; last() on a shorter span is undefined behaviour.
  return group.last(kEntryBytes);
}

std::span<std::uint8_t> FatShortEntry(std::span<std::uint8_t> group) { return group.last(kEntryBytes); }

bool FatIsDotEntry(std::span<const std::uint8_t> entry) { return NameIs(entry, fatdir::kDotName); }

bool FatIsDotDotEntry(std::span<const std::uint8_t> entry) { return NameIs(entry, fatdir::kDotDotName); }

bool FatIsCopyable(std::span<const std::uint8_t> group) {
  if (group.size() < kEntryBytes || !FatEntryInUse(group)) return false;
  const std::span<const std::uint8_t> entry = FatShortEntry(group);
  // The front entry and the short one are both tested, as they differ when there is a long name. A
  // stray piece that FatEntrySize measured as a single entry is turned away here by its long-name
  // attribute. The dot entries are left out because they point to the folder itself and its
  // parent, whose clusters differ on the destination.
  return FatEntryInUse(entry) && !FatIsLongNameEntry(entry) && !FatIsDotEntry(entry) && !FatIsDotDotEntry(entry);
}

// Returns the name's length, or 0 with out empty when the group is not whole entries or its pieces
// are out of order. Checksums are not looked at again, so the group should be one that
// FatEntrySize measured.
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
    // The number must match the position, and the last-piece mark must be on the final piece and
    // on no other, or the parts would join into a wrong name.
    if ((ordinal & fatdir::kOrdinalMask) != number || ((ordinal & fatdir::kLastPiece) != 0) != last) {
      out.clear();
      return 0;
    }
    AppendPiece(entry, fatdir::kChars1, fatdir::kChars1Count, out);
    AppendPiece(entry, fatdir::kChars2, fatdir::kChars2Count, out);
    AppendPiece(entry, fatdir::kChars3, fatdir::kChars3Count, out);
  }
  // A name that does not fill its pieces ends in a zero followed by filler: 15 characters take two
  // pieces, 26 units, and are cut at index 15. A name of exactly 13 has no zero and stays whole.
  const std::size_t end = out.find(u'\0');
  if (end != std::u16string::npos) out.resize(end);
  return out.size();
}
