#pragma once
// The names USB drivers answer in their name records.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The UTF-16 name in a name record from offset at to its terminator or the end of what
// arrived, in the ANSI code page; none when empty.
std::optional<std::string> NameInRecord(const std::vector<std::uint8_t>& record, std::size_t at);
