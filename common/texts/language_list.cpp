#include "common/texts/language_list.h"

#include <memory>
#include <new>

#include "common/texts/language_codes.h"
#include "common/texts/message_numbers.h"
#include "common/texts/system_language.h"
#include "os/locale.h"
#include "os/resources.h"

namespace {
// The one list of the program, from start-up to its end.
std::unique_ptr<clWinMsgLanguageList> gLanguageList;
}  // namespace

clMsgObject* clWinMsgObjectList::AddLanguageTable(std::uint32_t resourceId, const char* code) {
  const std::span<const std::uint8_t> bytes = os::FindProgramResource(kTableResourceType, resourceId);
  if (bytes.empty()) return nullptr;
  return AddTable(bytes, code);
}

clWinMsgLanguageList::clWinMsgLanguageList() {
  const char* code = SystemLanguageCode();
  for (int i = 0; i < 3; ++i) systemCode[i] = code[i];
}

void clWinMsgLanguageList::LoadAll() {
  for (std::uint32_t id : TableLoadOrder())
    if (const LanguageInfo* language = LanguageByResource(id)) AddLanguageTable(id, language->code);
  if (ChildCount() == 1) {
    defaultTable = static_cast<clMsgObject*>(FirstChild());
    currentTable = defaultTable;
  }
}

bool LoadLanguageTables() {
  gLanguageList.reset();
  gLanguageList.reset(new (std::nothrow) clWinMsgLanguageList);
  if (!gLanguageList) return false;
  gLanguageList->LoadAll();
  return true;
}

void ReleaseLanguageTables() { gLanguageList.reset(); }

clWinMsgLanguageList* LanguageList() { return gLanguageList.get(); }

bool SelectLanguage(const char* code) { return gLanguageList && gLanguageList->SelectLanguage(code); }

void SetCurrentLanguage(clMsgObject* table) {
  if (gLanguageList) gLanguageList->SetCurrentLanguage(table);
}

const char16_t* GetMessageText(std::int32_t number) {
  return gLanguageList ? gLanguageList->GetMessageText(number) : nullptr;
}

const char16_t* GetTableMessage(clMsgObject* table, std::int32_t number) {
  return clMsgObjectList::GetTableMessage(table, number);
}

const char* GetLanguageCode() { return gLanguageList ? gLanguageList->GetLanguageCode() : nullptr; }

std::uint8_t GetLanguageCharset() { return gLanguageList ? LanguageCharset(gLanguageList->GetLanguageCode()) : 1; }

const char16_t* LanguageDisplayName(clMsgObject* table) {
  if (!table) return nullptr;
  if (const char16_t* own = clMsgObjectList::GetTableMessage(table, msg::kLanguageName)) return own;
  if (!table->systemNameAsked) {
    table->systemName = os::LocaleNativeLangName(LanguageId(table->languageCode));
    table->systemNameAsked = true;
  }
  return table->systemName.empty() ? nullptr : table->systemName.c_str();
}
