#pragma once
// Protected NTFS records: the update sequence that guards each 512-byte block against
// torn writes, and the FILE record header checks.
#include <cstdint>
#include <span>

// The record's size is the span's. Require update sequence count - 1 = size / 512, the
// sequence array inside the first block (clear of its protected last two bytes), and the
// last two bytes of every block equal to the update sequence number; then put back the
// saved bytes. false leaves the record untouched.
bool ApplyFixups(std::span<std::uint8_t> record);
// The reverse, before a record is written: each block's last two bytes go to the array and
// the update sequence number takes their place. false (untouched) when the header's
// sequence fields do not fit the record.
bool ProtectRecord(std::span<std::uint8_t> record);

// "FILE"; bytes allocated = size >= bytes in use; first attribute at or after the
// sequence array; then ApplyFixups.
bool ValidateFileRecord(std::span<std::uint8_t> record);

// A zeroed FILE record with its sequence array at 48, one entry per block plus one, and
// the first attribute after it (rounded to 8). Bytes in use and the attributes are the
// caller's. false when the size is no multiple of 512 or above 64 KiB.
bool InitFileRecord(std::span<std::uint8_t> record);

// The MftReference of a record read as record `number`: the number stored at offset 44
// when the header has room for it, else `number`, with the record's sequence number.
std::uint64_t RecordReference(std::span<const std::uint8_t> record, std::uint64_t number);
