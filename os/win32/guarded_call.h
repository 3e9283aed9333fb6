#pragma once
// Calls into the system that must not take the program down when a structured exception
// is raised inside them: the exception ends the call, and its code is reported.
#include <cstdint>

namespace os::win32 {
// Runs fn(context); false when a structured exception was raised inside it, with the
// exception's code in exceptionCode. Where no guard can be installed (a 64-bit build),
// fn simply runs.
bool GuardedCall(void (*fn)(void*), void* context, std::uint32_t& exceptionCode);
}  // namespace os::win32
