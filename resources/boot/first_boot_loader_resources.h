#pragma once
// The first-boot loader image as a built-in blob, generated from its assembly source, for
// the simulated machine (os::sim::SetProgramResources); the Windows programs carry the
// same bytes as an executable resource.
#include <span>

#include "os/resources.h"

std::span<const os::ResourceBlob> FirstBootLoaderResources();
