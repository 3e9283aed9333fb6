#pragma once
// The two process-wide scratch buffers in which formatting operations return their texts.
// Every such answer overwrites the previous one of every other operation that uses the same
// buffer; a caller that keeps a text copies it first. Not synchronised: user-interface
// thread only.
#include <cstddef>
#include <cstdint>

// The 8-bit buffer with its first size bytes cleared; grows in steps of 256 bytes.
// none when it cannot grow (its capacity is then 0), or when size is 0 and it was never used.
char* ScratchText(std::size_t size);
// The UTF-16 buffer, size in bytes, same rules; none for size 0.
char16_t* ScratchTextW(std::size_t size);

// Current capacities in bytes.
std::size_t ScratchTextCapacity();
std::size_t ScratchTextWCapacity();
