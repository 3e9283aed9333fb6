#pragma once
// PNG files for the reader's tests, made at test time by ImageMagick from pixel patterns
// written here, and taken apart into chunks so that a test can damage one of them.
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace pngtest {
using Bytes = std::vector<std::uint8_t>;

// Straight RGBA, rows top first.
struct Rgba {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Bytes pixels;
};

inline Bytes ReadAll(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

inline void WriteAll(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A netpbm PAM file, which ImageMagick reads without guessing anything.
inline void WritePam(const std::filesystem::path& path, const Rgba& image) {
  const std::string header = "P7\nWIDTH " + std::to_string(image.width) + "\nHEIGHT " + std::to_string(image.height) +
                             "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  Bytes bytes(header.begin(), header.end());
  bytes.insert(bytes.end(), image.pixels.begin(), image.pixels.end());
  WriteAll(path, bytes);
}

// Runs convert on source with the options, writing format (such as "PNG32:", or "") into
// the file name; answers the file's bytes, empty when convert failed.
inline Bytes Convert(const kvtest::TempDir& dir, const std::filesystem::path& source, const std::string& options,
                     const std::string& format, const std::string& name) {
  const auto out = dir / name;
  if (kvtest::Run("convert '" + source.string() + "' " + options + " '" + format + out.string() + "'") != 0) return {};
  return ReadAll(out);
}

// ImageMagick's own decoding of a PNG, as straight RGBA.
inline Bytes DecodeWithConvert(const kvtest::TempDir& dir, const Bytes& png) {
  WriteAll(dir / "reference.png", png);
  const auto raw = dir / "reference.rgba";
  if (kvtest::Run("convert '" + (dir / "reference.png").string() + "' -depth 8 'rgba:" + raw.string() + "'") != 0)
    return {};
  return ReadAll(raw);
}

struct Chunk {
  std::string type;
  Bytes data;
};

inline std::uint32_t Be32(const Bytes& b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}
inline void PutBe32(Bytes& b, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The chunks of a well-formed file (the test's own input, from convert).
inline std::vector<Chunk> Chunks(const Bytes& png) {
  std::vector<Chunk> chunks;
  for (std::size_t pos = 8; pos + 12 <= png.size();) {
    const std::uint32_t length = Be32(png, pos);
    chunks.push_back({std::string(png.begin() + pos + 4, png.begin() + pos + 8),
                      Bytes(png.begin() + pos + 8, png.begin() + pos + 8 + length)});
    pos += 12 + length;
  }
  return chunks;
}

// A file of these chunks, each with its CRC computed by zlib.
inline Bytes Assemble(const std::vector<Chunk>& chunks) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const Chunk& c : chunks) {
    PutBe32(out, static_cast<std::uint32_t>(c.data.size()));
    Bytes body(c.type.begin(), c.type.end());
    body.insert(body.end(), c.data.begin(), c.data.end());
    out.insert(out.end(), body.begin(), body.end());
    PutBe32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
  }
  return out;
}

// The image data of the chunks, inflated: one filter byte and the samples per row.
inline Bytes InflatedRows(const std::vector<Chunk>& chunks, std::size_t expected) {
  Bytes z;
  for (const Chunk& c : chunks)
    if (c.type == "IDAT") z.insert(z.end(), c.data.begin(), c.data.end());
  Bytes out(expected);
  uLongf size = static_cast<uLongf>(out.size());
  if (uncompress(out.data(), &size, z.data(), static_cast<uLong>(z.size())) != Z_OK) return {};
  out.resize(size);
  return out;
}

// The chunks with their image data replaced by rows, compressed into one IDAT.
inline std::vector<Chunk> WithRows(const std::vector<Chunk>& chunks, const Bytes& rows) {
  Bytes z(compressBound(static_cast<uLong>(rows.size())));
  uLongf size = static_cast<uLongf>(z.size());
  compress(z.data(), &size, rows.data(), static_cast<uLong>(rows.size()));
  z.resize(size);
  std::vector<Chunk> out;
  bool placed = false;
  for (const Chunk& c : chunks) {
    if (c.type != "IDAT") {
      out.push_back(c);
    } else if (!placed) {
      out.push_back({"IDAT", z});
      placed = true;
    }
  }
  return out;
}
}  // namespace pngtest
