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
// entries after it are long-name entries too, and the one after those is not; any other
// entry (an orphan or deleted piece included) is a group of its own. 0 when not even one
// entry is left.
std::uint32_t FatEntrySize(std::span<const std::uint8_t> entries);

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
