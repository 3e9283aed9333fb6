// Loading a program's tables from its resources, choosing the current one, and what the
// language chooser lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/texts/language_chooser.h"
#include "common/texts/language_list.h"
#include "common/texts/message_numbers.h"
#include "os/sim/resources.h"
#include "resources/texts/text_resources.h"
#include "tests/common/texts/table_checks.h"

namespace {
std::u16string Text(const char16_t* text) { return text ? std::u16string(text) : u"(none)"; }

std::vector<std::string> Codes(const clMsgObjectList& list) {
  std::vector<std::string> codes;
  for (clTavkObject* node = list.FirstChild(); node; node = node->next)
    codes.emplace_back(static_cast<clMsgObject*>(node)->languageCode);
  return codes;
}

// A program image of hand-made tables.
class HandMadeResources {
public:
  void Add(std::uint32_t id, const std::u16string& text) {
    tables_.emplace_back(id, kvtest::TableBytes(text));
    blobs_.clear();
    for (const auto& [tableId, bytes] : tables_)
      blobs_.push_back({"BINRES", tableId, bytes.data(), static_cast<std::uint32_t>(bytes.size())});
    os::sim::SetProgramResources(blobs_);
  }
  ~HandMadeResources() { os::sim::SetProgramResources({}); }

private:
  std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> tables_;
  std::vector<os::ResourceBlob> blobs_;
};

class LanguageSelection : public ::testing::Test {
protected:
  void SetUp() override { os::sim::SetProgramResources(KestovarTextResources()); }
  void TearDown() override {
    ReleaseLanguageTables();
    os::sim::SetProgramResources({});
  }
  // A list whose system language is code, loaded from the program's resources.
  std::unique_ptr<clWinMsgLanguageList> Load(const char* systemCode) {
    auto list = std::make_unique<clWinMsgLanguageList>();
    std::memcpy(list->systemCode, systemCode, 3);
    list->LoadAll();
    return list;
  }
};

TEST_F(LanguageSelection, TablesComeInChooserOrderAndMissingOnesAreSkipped) {
  auto list = Load("ENG");
  EXPECT_EQ(Codes(*list), (std::vector<std::string>{"ENG", "CHT", "CHS", "JPN", "KOR", "FRA", "DEU", "RUS"}));
  EXPECT_STREQ(list->defaultTable->languageCode, "ENG");
  EXPECT_EQ(list->currentTable, list->defaultTable);
  EXPECT_EQ(list->AddLanguageTable(21007, "ESN"), nullptr);
  EXPECT_EQ(list->ChildCount(), 8u);
}

TEST_F(LanguageSelection, TheSystemLanguageBecomesCurrent) {
  auto list = Load("JPN");
  ASSERT_TRUE(list->currentTable);
  EXPECT_STREQ(list->currentTable->languageCode, "JPN");
  EXPECT_EQ(Text(list->GetMessageText(msg::kCloneComplete)), u"クローンが完了しました！");
  EXPECT_EQ(Text(list->GetMessageText(msg::kCloneCompleteBadSectors)),
            u"クローンが完了しました！\r\nディスク %i に不良セクターが見つかりました。一部のデータが失われた可能性があります！");
}

TEST_F(LanguageSelection, WithoutATableForTheSystemLanguageEnglishAnswers) {
  auto list = Load("ITA");
  EXPECT_EQ(list->currentTable, nullptr);
  EXPECT_STREQ(list->GetLanguageCode(), "ENG");
  EXPECT_EQ(Text(list->GetMessageText(msg::kStart)), u"Start");
}

TEST_F(LanguageSelection, TheSavedLanguageIsSelectedWhenItHasATable) {
  auto list = Load("JPN");
  EXPECT_TRUE(list->SelectLanguage("DEU"));
  EXPECT_EQ(Text(list->GetMessageText(msg::kCloneComplete)), u"Klonen abgeschlossen!");
  EXPECT_FALSE(list->SelectLanguage("ESN"));  // no Spanish table: Germans stay German
  EXPECT_STREQ(list->GetLanguageCode(), "DEU");
  EXPECT_FALSE(list->SelectLanguage(""));
  EXPECT_STREQ(list->GetLanguageCode(), "DEU");
}

TEST_F(LanguageSelection, ASingleTableIsDefaultAndCurrentWhateverItsCode) {
  HandMadeResources only;
  only.Add(21006, u"20002\tJa\r\n");
  auto list = Load("JPN");
  ASSERT_EQ(list->ChildCount(), 1u);
  EXPECT_EQ(list->defaultTable, list->currentTable);
  EXPECT_STREQ(list->defaultTable->languageCode, "DEU");
  EXPECT_EQ(Text(list->GetMessageText(msg::kYes)), u"Ja");
}

TEST_F(LanguageSelection, AProgramWithoutTablesHasAnEmptyListThatAnswersNone) {
  os::sim::SetProgramResources({});
  ASSERT_TRUE(LoadLanguageTables());
  EXPECT_EQ(LanguageList()->ChildCount(), 0u);
  EXPECT_EQ(GetMessageText(msg::kYes), nullptr);
  EXPECT_EQ(GetLanguageCode(), nullptr);
  EXPECT_EQ(GetLanguageCharset(), 1);
}

TEST_F(LanguageSelection, TheProcessWideListAnswersEveryLookup) {
  EXPECT_EQ(GetMessageText(msg::kYes), nullptr);  // before loading
  EXPECT_EQ(GetLanguageCharset(), 1);
  EXPECT_FALSE(SelectLanguage("KOR"));
  ASSERT_TRUE(LoadLanguageTables());
  ASSERT_TRUE(LanguageList());
  // The simulated machine speaks American English.
  EXPECT_STREQ(LanguageList()->systemCode, "ENG");
  EXPECT_EQ(Text(GetMessageText(msg::kCloneComplete)), u"Clone complete !");
  EXPECT_TRUE(SelectLanguage("KOR"));
  EXPECT_STREQ(GetLanguageCode(), "KOR");
  EXPECT_EQ(GetLanguageCharset(), 129);
  EXPECT_EQ(Text(GetMessageText(msg::kShow)), u"%s 표시");
  EXPECT_TRUE(SelectLanguage("RUS"));
  EXPECT_EQ(GetLanguageCharset(), 204);
  EXPECT_EQ(Text(GetMessageText(msg::kCloneExternal)), u"Клонирование внешних дисков");
  clMsgObject* chs = static_cast<clMsgObject*>(LanguageList()->FirstChild()->next->next);
  SetCurrentLanguage(chs);
  EXPECT_EQ(GetLanguageCharset(), 134);
  EXPECT_EQ(Text(GetTableMessage(chs, msg::kStart)), u"开始");
  ReleaseLanguageTables();
  EXPECT_EQ(GetMessageText(msg::kYes), nullptr);
}

TEST_F(LanguageSelection, TheUninstallerHasItsOwnNumbers) {
  os::sim::SetProgramResources(UninstallTextResources());
  ASSERT_TRUE(LoadLanguageTables());
  EXPECT_EQ(Text(GetMessageText(msg::uninstall::kDone)), u"Done");  // 20023: an About line in the main program
  EXPECT_TRUE(SelectLanguage("FRA"));
  EXPECT_EQ(Text(GetMessageText(msg::uninstall::kConfirm)), u"Voulez-vous désinstaller %s ?");
  EXPECT_EQ(GetMessageText(msg::kCloneComplete), nullptr);
}

TEST_F(LanguageSelection, TheChooserListsEveryTableUnderItsOwnName) {
  auto list = Load("FRA");
  const LanguageChooserContent chooser = BuildLanguageChooser(list.get());
  std::vector<std::u16string> names;
  for (const LanguageChoice& item : chooser.items) names.emplace_back(item.name);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"English", u"繁體中文", u"简体中文", u"日本語", u"한국어",
                                                 u"Français", u"Deutsch", u"Русский"}));
  EXPECT_EQ(chooser.selected, 5);
  EXPECT_EQ(chooser.items[5].table, list->currentTable);
  // The first language with a set of its own, unless Korean is listed.
  EXPECT_EQ(chooser.charset, 129);
}

TEST_F(LanguageSelection, ATableWithoutItsNameGoesByTheSystemsName) {
  HandMadeResources tables;
  tables.Add(21000, u"20001\tEnglish\r\n20002\tYes\r\n");
  tables.Add(21003, u"20002\tはい\r\n");
  tables.Add(21013, u"20001\t\r\n20002\tДа\r\n");
  auto list = Load("SVE");
  const LanguageChooserContent chooser = BuildLanguageChooser(list.get());
  ASSERT_EQ(chooser.items.size(), 3u);
  // The simulated system's names for languages 1041 and 1049.
  EXPECT_EQ(std::u16string(chooser.items[1].name), u"日本語");
  EXPECT_EQ(std::u16string(chooser.items[2].name), u"русский");
  EXPECT_EQ(chooser.selected, 0);  // nothing current: the first item
  EXPECT_EQ(chooser.charset, 128);
}

TEST_F(LanguageSelection, AnEmptyChooserSelectsNothing) {
  EXPECT_TRUE(BuildLanguageChooser(nullptr).items.empty());
  EXPECT_EQ(BuildLanguageChooser(nullptr).selected, -1);
  clMsgObjectList empty;
  EXPECT_EQ(BuildLanguageChooser(&empty).charset, 1);
}
}  // namespace
