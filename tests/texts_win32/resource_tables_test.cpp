// The language tables as a Windows program finds them: BINRES resources of its own
// executable, read through FindResourceW, byte for byte the tables the build generated.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/texts/language_codes.h"
#include "common/texts/language_list.h"
#include "common/texts/message_numbers.h"
#include "os/resources.h"
#include "resources/texts/text_resources.h"
#include "tests/common/texts/table_checks.h"

namespace {
#ifdef KV_TEXTS_UNINSTALL
// Both branches define the same three names, so the tests below run unchanged over either set of
// tables.
std::span<const os::ResourceBlob> Generated() { return UninstallTextResources(); }
constexpr std::int32_t kProbe = msg::uninstall::kCompleted;
constexpr char16_t kEnglishProbe[] = u"Uninstall is completed !";
#else
std::span<const os::ResourceBlob> Generated() { return KestovarTextResources(); }
constexpr std::int32_t kProbe = msg::kCloneComplete;
constexpr char16_t kEnglishProbe[] = u"Clone complete !";
#endif

TEST(ResourceTables, TheExecutableCarriesExactlyTheGeneratedTables) {
  // Collected by walking the known languages, so a generated table that no known language refers
  // to shows up as a difference between the two sets.
  std::set<std::uint32_t> found;
  for (const LanguageInfo& language : KnownLanguages()) {
    const auto bytes = os::FindProgramResource(kTableResourceType, language.resourceId);
    if (!bytes.empty()) found.insert(language.resourceId);
  }
  std::set<std::uint32_t> generated;
  for (const os::ResourceBlob& blob : Generated()) {
    generated.insert(blob.id);
    const auto bytes = os::FindProgramResource("BINRES", blob.id);
    // The sizes must agree before the bytes are compared: std::equal walks the length of `bytes`,
    // and a shorter blob would be read past its end.
    ASSERT_EQ(bytes.size(), blob.size) << blob.id;
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), blob.data)) << blob.id << " differs from the texts file";
  }
  EXPECT_EQ(found, generated);
  EXPECT_EQ(found.size(), 8u);
}

// The lookups vary the number or the type; 0x10000 is the first number that no longer fits the 16
// bits of a Windows integer resource id, and the last case gives no type at all.
TEST(ResourceTables, OtherTypesAndNumbersAreNotFound) {
  EXPECT_TRUE(os::FindProgramResource("BINRES", 21007).empty());
  EXPECT_TRUE(os::FindProgramResource("PNG", 21000).empty());
  EXPECT_TRUE(os::FindProgramResource("BINRES", 0x10000).empty());
  EXPECT_TRUE(os::FindProgramResource(nullptr, 21000).empty());
}

TEST(ResourceTables, TheLanguageListLoadsFromTheResources) {
  ASSERT_TRUE(LoadLanguageTables());
  clWinMsgLanguageList* list = LanguageList();
  ASSERT_TRUE(list);
  std::vector<std::string> codes;
  for (clTavkObject* node = list->FirstChild(); node; node = node->next)
    codes.emplace_back(static_cast<clMsgObject*>(node)->languageCode);
  // Comparing vectors checks the order of the list as well as its members.
  EXPECT_EQ(codes, (std::vector<std::string>{"ENG", "CHT", "CHS", "JPN", "KOR", "FRA", "DEU", "RUS"}));
  ASSERT_TRUE(list->defaultTable);
  EXPECT_EQ(std::u16string(list->GetMessageText(kProbe)), kEnglishProbe);

  for (const os::ResourceBlob& blob : Generated()) {
    const LanguageInfo* language = LanguageByResource(blob.id);
    ASSERT_TRUE(SelectLanguage(language->code));
    // The expected text is parsed straight from the generated blob, so the selected language is
    // held against its own table and not against a second lookup in the list.
    auto expected = kvtest::ParseTable(blob.data, blob.size);
    const char16_t* text = GetMessageText(kProbe);
    ASSERT_TRUE(text) << language->code;
    EXPECT_EQ(std::u16string(text), std::u16string(expected->Lookup(kProbe))) << language->code;
    EXPECT_EQ(GetLanguageCharset(), language->charset);
  }
  ReleaseLanguageTables();
}
}  // namespace
