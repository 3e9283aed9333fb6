#pragma once
// The simulated program's built-in resources.
#include <span>

#include "os/resources.h"

namespace os::sim {
// The blobs FindProgramResource answers from until the next call; the caller keeps them
// alive (the generated tables are static). An empty span leaves the program without any.
void SetProgramResources(std::span<const ResourceBlob> blobs);
}  // namespace os::sim
