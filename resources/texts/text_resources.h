#pragma once
// Each program's language tables as built-in blobs, generated from its texts file, for
// the simulated machine (os::sim::SetProgramResources); the Windows programs carry the
// same tables as executable resources.
#include <span>

#include "os/resources.h"

std::span<const os::ResourceBlob> KestovarTextResources();
std::span<const os::ResourceBlob> UninstallTextResources();
