// The PNG reader against files ImageMagick writes: every colour type and depth it reads,
// every row filter, pixel for pixel against ImageMagick's own decoding; and damaged files,
// each refused for its own reason.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/pictures/png_image.h"
#include "png_fixtures.h"

namespace {
using pngtest::Bytes;
using pngtest::Chunk;
using pngtest::Rgba;

// Smooth ramps with a little hash noise, so the filters have something to predict and
// something they cannot; alpha spans 0..255.
Rgba Photo(std::uint32_t w, std::uint32_t h, bool opaque) {
  Rgba img{w, h, Bytes(std::size_t{w} * h * 4)};
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint32_t noise = (x * 2654435761u ^ y * 40503u) >> 27;
      std::uint8_t* p = &img.pixels[(std::size_t{y} * w + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 255 / (w - 1));
      p[1] = static_cast<std::uint8_t>(y * 255 / (h - 1) ^ noise);
      p[2] = static_cast<std::uint8_t>((x + y) * 7 + noise);
      p[3] = opaque ? 255 : static_cast<std::uint8_t>((x * 37 + y * 11) % 256);
    }
  return img;
}

// A few colours, some fully transparent: what a palette with tRNS carries.
Rgba Few(std::uint32_t w, std::uint32_t h, unsigned colours) {
  Rgba img{w, h, Bytes(std::size_t{w} * h * 4)};
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const unsigned k = (x / 3 + y / 2 * 5) % colours;
      std::uint8_t* p = &img.pixels[(std::size_t{y} * w + x) * 4];
      p[0] = static_cast<std::uint8_t>(k * 40 + 10);
      p[1] = static_cast<std::uint8_t>(200 - k * 15);
      p[2] = static_cast<std::uint8_t>(k * 97 % 256);
      p[3] = k == 0 ? 0 : 255;
    }
  return img;
}

// Grey levels spread over levels steps, optionally with an alpha ramp.
Rgba Grey(std::uint32_t w, std::uint32_t h, unsigned levels, bool alpha) {
  Rgba img{w, h, Bytes(std::size_t{w} * h * 4)};
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const unsigned step = (x + 2 * y) % levels;
      const auto v = static_cast<std::uint8_t>(step * 255 / (levels - 1));
      std::uint8_t* p = &img.pixels[(std::size_t{y} * w + x) * 4];
      p[0] = p[1] = p[2] = v;
      p[3] = alpha ? static_cast<std::uint8_t>(y * 255 / (h - 1)) : 255;
    }
  return img;
}

// Our BGRA against straight RGBA; where alpha is 0 the colour is of no account.
void ExpectSamePixels(const PixelImage& got, const Bytes& rgba, const std::string& what) {
  ASSERT_EQ(got.bgra.size(), rgba.size()) << what;
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    ASSERT_EQ(got.bgra[i + 3], rgba[i + 3]) << what << " alpha of pixel " << i / 4;
    if (rgba[i + 3] == 0) continue;
    ASSERT_EQ(got.bgra[i + 2], rgba[i + 0]) << what << " red of pixel " << i / 4;
    ASSERT_EQ(got.bgra[i + 1], rgba[i + 1]) << what << " green of pixel " << i / 4;
    ASSERT_EQ(got.bgra[i + 0], rgba[i + 2]) << what << " blue of pixel " << i / 4;
  }
}

class PngReader : public ::testing::Test {
protected:
  void SetUp() override {
    if (!kvtest::HaveTools({"convert"})) GTEST_SKIP() << "ImageMagick's convert is not installed";
  }
  kvtest::TempDir dir;
};

TEST_F(PngReader, ReadsEveryKindImageMagickWritesAsImageMagickReadsIt) {
  pngtest::WritePam(dir / "photo.pam", Photo(37, 23, false));
  pngtest::WritePam(dir / "opaque.pam", Photo(41, 19, true));
  pngtest::WritePam(dir / "few.pam", Few(29, 17, 12));
  pngtest::WritePam(dir / "few200.pam", Few(33, 21, 200));
  pngtest::WritePam(dir / "grey.pam", Grey(31, 19, 256, false));
  pngtest::WritePam(dir / "greyalpha.pam", Grey(31, 19, 256, true));
  pngtest::WritePam(dir / "grey4.pam", Grey(27, 13, 4, false));
  pngtest::WritePam(dir / "grey2.pam", Grey(19, 9, 2, false));
  pngtest::WritePam(dir / "grey16.pam", Grey(23, 11, 16, false));
  const struct {
    const char* source;
    const char* options;
    const char* format;
    int colourType;
    int depth;
  } cases[] = {
      {"photo.pam", "-quality 95", "PNG32:", 6, 8},
      {"photo.pam", "-quality 91", "PNG32:", 6, 8},
      {"opaque.pam", "-quality 95", "PNG24:", 2, 8},
      {"few.pam", "", "PNG8:", 3, 8},
      {"few200.pam", "-quality 94", "PNG8:", 3, 8},
      {"few.pam", "-define png:color-type=3 -define png:bit-depth=4", "", 3, 4},
      {"grey.pam", "-define png:color-type=0 -define png:bit-depth=8 -quality 94", "", 0, 8},
      {"greyalpha.pam", "-define png:color-type=4 -define png:bit-depth=8", "", 4, 8},
      {"grey4.pam", "-define png:color-type=0 -define png:bit-depth=2", "", 0, 2},
      {"grey2.pam", "-define png:color-type=0 -define png:bit-depth=1", "", 0, 1},
      {"grey16.pam", "-define png:color-type=0 -define png:bit-depth=4", "", 0, 4},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string what = std::string(c.source) + " " + c.options + " " + c.format;
    const Bytes png = pngtest::Convert(dir, dir / c.source, c.options, c.format, "case" + std::to_string(n++) + ".png");
    ASSERT_GT(png.size(), 33u) << what;
    // The file must be of the kind the case is about, or the case proves nothing.
    ASSERT_EQ(png[25], c.colourType) << what;
    ASSERT_EQ(png[24], c.depth) << what;
    PixelImage image;
    ASSERT_EQ(ReadPng(png, image), PictureError::kNone) << what;
    EXPECT_EQ(image.width, pngtest::Be32(png, 16)) << what;
    EXPECT_EQ(image.height, pngtest::Be32(png, 20)) << what;
    ExpectSamePixels(image, pngtest::DecodeWithConvert(dir, png), what);
  }
}

TEST_F(PngReader, ALosslessFileGivesBackTheSourcePixels) {
  const Rgba source = Photo(37, 23, false);
  pngtest::WritePam(dir / "photo.pam", source);
  PixelImage image;
  ASSERT_EQ(ReadPng(pngtest::Convert(dir, dir / "photo.pam", "-quality 95", "PNG32:", "p.png"), image),
            PictureError::kNone);
  ExpectSamePixels(image, source.pixels, "PNG32");
}

// ImageMagick picks its filters by itself (sub and up, here), so the rows are filtered
// with all five filters in turn here; ImageMagick reading the source pixels back vouches
// for that filtering.
TEST_F(PngReader, EveryRowFilterIsUndone) {
  const Rgba source = Photo(37, 23, false);
  pngtest::WritePam(dir / "photo.pam", source);
  const auto chunks = pngtest::Chunks(pngtest::Convert(dir, dir / "photo.pam", "", "PNG32:", "p.png"));
  ASSERT_FALSE(chunks.empty());
  const std::size_t stride = std::size_t{source.width} * 4;
  Bytes rows;
  for (std::uint32_t y = 0; y < source.height; ++y) {
    const std::uint8_t filter = static_cast<std::uint8_t>((y + y / 5) % 5);
    rows.push_back(filter);
    const std::uint8_t* cur = &source.pixels[y * stride];
    const std::uint8_t* up = y > 0 ? cur - stride : nullptr;
    for (std::size_t i = 0; i < stride; ++i) {
      const int a = i >= 4 ? cur[i - 4] : 0, b = up ? up[i] : 0, c = up && i >= 4 ? up[i - 4] : 0;
      const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
      const int paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      const int predicted[5] = {0, a, b, (a + b) / 2, paeth};
      rows.push_back(static_cast<std::uint8_t>(cur[i] - predicted[filter]));
    }
  }
  const Bytes png = pngtest::Assemble(pngtest::WithRows(chunks, rows));
  ExpectSamePixels([&] {
    PixelImage reference;
    const Bytes rgba = pngtest::DecodeWithConvert(dir, png);
    reference.bgra = rgba;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) std::swap(reference.bgra[i], reference.bgra[i + 2]);
    return reference;
  }(), source.pixels, "ImageMagick");
  PixelImage image;
  ASSERT_EQ(ReadPng(png, image), PictureError::kNone);
  ExpectSamePixels(image, source.pixels, "all five filters");
}

TEST_F(PngReader, InterlacedAndSixteenBitFilesAreValidButNotRead) {
  pngtest::WritePam(dir / "photo.pam", Photo(17, 9, false));
  PixelImage image;
  const Bytes interlaced = pngtest::Convert(dir, dir / "photo.pam", "-interlace PNG", "PNG32:", "i.png");
  ASSERT_EQ(interlaced.at(28), 1);
  EXPECT_EQ(ReadPng(interlaced, image), PictureError::kUnsupported);
  const Bytes deep = pngtest::Convert(dir, dir / "photo.pam", "-depth 16", "PNG64:", "d.png");
  ASSERT_EQ(deep.at(24), 16);
  EXPECT_EQ(ReadPng(deep, image), PictureError::kUnsupported);
}

class DamagedPng : public PngReader {
protected:
  void SetUp() override {
    PngReader::SetUp();
    if (IsSkipped()) return;
    pngtest::WritePam(dir / "photo.pam", Photo(37, 23, false));
    good = pngtest::Convert(dir, dir / "photo.pam", "-quality 95", "PNG32:", "good.png");
    ASSERT_FALSE(good.empty());
    chunks = pngtest::Chunks(good);
    PixelImage image;
    ASSERT_EQ(ReadPng(good, image), PictureError::kNone);
  }
  static PictureError Read(const Bytes& png) {
    PixelImage image;
    image.width = 99;
    const PictureError e = ReadPng(png, image);
    // A refused file leaves the caller's picture as it was.
    if (e != PictureError::kNone) {
      EXPECT_EQ(image.width, 99u);
    }
    return e;
  }
  std::size_t Find(const char* type) const {
    for (std::size_t i = 0; i < chunks.size(); ++i)
      if (chunks[i].type == type) return i;
    ADD_FAILURE() << "no " << type;
    return 0;
  }
  Bytes good;
  std::vector<Chunk> chunks;
};

TEST_F(DamagedPng, EveryCutShortFileIsRefused) {
  for (std::size_t size = 0; size < good.size(); ++size) {
    const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    // Inside the signature, a chunk's frame or its data: something runs past the end.
    EXPECT_EQ(Read(cut), PictureError::kTruncated) << size;
  }
}

TEST_F(DamagedPng, AnyFlippedBitFailsItsChunksCrc) {
  for (std::size_t at = 12; at < good.size(); at += 5) {
    Bytes bad = good;
    bad[at] ^= 0x10;
    const PictureError e = Read(bad);
    EXPECT_NE(e, PictureError::kNone) << at;
    // A bit of a chunk's type letters may make it no letter; a length bit runs past the end.
    EXPECT_TRUE(e == PictureError::kBadChecksum || e == PictureError::kTruncated || e == PictureError::kBadData)
        << at << " gave " << static_cast<int>(e);
  }
  Bytes bad = good;
  bad[good.size() - 20] ^= 0x01;  // inside the last IDAT, far from any length
  EXPECT_EQ(Read(bad), PictureError::kBadChecksum);
  bad = good;
  bad[0] = 0x88;
  EXPECT_EQ(Read(bad), PictureError::kBadSignature);
}

TEST_F(DamagedPng, StructuralFaultsWithValidCrcsAreRefused) {
  const std::size_t ihdr = Find("IHDR");
  const std::size_t rowBytes = 37 * 4;
  const Bytes rows = pngtest::InflatedRows(chunks, (rowBytes + 1) * 23);
  ASSERT_EQ(rows.size(), (rowBytes + 1) * 23);
  const auto header = [&](std::size_t at, std::uint8_t value) {
    auto c = chunks;
    c[ihdr].data[at] = value;
    return pngtest::Assemble(c);
  };
  const auto withRows = [&](auto change) {
    Bytes r = rows;
    change(r);
    return pngtest::Assemble(pngtest::WithRows(chunks, r));
  };
  const auto without = [&](const char* type) {
    std::vector<Chunk> c;
    for (const Chunk& k : chunks)
      if (k.type != type) c.push_back(k);
    return pngtest::Assemble(c);
  };
  const auto inserted = [&](std::size_t before, Chunk extra) {
    auto c = chunks;
    c.insert(c.begin() + static_cast<std::ptrdiff_t>(before), extra);
    return pngtest::Assemble(c);
  };
  // The zlib stream's own check: the last IDAT byte is the Adler-32's last.
  auto badAdler = chunks;
  for (std::size_t i = chunks.size(); i-- > 0;)
    if (badAdler[i].type == "IDAT") {
      badAdler[i].data.back() ^= 0x5A;
      break;
    }
  Bytes hugeLength = good;
  hugeLength[8] = 0x80;  // the IHDR length

  const struct {
    const char* what;
    Bytes png;
    PictureError expected;
  } cases[] = {
      {"re-assembled unchanged", pngtest::Assemble(chunks), PictureError::kNone},
      {"wider than its rows", header(3, 38), PictureError::kTruncated},
      {"narrower than its rows", header(3, 36), PictureError::kBadData},
      {"taller than its rows", header(7, 24), PictureError::kTruncated},
      {"zero width", [&] { auto c = chunks; std::memset(c[ihdr].data.data(), 0, 4); return pngtest::Assemble(c); }(),
       PictureError::kBadData},
      {"millions of pixels", [&] { auto c = chunks; c[ihdr].data[1] = 0x10; c[ihdr].data[5] = 0x10; return pngtest::Assemble(c); }(),
       PictureError::kTooLarge},
      {"colour type 5", header(9, 5), PictureError::kBadData},
      {"bit depth 3", header(8, 3), PictureError::kBadData},
      {"compression 1", header(10, 1), PictureError::kBadData},
      {"interlace 2", header(12, 2), PictureError::kBadData},
      {"row filter 5", withRows([&](Bytes& r) { r[(rowBytes + 1) * 4] = 5; }), PictureError::kBadData},
      {"a row short", withRows([&](Bytes& r) { r.resize(r.size() - rowBytes - 1); }), PictureError::kTruncated},
      {"a byte too many", withRows([&](Bytes& r) { r.push_back(0); }), PictureError::kBadData},
      {"a wrong Adler-32", pngtest::Assemble(badAdler), PictureError::kBadChecksum},
      {"no IEND", without("IEND"), PictureError::kTruncated},
      {"no IDAT", without("IDAT"), PictureError::kBadData},
      {"no IHDR", without("IHDR"), PictureError::kBadData},
      {"IHDR twice", inserted(1, chunks[ihdr]), PictureError::kBadData},
      {"a chunk past 2^31 bytes", hugeLength, PictureError::kBadData},
      {"a palette in an RGBA file after the data", inserted(chunks.size() - 1, {"PLTE", {1, 2, 3}}),
       PictureError::kBadData},
      {"an unknown critical chunk", inserted(1, {"ZZZZ", {1, 2, 3}}), PictureError::kUnsupported},
      {"an unknown optional chunk", inserted(1, {"zzZz", {1, 2, 3}}), PictureError::kNone},
      {"a type that is no letters", inserted(1, {"z1zz", {}}), PictureError::kBadData},
      {"a transparency key in an RGBA file", inserted(1, {"tRNS", {0, 1, 0, 2, 0, 3}}), PictureError::kBadData},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.png), c.expected) << c.what;
}

TEST_F(DamagedPng, PaletteFaultsAreRefused) {
  pngtest::WritePam(dir / "few.pam", Few(29, 17, 12));
  const Bytes png = pngtest::Convert(dir, dir / "few.pam", "", "PNG8:", "few.png");
  ASSERT_EQ(png.at(25), 3);
  const auto c = pngtest::Chunks(png);
  std::size_t plte = 0, trns = 0;
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (c[i].type == "PLTE") plte = i;
    if (c[i].type == "tRNS") trns = i;
  }
  ASSERT_GT(plte, 0u);
  ASSERT_GT(trns, plte);
  const std::size_t entries = c[plte].data.size() / 3;
  auto shortPalette = c;
  shortPalette[plte].data.resize(3);  // one colour: the image's other indexes point past it
  auto longTransparency = c;
  longTransparency[trns].data.resize(entries + 1, 0xFF);
  auto ragged = c;
  ragged[plte].data.push_back(0);
  std::vector<Chunk> noPalette;
  for (const Chunk& k : c)
    if (k.type != "PLTE" && k.type != "tRNS") noPalette.push_back(k);
  auto transparencyFirst = c;
  std::swap(transparencyFirst[plte], transparencyFirst[trns]);
  const struct {
    const char* what;
    std::vector<Chunk> chunks;
    PictureError expected;
  } cases[] = {
      {"unchanged", c, PictureError::kNone},
      {"an index past the palette", shortPalette, PictureError::kBadData},
      {"more alphas than colours", longTransparency, PictureError::kBadData},
      {"a palette not in threes", ragged, PictureError::kBadData},
      {"no palette", noPalette, PictureError::kBadData},
      {"transparency before the palette", transparencyFirst, PictureError::kBadData},
  };
  for (const auto& k : cases) {
    PixelImage image;
    EXPECT_EQ(ReadPng(pngtest::Assemble(k.chunks), image), k.expected) << k.what;
  }
}
}  // namespace
