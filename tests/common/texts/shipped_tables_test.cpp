// The tables both programs ship: complete, well-formed, placeholders kept, and the copies
// under resources/ (which the Windows resource scripts build in) equal to what the texts
// files produce.
#include <gtest/gtest.h>

#include <set>
#include <span>
#include <string>

#include "common/texts/language_codes.h"
#include "common/texts/message_numbers.h"
#include "resources/texts/text_resources.h"
#include "tests/support/temp_dir.h"
#include "tests/common/texts/table_checks.h"

namespace {
struct Program {
  const char* name;  // folder under resources/texts
  std::span<const os::ResourceBlob> (*blobs)();
  std::span<const std::int32_t> shown;
};

const Program kPrograms[] = {
    {"kestovar", KestovarTextResources, msg::kShown},
    {"uninstall", UninstallTextResources, msg::uninstall::kShown},
};

const std::set<std::uint32_t> kShipped = {21000, 21001, 21002, 21003, 21004, 21005, 21006, 21013};

class ShippedTables : public ::testing::TestWithParam<Program> {};

TEST_P(ShippedTables, EightLanguagesEachOnce) {
  std::set<std::uint32_t> ids;
  for (const os::ResourceBlob& blob : GetParam().blobs()) {
    EXPECT_STREQ(blob.type, "BINRES");
    EXPECT_TRUE(ids.insert(blob.id).second) << blob.id;
  }
  EXPECT_EQ(ids, kShipped);
}

TEST_P(ShippedTables, EveryLineParsesAndEveryShownNumberHasAText) {
  for (const os::ResourceBlob& blob : GetParam().blobs()) {
    SCOPED_TRACE(blob.id);
    ASSERT_LT(blob.size, 65536u);
    ASSERT_GE(blob.size, 4u);
    // The last line carries its CR LF too, so every text is terminated inside the copy.
    EXPECT_EQ(blob.data[blob.size - 4], '\r');
    EXPECT_EQ(blob.data[blob.size - 2], '\n');
    auto table = kvtest::ParseTable(blob.data, blob.size);
    ASSERT_TRUE(table);
    ASSERT_TRUE(table->IsUnicode());
    std::set<std::int32_t> numbers;
    for (const auto& [number, text] : kvtest::Records(*table)) {
      EXPECT_NE(number, 0) << "a line without a number";
      EXPECT_FALSE(text.empty()) << number;
      EXPECT_TRUE(numbers.insert(number).second) << number << " twice";
    }
    for (std::int32_t number : GetParam().shown) {
      const char16_t* text = table->Lookup(number);
      EXPECT_TRUE(text && *text) << number;
    }
  }
}

TEST_P(ShippedTables, TranslationsKeepThePlaceholdersOfTheEnglishText) {
  std::map<std::int32_t, std::u16string> english;
  for (const os::ResourceBlob& blob : GetParam().blobs())
    if (blob.id == 21000)
      for (const auto& [number, text] : kvtest::Records(*kvtest::ParseTable(blob.data, blob.size))) english[number] = text;
  ASSERT_FALSE(english.empty());
  for (const os::ResourceBlob& blob : GetParam().blobs()) {
    SCOPED_TRACE(blob.id);
    const auto records = kvtest::Records(*kvtest::ParseTable(blob.data, blob.size));
    // Same numbers as English, in the same order: the tables come from one source.
    ASSERT_EQ(records.size(), english.size());
    for (const auto& [number, text] : records) {
      ASSERT_TRUE(english.count(number)) << number;
      EXPECT_EQ(kvtest::Placeholders(text), kvtest::Placeholders(english[number])) << number << ": " << kvtest::Utf8(text);
    }
  }
}

TEST_P(ShippedTables, EachTableNamesItsOwnLanguage) {
  const std::map<std::uint32_t, std::u16string> names = {
      {21000, u"English"}, {21001, u"繁體中文"}, {21002, u"简体中文"}, {21003, u"日本語"},
      {21004, u"한국어"},   {21005, u"Français"}, {21006, u"Deutsch"}, {21013, u"Русский"}};
  for (const os::ResourceBlob& blob : GetParam().blobs()) {
    auto table = kvtest::ParseTable(blob.data, blob.size);
    const char16_t* name = table->Lookup(msg::kLanguageName);
    ASSERT_TRUE(name) << blob.id;
    EXPECT_EQ(std::u16string(name), names.at(blob.id));
  }
}

TEST_P(ShippedTables, CommittedTablesMatchTheTextsFile) {
  for (const os::ResourceBlob& blob : GetParam().blobs()) {
    const LanguageInfo* language = LanguageByResource(blob.id);
    ASSERT_TRUE(language);
    const std::string path = (kvtest::SourceDir() / "resources" / "texts" / GetParam().name /
                              (std::string(language->code) + ".txt")).string();
    std::vector<std::uint8_t> committed;
    ASSERT_TRUE(kvtest::ReadFileBytes(path, committed)) << path;
    EXPECT_TRUE(committed == std::vector<std::uint8_t>(blob.data, blob.data + blob.size))
        << path << " is stale: run `cmake --build <build dir> --target texts_update`";
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, ShippedTables, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

// Each of expected's texts stands in the program's English table, which it has.
template <typename Blobs>
void ExpectEnglishTexts(const Blobs& blobs, const std::map<std::int32_t, std::u16string>& expected) {
  bool english = false;
  for (const os::ResourceBlob& blob : blobs) {
    if (blob.id != 21000) continue;
    english = true;
    auto table = kvtest::ParseTable(blob.data, blob.size);
    for (const auto& [number, text] : expected) {
      const char16_t* found = table->Lookup(number);
      ASSERT_TRUE(found) << number;
      EXPECT_EQ(std::u16string(found), text) << number;
    }
  }
  EXPECT_TRUE(english) << "no English table";
}

TEST(ShippedTables, TheMainProgramsTextsStandAsTheyAreQuoted) {
  // The English texts are used exactly as given, odd spaces before "!" and ":" included.
  const std::map<std::int32_t, std::u16string> expected = {
      {20002, u"Yes"}, {20005, u"Cancel"}, {20011, u"Allocated memory failed !"}, {20022, u"Please visit us at :"},
      {20033, u"Load automatically on windows startup"}, {20055, u"Clone complete !"},
      {20056, u"Clone complete !\r\nDisk %i found bad sectors, some data may be lost !"},
      {20057, u"Do you want start clone ?"}, {20062, u"Time Elapse :"}, {20066, u"Clone external disks"}};
  ExpectEnglishTexts(KestovarTextResources(), expected);
}

TEST(ShippedTables, TheUninstallersTextsStandAsTheyAreQuoted) {
  const std::map<std::int32_t, std::u16string> expected = {
      {20010, u"Inital fail !"}, {20011, u"Allocated memory fail !"}, {20023, u"Done"},
      {20024, u"Uninstalling . . ."}, {20025, u"Uninstall is completed !"}, {20027, u"Reboot now"},
      {20028, u"Reboot later"}, {20030, u"Uninstall %s"}, {20031, u"Do you want uninstall %s ?"}};
  ExpectEnglishTexts(UninstallTextResources(), expected);
}
}  // namespace
