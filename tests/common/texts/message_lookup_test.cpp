// Lookups in one table and across the list: parsing of the lines, the first match, the
// conversion of escapes, and the fall-back to English.
#include <gtest/gtest.h>

#include <string>

#include "common/texts/msg_object_list.h"
#include "tests/common/texts/table_checks.h"

namespace {
using kvtest::TableBytes;

std::unique_ptr<clMsgList> Table(const std::u16string& text, bool bom = true) {
  const auto bytes = TableBytes(text, bom);
  return kvtest::ParseTable(bytes.data(), bytes.size());
}

std::u16string Text(const char16_t* text) { return text ? std::u16string(text) : u"(none)"; }

TEST(MessageTable, LinesSplitIntoNumberAndText) {
  auto t = Table(
      u"20002 Yes\r\n"          // a space separates too
      u"20003\tNo\r\n"
      u"20004\tNo\tmore\r\n"    // only the first separator counts
      u"12abc\tDigits first\r\n"
      u"-7\tNegative\r\n"
      u"\t20005\tLeading tab\r\n"
      u"20006\r\n"              // no separator
      u"x\tNo number\r\n"
      u"99999999999\tToo big\r\n");
  ASSERT_TRUE(t);
  EXPECT_EQ(Text(t->Lookup(20002)), u"Yes");
  EXPECT_EQ(Text(t->Lookup(20003)), u"No");
  EXPECT_EQ(Text(t->Lookup(20004)), u"No\tmore");
  EXPECT_EQ(Text(t->Lookup(12)), u"Digits first");
  EXPECT_EQ(Text(t->Lookup(-7)), u"Negative");
  EXPECT_EQ(t->Lookup(20005), nullptr);
  EXPECT_EQ(t->Lookup(20006), nullptr);
  EXPECT_EQ(Text(t->Lookup(2147483647)), u"Too big");
  // Lines without a number keep number 0, which is never found.
  EXPECT_EQ(t->EntryNumber(5), 0);
  EXPECT_EQ(t->EntryNumber(7), 0);
  EXPECT_EQ(t->Lookup(0), nullptr);
}

TEST(MessageTable, TheFirstOfTwoEqualNumbersWins) {
  auto t = Table(u"20002\tFirst\r\n20002\tSecond\r\n");
  EXPECT_EQ(Text(t->Lookup(20002)), u"First");
}

TEST(MessageTable, EmptyAndMissingTextsAreNone) {
  auto t = Table(u"20002\t\r\n20003\tNo\r\n");
  EXPECT_EQ(t->Lookup(20002), nullptr);
  EXPECT_EQ(t->Lookup(20099), nullptr);
}

TEST(MessageTable, EscapesBecomeLineBreaksAndPlaceholdersStay) {
  auto t = Table(
      u"1\tDone !\\r\\nDisk %i bad\r\n"
      u"2\tShow %s\r\n"
      u"3\tA\\nB\r\n"
      u"4\tC:\\\\Temp 100%%\r\n"
      u"5\tTab\\t stays\r\n");
  EXPECT_EQ(Text(t->Lookup(1)), u"Done !\r\nDisk %i bad");
  EXPECT_EQ(Text(t->Lookup(2)), u"Show %s");
  EXPECT_EQ(Text(t->Lookup(3)), u"A\nB");
  EXPECT_EQ(Text(t->Lookup(4)), u"C:\\\\Temp 100%%");
  EXPECT_EQ(Text(t->Lookup(5)), u"Tab\\t stays");
  // Unconverted texts are the table's own; converted ones share one buffer.
  const char16_t* plain = t->Lookup(4);
  EXPECT_EQ(plain, t->Lookup(4));
  EXPECT_EQ(t->Lookup(1), t->Lookup(3));
}

TEST(MessageTable, ALongConvertedTextGrowsTheBuffer) {
  std::u16string longText(3000, u'x');
  auto t = Table(u"1\tA\\n\r\n2\t" + longText + u"\\n\r\n");
  EXPECT_EQ(Text(t->Lookup(1)), u"A\n");
  EXPECT_EQ(Text(t->Lookup(2)), longText + u"\n");
  EXPECT_EQ(Text(t->Lookup(1)), u"A\n");
}

TEST(MessageTable, ALastLineWithoutLineEndIsStillTerminated) {
  // Nothing follows the last unit in the copy: the text must not run past it.
  auto t = Table(u"1\tOne\r\n2\tTwo");
  EXPECT_EQ(Text(t->Lookup(2)), u"Two");
  EXPECT_EQ(Text(t->Lookup(1)), u"One");
  auto odd = TableBytes(u"3\tThree");
  odd.push_back(0x41);  // a stray odd byte is no unit
  auto t2 = kvtest::ParseTable(odd.data(), odd.size());
  EXPECT_EQ(Text(t2->Lookup(3)), u"Three");
}

TEST(MessageTable, OnlyUtf16TablesAnswer) {
  auto noBom = Table(u"20002\tYes\r\n", false);
  EXPECT_EQ(noBom->Lookup(20002), nullptr);
  const std::string narrow = "20002\tYes\r\n";
  auto eightBit = kvtest::ParseTable(reinterpret_cast<const std::uint8_t*>(narrow.data()), narrow.size());
  ASSERT_TRUE(eightBit);
  EXPECT_EQ(eightBit->EntryNumber(0), 20002);  // parsed, yet never looked up
  EXPECT_EQ(eightBit->Lookup(20002), nullptr);
  auto empty = Table(u"");
  EXPECT_EQ(empty->Lookup(20002), nullptr);
}

class MessageListLookup : public ::testing::Test {
protected:
  clMsgObject* Add(const char* code, const std::u16string& text, bool bom = true) {
    const auto bytes = TableBytes(text, bom);
    return list.AddTable(bytes, code);
  }
  clMsgObjectList list;
};

TEST_F(MessageListLookup, TheCurrentTableFallsBackToEnglish) {
  Add("ENG", u"20002\tYes\r\n20066\tClone external disks\r\n20070\tOnly English\r\n");
  clMsgObject* rus = Add("RUS", u"20002\tДа\r\n20066\t\r\n");
  ASSERT_TRUE(rus);
  EXPECT_EQ(Text(list.GetMessageText(20002)), u"Yes");  // no current table yet
  list.SetCurrentLanguage(rus);
  EXPECT_EQ(Text(list.GetMessageText(20002)), u"Да");
  EXPECT_EQ(Text(list.GetMessageText(20066)), u"Clone external disks");  // empty translation
  EXPECT_EQ(Text(list.GetMessageText(20070)), u"Only English");          // missing translation
  EXPECT_EQ(list.GetMessageText(20099), nullptr);
  EXPECT_EQ(list.GetMessageText(0), nullptr);
  EXPECT_EQ(clMsgObjectList::GetTableMessage(rus, 20070), nullptr);
  EXPECT_EQ(clMsgObjectList::GetTableMessage(nullptr, 20002), nullptr);
}

TEST_F(MessageListLookup, ATableWithoutByteOrderMarkFallsBackToEnglishThroughout) {
  Add("ENG", u"20002\tYes\r\n");
  clMsgObject* deu = Add("DEU", u"20002\tJa\r\n", false);
  list.SetCurrentLanguage(deu);
  EXPECT_EQ(Text(list.GetMessageText(20002)), u"Yes");
  EXPECT_STREQ(list.GetLanguageCode(), "DEU");
}

TEST_F(MessageListLookup, TheFirstEnglishTableIsTheDefault) {
  EXPECT_EQ(list.GetMessageText(20002), nullptr);
  EXPECT_EQ(list.GetLanguageCode(), nullptr);
  clMsgObject* fra = Add("FRA", u"20002\tOui\r\n");
  EXPECT_EQ(list.defaultTable, nullptr);
  EXPECT_EQ(list.GetMessageText(20002), nullptr);  // neither default nor current
  clMsgObject* eng = Add("ENG", u"20002\tYes\r\n");
  Add("ENG", u"20002\tYes again\r\n");
  EXPECT_EQ(list.defaultTable, eng);
  EXPECT_EQ(list.currentTable, nullptr);  // a plain list has no system language
  EXPECT_STREQ(list.GetLanguageCode(), "ENG");
  EXPECT_TRUE(list.SelectLanguage("FRA"));
  EXPECT_EQ(list.currentTable, fra);
  EXPECT_EQ(list.ChildCount(), 3u);
}

TEST_F(MessageListLookup, TablesOfSixtyFourKilobytesAreRefused) {
  std::vector<std::uint8_t> big(65536, 0x41);
  big[0] = 0xFF;
  big[1] = 0xFE;
  EXPECT_EQ(list.AddTable(big, "ENG"), nullptr);
  EXPECT_EQ(list.ChildCount(), 0u);
  big.resize(65535);
  EXPECT_NE(list.AddTable(big, "ENG"), nullptr);
}
}  // namespace
