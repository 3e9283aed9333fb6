#pragma once
// What --fit shows before the confirmation: every partition's old and new place side by
// side, and why a fitted layout is refused.
#include <cstdio>
#include <string>

#include "engine/fit_setup.h"
#include "engine/plan/partition_entry_list.h"

// One line per source partition: its number and kind, the source's start and length, the
// planned start and length, and whether it was resized or kept.
void PrintFitLayout(std::FILE* out, const clPartitionEntryList& source, const clPartitionEntryList& planned,
                    const FitSetup& fit);

// Why the fitted layout was refused, in the user's words, with the size that would do.
std::string FitRefusalReason(const FitSetup& fit, std::uint32_t bytesPerSector);
