#pragma once
// Which message the wizard shows for a build or run that did not complete.
#include <cstdint>

// The uninstaller's own message number for its action codes (20001 -> 20010,
// 20002 -> 20011, 20003 -> 20005); 0 for any other value, a Windows error whose system
// text is shown instead.
std::int32_t FailureMessageNumber(std::uint32_t result);
