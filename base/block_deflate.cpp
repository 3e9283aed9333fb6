#include "base/block_deflate.h"

#include <new>

#include <zlib.h>

namespace {
// Raw deflate: the blocks never leave memory, so the stream's header and check sum would
// only cost bytes.
constexpr int kRawWindowBits = -15;
constexpr int kMemLevel = 8;
}  // namespace

clBlockDeflater::clBlockDeflater() {
  stream_ = new (std::nothrow) z_stream{};
  if (stream_ != nullptr &&
      deflateInit2(stream_, Z_BEST_SPEED, Z_DEFLATED, kRawWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
    delete stream_;
    stream_ = nullptr;
  }
}

clBlockDeflater::~clBlockDeflater() {
  if (stream_ == nullptr) return;
  deflateEnd(stream_);
  delete stream_;
}

std::size_t clBlockDeflater::Pack(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  if (stream_ == nullptr || in.empty() || in.size() > UINT32_MAX || out.size() > UINT32_MAX) return 0;
  if (deflateReset(stream_) != Z_OK) return 0;
  stream_->next_in = const_cast<Bytef*>(in.data());
  stream_->avail_in = static_cast<uInt>(in.size());
  stream_->next_out = out.data();
  stream_->avail_out = static_cast<uInt>(out.size());
  if (deflate(stream_, Z_FINISH) != Z_STREAM_END) return 0;
  return out.size() - stream_->avail_out;
}

clBlockInflater::clBlockInflater() {
  stream_ = new (std::nothrow) z_stream{};
  if (stream_ != nullptr && inflateInit2(stream_, kRawWindowBits) != Z_OK) {
    delete stream_;
    stream_ = nullptr;
  }
}

clBlockInflater::~clBlockInflater() {
  if (stream_ == nullptr) return;
  inflateEnd(stream_);
  delete stream_;
}

bool clBlockInflater::Unpack(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  if (stream_ == nullptr || in.empty() || in.size() > UINT32_MAX || out.size() > UINT32_MAX) return false;
  if (inflateReset(stream_) != Z_OK) return false;
  stream_->next_in = const_cast<Bytef*>(in.data());
  stream_->avail_in = static_cast<uInt>(in.size());
  stream_->next_out = out.data();
  stream_->avail_out = static_cast<uInt>(out.size());
  return inflate(stream_, Z_FINISH) == Z_STREAM_END && stream_->avail_out == 0 && stream_->avail_in == 0;
}
