#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/text_buffer.h"

namespace {
std::vector<std::uint8_t> Utf16Le(const std::u16string& units) {
  std::vector<std::uint8_t> bytes;
  for (char16_t u : units) {
    bytes.push_back(static_cast<std::uint8_t>(u));
    bytes.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return bytes;
}

std::u16string WideLine(const clTextBuffer& t, std::uint32_t i) {
  return {static_cast<const char16_t*>(t.EntryText(i)), t.EntryLength(i)};
}
std::string NarrowLine(const clTextBuffer& t, std::uint32_t i) {
  return {static_cast<const char*>(t.EntryText(i)), t.EntryLength(i)};
}

// A richer record, as a message table keeps: the leading number parsed out of the line.
struct NumberedLine {
  std::int32_t number;
  const char* text;
  std::uint32_t length;
};
class clNumberedText : public clTextBuffer {
public:
  std::uint32_t EntrySize() const override { return sizeof(NumberedLine); }
  void SetEntry(std::uint32_t index, const void* start, std::uint32_t length) override {
    NumberedLine* r = RecordAt<NumberedLine>(index);
    const char* s = static_cast<const char*>(start);
    std::uint32_t i = 0;
    while (i < length && s[i] >= '0' && s[i] <= '9') r->number = r->number * 10 + (s[i++] - '0');
    if (i < length) ++i;
    r->text = s + i;
    r->length = length - i;
  }
  const void* EntryText(std::uint32_t index) const override {
    const NumberedLine* r = RecordAt<NumberedLine>(index);
    return r ? r->text : nullptr;
  }
  std::uint32_t EntryLength(std::uint32_t index) const override {
    const NumberedLine* r = RecordAt<NumberedLine>(index);
    return r ? r->length : 0;
  }
  std::int32_t Number(std::uint32_t index) const {
    const NumberedLine* r = RecordAt<NumberedLine>(index);
    return r ? r->number : -1;
  }
};
}  // namespace

TEST(TextBuffer, SplitsUtf16AfterTheByteOrderMark) {
  clTextBuffer text;
  const auto bytes = Utf16Le(u"\uFEFFa\r\n\r\nb");
  ASSERT_TRUE(text.LoadText(bytes.data(), static_cast<std::uint16_t>(bytes.size())));
  EXPECT_TRUE(text.IsUnicode());
  ASSERT_EQ(text.LineCount(), 2u);
  EXPECT_EQ(WideLine(text, 0), u"a");
  EXPECT_EQ(WideLine(text, 1), u"b");
  EXPECT_EQ(static_cast<const char16_t*>(text.EntryText(0))[1], 0) << "a line end becomes the terminator";
  EXPECT_EQ(text.EntryText(2), nullptr);
  EXPECT_EQ(text.EntryLength(2), 0u);
}

TEST(TextBuffer, CountsLinesOfBothEncodings) {
  const struct {
    std::vector<std::uint8_t> bytes;
    bool unicode;
    std::uint32_t lines;
  } cases[] = {
      {Utf16Le(u"\uFEFF"), true, 0},
      {Utf16Le(u"\uFEFFx"), true, 1},  // a one-unit text is still a line
      {Utf16Le(u"\uFEFF\u001A\n\u0441\u043B\u043E\u0432\u043E\r\r"), true, 1},
      {{0xFF, 0xFE, 'a', 0, 'b'}, true, 1},  // the odd last byte is no unit
      {{'a', '\r', '\n', 'b', 'c', 0x1A, 'd'}, false, 3},
      {{0xFF}, false, 1},
      {{'\n', '\n'}, false, 0},
      {{}, false, 0},
  };
  for (const auto& c : cases) {
    clTextBuffer text;
    ASSERT_TRUE(text.LoadText(c.bytes.data(), static_cast<std::uint16_t>(c.bytes.size())));
    EXPECT_EQ(text.IsUnicode(), c.unicode) << c.bytes.size();
    EXPECT_EQ(text.LineCount(), c.lines) << c.bytes.size();
  }
}

TEST(TextBuffer, LastLineWithoutLineEndNeedsItsLength) {
  const std::string source = "first\nlast";
  std::vector<std::uint8_t> bytes(source.begin(), source.end());
  bytes.push_back('!');  // a byte past the given size: the copy must not include it
  clTextBuffer text;
  ASSERT_TRUE(text.LoadText(bytes.data(), static_cast<std::uint16_t>(source.size())));
  ASSERT_EQ(text.LineCount(), 2u);
  EXPECT_STREQ(static_cast<const char*>(text.EntryText(0)), "first");
  EXPECT_EQ(NarrowLine(text, 1), "last");
  EXPECT_EQ(text.DataSize(), source.size());
  EXPECT_EQ(bytes[5], '\n') << "the caller's bytes are never changed";
}

TEST(TextBuffer, ReloadReplacesTheLinesAndRefusesNoBytes) {
  clTextBuffer text;
  const std::string big = "one\ntwo\nthree\nfour\n";
  ASSERT_TRUE(text.LoadText(big.data(), static_cast<std::uint16_t>(big.size())));
  ASSERT_EQ(text.LineCount(), 4u);
  const std::string small = "x\n";
  ASSERT_TRUE(text.LoadText(small.data(), static_cast<std::uint16_t>(small.size())));
  ASSERT_EQ(text.LineCount(), 1u);
  EXPECT_STREQ(static_cast<const char*>(text.EntryText(0)), "x");
  EXPECT_EQ(text.EntryText(1), nullptr);
  const std::string bigger(3000, 'y');
  ASSERT_TRUE(text.LoadText(bigger.data(), static_cast<std::uint16_t>(bigger.size())));
  EXPECT_EQ(NarrowLine(text, 0), bigger);

  EXPECT_FALSE(text.LoadText(nullptr, 5));
  EXPECT_EQ(text.LineCount(), 0u);
}

TEST(TextBuffer, SubclassRecordsAreFilledThroughTheHooks) {
  clNumberedText text;
  const std::string table = "20002\tYes\r\n20003\tNo\r\n7\n";
  ASSERT_TRUE(text.LoadText(table.data(), static_cast<std::uint16_t>(table.size())));
  ASSERT_EQ(text.LineCount(), 3u);
  EXPECT_EQ(text.Number(0), 20002);
  EXPECT_EQ(NarrowLine(text, 0), "Yes");
  EXPECT_EQ(text.Number(1), 20003);
  EXPECT_EQ(NarrowLine(text, 1), "No");
  EXPECT_EQ(text.Number(2), 7);
  EXPECT_EQ(text.EntryLength(2), 0u);
  EXPECT_EQ(text.Number(3), -1);
}
