#pragma once
// The texts of what a layout reader found: printf into a string, the one way they are made.
#include <string>

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
std::string LayoutNote(const char* format, ...);
