/*
 * Walks a UTF-16 format string once, sending plain units and converted arguments through one
 * bounded Writer into the scratch buffer. Flags and width are collected in a Conversion, which
 * PutText and PutNumber turn into padding around their content. FormatMessageText only wraps the
 * va_list form, so both share the same limits and results.
 */
#include "common/texts/message_text.h"

#include <cstddef>
#include <cstdint>

#include "base/scratch.h"

namespace {
constexpr std::size_t kRoomUnits = 1024;

class Writer {
public:
  explicit Writer(char16_t* out) : out_(out) {}
  void Put(char16_t unit) {
    // One unit is held back for the closing zero: len_ stops at 1023, so Finish still has room.
    // Units beyond that are dropped silently.
    if (len_ + 1 < kRoomUnits) out_[len_++] = unit;
  }
  void Pad(int count, char16_t unit) {
    for (int i = 0; i < count; ++i) Put(unit);
  }
  void Finish() { out_[len_] = 0; }

private:
  char16_t* out_;
  std::size_t len_ = 0;
};

struct Conversion {
  bool left = false;
  bool zero = false;
  int width = 0;
};

void PutText(Writer& w, const Conversion& conv, const char16_t* text, int len) {
  const int pad = conv.width > len ? conv.width - len : 0;
  if (!conv.left) w.Pad(pad, u' ');
  for (int i = 0; i < len; ++i) w.Put(text[i]);
  if (conv.left) w.Pad(pad, u' ');
}

void PutNumber(Writer& w, const Conversion& conv, std::uint32_t magnitude, bool negative, unsigned base, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  // Holds digits only, lowest first; the sign is written separately. A 32-bit value needs at most
  // 10 digits in base 10 and 8 in base 16.
  char16_t buf[12];
  int n = 0;
  // The body runs once even for 0, so zero prints as "0" and not as nothing.
  do {
    buf[n++] = static_cast<char16_t>(digits[magnitude % base]);
    magnitude /= base;
  } while (magnitude);
  const int len = n + (negative ? 1 : 0);
  const int pad = conv.width > len ? conv.width - len : 0;
  if (!conv.left && !conv.zero) w.Pad(pad, u' ');
  if (negative) w.Put(u'-');
  // Zeros go between sign and digits, spaces before the sign: -42 at width 6 gives "-00042" with
  // '0' and "   -42" without. A '-' flag overrules '0'.
  if (!conv.left && conv.zero) w.Pad(pad, u'0');
  while (n) w.Put(buf[--n]);
  if (conv.left) w.Pad(pad, u' ');
}
}  // namespace

const char16_t* FormatMessageTextV(const char16_t* format, std::va_list args) {
  if (!format) return nullptr;
  char16_t* out = ScratchTextW(kRoomUnits * sizeof(char16_t));
  if (!out) return nullptr;
  Writer w(out);
  for (const char16_t* f = format; *f; ++f) {
    if (*f != u'%') {
      w.Put(*f);
      continue;
    }
    const char16_t* p = f + 1;
    Conversion conv;
    for (;; ++p) {
      if (*p == u'-')
        conv.left = true;
      else if (*p == u'0')
        conv.zero = true;
      else
        break;
    }
    // Widths beyond the room could never be filled; capping keeps the count from overflowing.
    for (; *p >= u'0' && *p <= u'9'; ++p)
      if (conv.width < static_cast<int>(kRoomUnits)) conv.width = conv.width * 10 + (*p - u'0');
    switch (*p) {
      case u's': {
        const char16_t* text = va_arg(args, const char16_t*);
        if (!text) text = u"(null)";
        int len = 0;
        while (text[len] && len < static_cast<int>(kRoomUnits)) ++len;
        PutText(w, conv, text, len);
        break;
      }
      case u'c': {
        const char16_t unit = static_cast<char16_t>(va_arg(args, int));
        PutText(w, conv, &unit, 1);
        break;
      }
      case u'd':
      case u'i': {
        const int value = va_arg(args, int);
        // Negating in unsigned arithmetic keeps the lowest int defined: -2147483648 gives
        // 2147483648, where -value would overflow.
        const std::uint32_t magnitude =
            value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
        PutNumber(w, conv, magnitude, value < 0, 10, false);
        break;
      }
      case u'u':
        PutNumber(w, conv, va_arg(args, unsigned int), false, 10, false);
        break;
      case u'x':
      case u'X':
        PutNumber(w, conv, va_arg(args, unsigned int), false, 16, *p == u'X');
        break;
      case u'%':
        w.Put(u'%');
        break;
      default:
        // Not a conversion of ours: the '%' is plain text and what follows is read again.
        w.Put(u'%');
        // Skips f = p below, so only the '%' is consumed and "%5q" comes out unchanged. After a
        // '%' at the end of the format, ++f lands on the closing zero and the loop ends.
        continue;
    }
    f = p;
  }
  w.Finish();
  return out;
}

const char16_t* FormatMessageText(const char16_t* format, ...) {
  std::va_list args;
  va_start(args, format);
  const char16_t* text = FormatMessageTextV(format, args);
  va_end(args);
  return text;
}
