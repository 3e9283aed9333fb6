#include "base/wide_text.h"

#include <cstring>

namespace {
// Code page 1252 at 0x80 ... 0x9F. The five bytes the code page leaves unassigned map to
// the C1 controls of the same value, as the system's own conversion does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char ToAnsi(char16_t unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<char>(unit);
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == unit) return static_cast<char>(0x80 + i);
  return '?';
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
}  // namespace

std::size_t TextLengthW(const char16_t* text) {
  std::size_t len = 0;
  if (text)
    while (text[len]) ++len;
  return len;
}

char16_t FoldCaseW(char16_t u) {
  if ((u >= u'A' && u <= u'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7)) return u + 0x20;
  if (u >= 0x100 && u <= 0x17F) {
    if (u == 0x178) return 0xFF;
    // Latin Extended-A pairs capital and small letter; which of the two comes first
    // changes twice across the block, and a few letters have no partner.
    const bool evenCapital = (u <= 0x12F) || (u >= 0x132 && u <= 0x137) || (u >= 0x14A && u <= 0x177);
    const bool oddCapital = (u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E);
    if ((evenCapital && u % 2 == 0) || (oddCapital && u % 2 == 1)) return u + 1;
    return u;
  }
  if (u >= 0x391 && u <= 0x3A9 && u != 0x3A2) return u + 0x20;
  if (u >= 0x410 && u <= 0x42F) return u + 0x20;
  if (u >= 0x400 && u <= 0x40F) return u + 0x50;
  return u;
}

bool EqualNoCaseW(const char16_t* a, const char16_t* b) {
  if (!a || !b) return a == b;
  for (;; ++a, ++b) {
    if (FoldCaseW(*a) != FoldCaseW(*b)) return false;
    if (!*a) return true;
  }
}

std::int32_t UnescapeText(const char16_t* source, char16_t* target) {
  if (!target) return 0;
  std::int32_t written = 0;
  if (source) {
    for (const char16_t* s = source; *s; ++s) {
      char16_t unit = *s;
      if (unit == u'\\' && (s[1] == u'n' || s[1] == u'r')) {
        unit = s[1] == u'n' ? u'\n' : u'\r';
        ++s;
      }
      target[written++] = unit;
    }
  }
  target[written] = 0;
  return written;
}

BlockPtr<char> WideToAnsi(const char16_t* text) {
  if (!text) return nullptr;
  auto out = AllocBlock<char>(static_cast<std::uint64_t>(TextLengthW(text)) + 1);
  if (!out) return nullptr;
  char* p = out.get();
  for (const char16_t* s = text; *s; ++s) {
    if (IsHighSurrogate(s[0]) && IsLowSurrogate(s[1])) {
      *p++ = '?';
      ++s;
      continue;
    }
    *p++ = ToAnsi(*s);
  }
  return out;
}

BlockPtr<char16_t> AnsiToWide(const char* text) {
  if (!text) return nullptr;
  const std::size_t len = std::strlen(text);
  auto out = AllocBlock<char16_t>(static_cast<std::uint64_t>(len) + 1);
  if (!out) return nullptr;
  for (std::size_t i = 0; i < len; ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    out.get()[i] = (byte >= 0x80 && byte < 0xA0) ? kCp1252High[byte - 0x80] : char16_t{byte};
  }
  return out;
}
