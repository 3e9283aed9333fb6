#pragma once
// The access list that adds one grant to an existing list, in the order Windows expects:
// explicit entries before inherited ones.
#include <cstdint>
#include <span>
#include <vector>

// Builds the access list that grants trustee (a SID) the mask: the explicit entries of
// oldAcl before its first inherited entry, less every entry for trustee, then the new
// entry, then the rest of oldAcl unchanged. An empty oldAcl is a list without entries.
// false for a malformed list or SID, or a result larger than an access list can be.
bool BuildGrantedAcl(std::span<const std::uint8_t> oldAcl, std::span<const std::uint8_t> trustee, std::uint32_t mask,
                     std::vector<std::uint8_t>& newAcl);
