#pragma once
// Blocks of memory held deflated: metadata read once and kept for several passes is
// mostly zeros and repeated headers, and packs to a few percent of its size.
#include <cstddef>
#include <cstdint>
#include <span>

struct z_stream_s;

// One deflate state reused for every block (setting one up costs more than packing a
// small block); raw deflate, fastest level.
class clBlockDeflater {
public:
  clBlockDeflater();
  ~clBlockDeflater();
  clBlockDeflater(const clBlockDeflater&) = delete;
  clBlockDeflater& operator=(const clBlockDeflater&) = delete;

  // The packed size of `in` written to `out`; 0 when it does not fit there (the block is
  // then better kept as it is) or the state could not be made.
  std::size_t Pack(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

private:
  z_stream_s* stream_ = nullptr;
};

// A block packed by clBlockDeflater, unpacked into `out`; true only when it fills `out`
// exactly and the packed bytes end there.
class clBlockInflater {
public:
  clBlockInflater();
  ~clBlockInflater();
  clBlockInflater(const clBlockInflater&) = delete;
  clBlockInflater& operator=(const clBlockInflater&) = delete;

  bool Unpack(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

private:
  z_stream_s* stream_ = nullptr;
};
