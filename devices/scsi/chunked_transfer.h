#pragma once
// Whole-sector transfers on an open device handle: one request for the whole count, split
// in halves only while the system is short of resources for it.
#include <cstdint>

#include "os/handle.h"

// count sectors of sectorSize bytes from lba on, synchronously at their byte offset. A
// request that fails with kErrorNoSystemResources is retried with half the chunk, down to
// single sectors; any other failure, a byte count other than the one asked, a structured
// exception inside the call, an invalid handle, a sector size of 0 and a byte offset past
// 64 bits answer false. count 0 answers true without a call.
bool ChunkedTransfer(os::Handle handle, bool write, std::uint64_t lba, std::uint32_t sectorSize, void* buffer,
                     std::uint32_t count);
