#pragma once
// What optical drives answer to MODE SENSE and GET CONFIGURATION. The answers come from
// drive firmware: every length is checked against the bytes that arrived.
#include <cstdint>
#include <span>
#include <vector>

// Mode page of the drive's capabilities and mechanical status.
inline constexpr std::uint8_t kCapabilitiesPageCode = 0x2A;

// The capabilities page and everything after it in a MODE SENSE answer of the given CDB
// size (6 or 10); empty when the page is not there.
std::vector<std::uint8_t> FindCapabilitiesPage(std::span<const std::uint8_t> answer, int cdbSize);

struct clProfileList {
  std::uint16_t currentProfile = 0;
  std::vector<std::uint8_t> descriptors;  // 4 bytes each
  std::uint32_t count = 0;
};
// The profile list of a GET CONFIGURATION answer starting at feature 0; false when the
// answer is too short, does not start with feature 0, or its profiles do not fit in it.
bool ReadProfileList(std::span<const std::uint8_t> answer, clProfileList& list);
