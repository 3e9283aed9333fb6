#pragma once
// The loss report as JSON for scripts, schema kestovar-loss-report/1 (the README's).
#include <string>

#include "tools/clone/loss_report.h"

// false with why when the file cannot be written whole.
bool WriteLossJson(const std::string& path, const LossReport& report, std::string& why);
