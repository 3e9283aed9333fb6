#pragma once
// Where the widgets' pictures come from: bitmap resources and PNG pictures kept in
// "BINRES" resources, each by its resource id.
#include <cstdint>
#include <functional>
#include <span>

#include "os/gui.h"

namespace ui {
class clImageSource {
public:
  virtual ~clImageSource() = default;
  virtual bool LoadBitmap(std::uint32_t id, os::Pixels& pixels) = 0;
  virtual bool LoadPng(std::uint32_t id, os::Pixels& pixels) = 0;
};

// Decodes a PNG stream into pixels; false for a stream it cannot read.
using PngDecoder = std::function<bool(std::span<const std::uint8_t> png, os::Pixels& pixels)>;

// The program's resources: bitmaps through the system, PNG pictures through the decoder
// (none: PNG pictures cannot be had).
class clResourceImageSource : public clImageSource {
public:
  explicit clResourceImageSource(PngDecoder decoder = {}) : decoder(std::move(decoder)) {}
  bool LoadBitmap(std::uint32_t id, os::Pixels& pixels) override;
  bool LoadPng(std::uint32_t id, os::Pixels& pixels) override;
  void SetPngDecoder(PngDecoder value) { decoder = std::move(value); }

private:
  PngDecoder decoder;
};
}  // namespace ui
