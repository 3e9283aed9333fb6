#include "base/utf8_text.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  std::u16string in;
  std::string out;
};

TEST(Utf16ToUtf8, EncodesEveryLengthAndKeepsUnpairedSurrogates) {
  const Case cases[] = {
      {u"", ""},
      {u"A z", "A z"},
      {u"\u00e9", "\xc3\xa9"},                        // two bytes
      {u"\u20ac", "\xe2\x82\xac"},                    // three bytes
      {u"\U0001F600", "\xf0\x9f\x98\x80"},            // a surrogate pair, four bytes
      {std::u16string(1, u'\xd800') + u"x", "\xed\xa0\x80x"},  // high surrogate without its low one
      {std::u16string(1, u'\xdc00'), "\xed\xb0\x80"},          // low surrogate alone
  };
  for (const Case& c : cases) EXPECT_EQ(Utf16ToUtf8(c.in), c.out) << c.out;
}

}  // namespace
