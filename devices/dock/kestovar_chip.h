#pragma once
// Identification of the dock's bridge chip and the chip's vendor commands, sent through
// a disk's SCSI command object. A command that fails answers nothing.
#include <cstdint>
#include <optional>
#include <vector>

#include "devices/scsi/scsi.h"

// Part-number codes of the bridge chips that matter here.
inline constexpr std::uint16_t kChipJm352 = 0x2352;
inline constexpr std::uint16_t kChipJm551 = 0x2551;

// The code of a chip tag (INQUIRY bytes 36 to 39, e.g. "j352"); 0 for an unknown tag.
std::uint16_t ChipCodeOfTag(const std::uint8_t* tag);
// The chip code of the bridge a disk sits behind; 0 for none.
std::uint16_t IdentifyChip(clScsi& scsi);

// Chip-info query of 12 bytes: the answer when at least 12 came back beginning F4 E7.
std::optional<std::vector<std::uint8_t>> QueryChipInfo(clScsi& scsi);
// Capability query: chip-info of 16 bytes, exactly 16 back with "X" at byte 15.
bool QueryCapability(clScsi& scsi);
// Register read; answers only when exactly length bytes came back.
std::optional<std::vector<std::uint8_t>> ReadChipRegister(clScsi& scsi, std::uint16_t address, std::uint16_t length);
// Port query: the port number when 4 bytes beginning "JM" came back.
std::optional<std::uint8_t> QueryPort(clScsi& scsi);
// The three direct-copy commands; LBAs and counts use 48 bits.
bool DirectCopySource(clScsi& scsi, std::uint8_t port, std::uint64_t lba);
bool DirectCopyDestination(clScsi& scsi, std::uint8_t port, std::uint64_t lba);
bool DirectCopyStart(clScsi& scsi, std::uint64_t count);
// Source, destination and start in turn: count sectors from one port to the other.
bool DirectCopy(clScsi& scsi, std::uint8_t sourcePort, std::uint64_t sourceLba, std::uint8_t destinationPort,
                std::uint64_t destinationLba, std::uint64_t count);
