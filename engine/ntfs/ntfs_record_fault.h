#pragma once
// What is wrong with an MFT record that would not load, in the user's words, read again
// from the volume only when a load failed.
#include <cstdint>
#include <span>
#include <string>

class clCustomDriveRead;

// "MFT record 42 fails its update sequence check in block 1", ...; the number alone
// ("MFT record 42 is inconsistent with its extension records") when the record itself
// passes every check.
std::string DescribeNtfsRecordFault(clCustomDriveRead& source, std::uint64_t number);
// The same over the record's bytes as read, no check applied.
std::string DescribeNtfsRecordBytes(std::span<const std::uint8_t> record, std::uint64_t number);
