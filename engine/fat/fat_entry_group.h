#pragma once
// Groups of FAT directory entries: zero or more long-name entries followed by the short
// entry they name. `entries` below runs from a group's first entry to the directory's
// end; `group` is exactly one group.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// Bytes of the group that starts `entries`. Long-name entries lead a group only when
// the first is in use and marked as a name's last piece with n pieces, the n - 1
// entries after it are its pieces n - 1 down to 1, every piece carries type 0, first
// cluster 0 and the checksum of the short entry after them, and that one is an in-use
// short entry; any other entry (an orphan, damaged or deleted piece included) is a
// group of its own, which is never copied. 0 when not even one entry is left.
std::uint32_t FatEntrySize(std::span<const std::uint8_t> entries);

// The checksum of a short entry's 11 name bytes that its long-name pieces carry.
std::uint8_t FatShortNameChecksum(std::span<const std::uint8_t> entry);
// A short name the system accepts: no control character, none of the reserved
// punctuation, no leading space (0x05 stands for a first 0xE5).
bool FatShortNameValid(std::span<const std::uint8_t> entry);
// A volume label entry's name as the system's checkers accept it: printable ASCII
// without the punctuation a label may not hold.
bool FatLabelValid(std::span<const std::uint8_t> entry);

// Neither free, deleted nor the volume label.
bool FatEntryInUse(std::span<const std::uint8_t> entry);
// Byte 0 says that no entry from here on is in use.
bool FatIsEndOfDirectory(std::span<const std::uint8_t> entries);
bool FatIsLongNameEntry(std::span<const std::uint8_t> entry);

// The group's last 32 bytes.
std::span<const std::uint8_t> FatShortEntry(std::span<const std::uint8_t> group);
std::span<std::uint8_t> FatShortEntry(std::span<std::uint8_t> group);

// A file or directory to copy: its short entry is in use and is no long-name piece, and
// it is neither "." nor "..".
bool FatIsCopyable(std::span<const std::uint8_t> group);
bool FatIsDotEntry(std::span<const std::uint8_t> entry);
bool FatIsDotDotEntry(std::span<const std::uint8_t> entry);

// The group's name: the long name when it has one (its pieces must count 1, 2, ... back
// from the short entry), else the 8.3 name with its lower-case flags. Returns the
// length; 0 (out empty) for a broken long name.
std::size_t FatEntryName(std::span<const std::uint8_t> group, std::u16string& out);
