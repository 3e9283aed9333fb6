#pragma once
// Device paths as the program stores them.
#include <string>

// An interface path without its leading "\\?\" or "\\.\" (only when it is at least five
// characters long), with ASCII letters in upper case.
std::string NormaliseInterfacePath(const std::string& path);
