#include "base/format.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "base/scratch.h"

namespace {
constexpr std::size_t kTextRequest = 2048;

// Writes the size text at out and returns its length. The size steps are taken in single
// precision on purpose: the shown rounding (1048575 -> 1024.00K) follows from it.
std::size_t PutSize(char* out, std::size_t room, std::uint64_t bytes) {
  int n;
  if (bytes < 1024 || bytes >= (std::uint64_t{1} << 63)) {
    n = std::snprintf(out, room, "%" PRIu64, bytes);
  } else {
    constexpr float kStep = 1.0f / 1024.0f;
    static const char* const kFormats[] = {"%.2fK", "%.2fM", "%.2fG"};
    float value = static_cast<float>(bytes) * kStep;
    const char* format = "%.2fT";
    for (const char* f : kFormats) {
      if (value < 1024.0f) {
        format = f;
        break;
      }
      value = value * kStep;
    }
    n = std::snprintf(out, room, format, static_cast<double>(value));
  }
  return n > 0 ? std::strlen(out) : 0;
}
}  // namespace

const char* FormatSize(std::uint64_t bytes) {
  char* text = ScratchText(kTextRequest);
  if (text) PutSize(text, kTextRequest, bytes);
  return text;
}

const char* FormatSizePair(std::uint64_t first, std::uint64_t second) {
  // Both halves go straight into the one buffer: formatting the second through FormatSize
  // would overwrite the first.
  char* text = ScratchText(kTextRequest);
  if (!text) return nullptr;
  std::size_t len = PutSize(text, kTextRequest, first);
  std::memcpy(text + len, " / ", 4);
  len += 3;
  PutSize(text + len, kTextRequest - len, second);
  return text;
}

const char* FormatVersion(std::int32_t number) {
  char* text = ScratchText(kTextRequest);
  if (!text) return nullptr;
  if (number < 10000)
    std::snprintf(text, kTextRequest, "%i.%02i", static_cast<int>(number / 100), static_cast<int>(number % 100));
  else
    std::snprintf(text, kTextRequest, "%i.%02i.%02i", static_cast<int>(number / 10000),
                  static_cast<int>(number % 10000 / 100), static_cast<int>(number % 100));
  return text;
}

const char* FormatDuration(float seconds) {
  char* text = ScratchText(kTextRequest);
  if (!text) return nullptr;
  // Written so that NaN falls into the first branch: converting it to an integer is undefined.
  int whole;
  if (!(seconds > 0.0f))
    whole = 0;
  else if (seconds >= 86400.0f)
    whole = 86400;
  else
    whole = static_cast<int>(seconds);
  const int hours = whole / 3600;
  const int minutes = whole / 60 - hours * 60;
  std::snprintf(text, kTextRequest, "%02d:%02d:%02d", hours, minutes, whole % 60);
  return text;
}

BlockPtr<char> FormatHexDump(const std::uint8_t* bytes, std::int32_t count) {
  if (!bytes || count <= 0) return nullptr;
  auto text = AllocBlock<char>(3 * static_cast<std::uint64_t>(count) + 1);
  if (!text) return nullptr;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char* out = text.get();
  for (std::int32_t i = 0; i < count; ++i) {
    *out++ = kDigits[bytes[i] >> 4];
    *out++ = kDigits[bytes[i] & 15];
    *out++ = ' ';
  }
  return text;
}
