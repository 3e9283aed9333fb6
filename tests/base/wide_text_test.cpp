#include <gtest/gtest.h>

#include <string>

#include "common/texts/message_text.h"
#include "base/multi_string.h"
#include "base/wide_text.h"

namespace {
// Scratch answers are overwritten by the next call: take a copy at once.
std::u16string Copy(const char16_t* text) { return text ? text : u"<none>"; }
}  // namespace

TEST(FormatMessageText, FormatsTheConversionsOfTheTables) {
  const struct {
    std::u16string got;
    std::u16string want;
  } cases[] = {
      {Copy(FormatMessageText(u"About %s", u"Kestovar")), u"About Kestovar"},
      {Copy(FormatMessageText(u"%s does not support %s !", u"Kestovar", u"Windows 98")),
       u"Kestovar does not support Windows 98 !"},
      {Copy(FormatMessageText(u"Disk %i found bad sectors", 2)), u"Disk 2 found bad sectors"},
      {Copy(FormatMessageText(u"%d|%5d|%-5d|%05d|%05i", -42, -42, -42, -42, 7)), u"-42|  -42|-42  |-0042|00007"},
      {Copy(FormatMessageText(u"%u %x %X %08X", 4294967295u, 0xBEEFu, 0xBEEFu, 0x1Au)),
       u"4294967295 beef BEEF 0000001A"},
      {Copy(FormatMessageText(u"[%c%c] 100%%", int{u'\u00C4'}, int{u'b'})), u"[\u00C4b] 100%"},
      {Copy(FormatMessageText(u"<%6s><%-6s>", u"ab", u"ab")), u"<    ab><ab    >"},
      {Copy(FormatMessageText(u"%d", -2147483647 - 1)), u"-2147483648"},
      {Copy(FormatMessageText(u"%s", static_cast<const char16_t*>(nullptr))), u"(null)"},
      {Copy(FormatMessageText(u"50%q done %")), u"50%q done %"},
      {Copy(FormatMessageText(nullptr)), u"<none>"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(FormatMessageText, CutsLongResultsInsideTheRoomAndTerminates) {
  const std::u16string longText(3000, u'x');
  const char16_t* text = FormatMessageText(u"%s%s", longText.c_str(), longText.c_str());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(TextLengthW(text), 1023u);
  const char16_t* padded = FormatMessageText(u"%99999d", 1);
  EXPECT_EQ(TextLengthW(padded), 1023u);
  EXPECT_EQ(padded[1022], u' ');
}

TEST(MultiString, FindsTheLastMatchIgnoringCaseAndTheEnd) {
  const char16_t list[] = u"usbstor\0Disk\0PartMgr\0DISK\0";
  std::int32_t end = -5;
  EXPECT_EQ(FindInMultiString(list, u"disk", &end), 21);
  EXPECT_EQ(end, 26);
  EXPECT_EQ(FindInMultiString(list, u"USBSTOR", nullptr), 0);
  EXPECT_EQ(FindInMultiString(list, u"Dis", &end), -1);
  EXPECT_EQ(FindInMultiString(nullptr, u"x", &end), -1);
  EXPECT_EQ(end, 0);
}

TEST(MultiString, AppendsNewItemsOnly) {
  BlockPtr<char16_t> list = AppendToMultiString(nullptr, u"Disk");
  ASSERT_NE(list, nullptr);
  list = AppendToMultiString(std::move(list), u"kvproxy");
  const char16_t want[] = u"Disk\0kvproxy\0";
  ASSERT_EQ(std::u16string(list.get(), 14), std::u16string(want, 14));

  const char16_t* before = list.get();
  for (const char16_t* same : {u"KVPROXY", u"disk", u"", static_cast<const char16_t*>(nullptr)}) {
    list = AppendToMultiString(std::move(list), same);
    EXPECT_EQ(list.get(), before) << "the list is handed back unchanged";
  }
  std::int32_t end = 0;
  FindInMultiString(list.get(), u"x", &end);
  EXPECT_EQ(end, 13);
}

TEST(FoldCaseW, PairsLettersOfTheCoveredScripts) {
  EXPECT_TRUE(EqualNoCaseW(u"\u00C4RGER \u0152\u0178", u"\u00E4rger \u0153\u00FF"));
  EXPECT_TRUE(EqualNoCaseW(u"\u0141\u00D3D\u0179 \u010C", u"\u0142\u00F3d\u017A \u010D"));
  EXPECT_TRUE(EqualNoCaseW(u"\u0394\u0399\u03A3\u039A\u039F\u03A3", u"\u03B4\u03B9\u03C3\u03BA\u03BF\u03C3"));
  EXPECT_TRUE(EqualNoCaseW(u"\u0414\u0418\u0421\u041A \u0401", u"\u0434\u0438\u0441\u043A \u0451"));
  EXPECT_FALSE(EqualNoCaseW(u"\u00D7", u"\u00F7"));  // multiplication and division signs
  EXPECT_FALSE(EqualNoCaseW(u"ab", u"abc"));
  EXPECT_EQ(FoldCaseW(u'['), u'[');
}

TEST(UnescapeText, TurnsBackslashNAndROnly) {
  const struct {
    const char16_t* source;
    std::u16string want;
  } cases[] = {
      {u"Clone complete !\\r\\nDisk %i", u"Clone complete !\r\nDisk %i"},
      {u"a\\tb\\\\c", u"a\\tb\\\\c"},
      {u"end\\", u"end\\"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    char16_t target[64];
    const std::int32_t n = UnescapeText(c.source, target);
    EXPECT_EQ(std::u16string(target), c.want);
    EXPECT_EQ(n, static_cast<std::int32_t>(c.want.size()));
  }
}

TEST(WideToAnsi, MapsToCodePage1252AndBack) {
  auto ansi = WideToAnsi(u"K\u00E9st \u20AC\u2122 \u0416 \U0001F600!");
  ASSERT_NE(ansi, nullptr);
  EXPECT_STREQ(ansi.get(), "K\xE9st \x80\x99 ? ?!");

  const char all[] = "\x80\x81\x8A\x9F\xA0\xFF abc";
  auto wide = AnsiToWide(all);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(std::u16string(wide.get()), u"\u20AC\u0081\u0160\u0178\u00A0\u00FF abc");
  auto back = WideToAnsi(wide.get());
  EXPECT_STREQ(back.get(), all);

  auto empty = WideToAnsi(u"");
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty.get(), "");
  EXPECT_EQ(WideToAnsi(nullptr), nullptr);
}
