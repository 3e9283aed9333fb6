#include "common/texts/language_chooser.h"

#include "common/texts/language_codes.h"
#include "common/texts/language_list.h"

namespace {
bool IsKorean(const char* code) {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  return upper(code[0]) == 'K' && upper(code[1]) == 'O' && upper(code[2]) == 'R';
}
}  // namespace

LanguageChooserContent BuildLanguageChooser(const clMsgObjectList* list) {
  LanguageChooserContent content;
  if (!list) return content;
  for (clTavkObject* node = list->FirstChild(); node; node = node->next) {
    auto* table = static_cast<clMsgObject*>(node);
    const char16_t* name = LanguageDisplayName(table);
    if (!name) continue;
    if (table == list->currentTable) content.selected = static_cast<std::int32_t>(content.items.size());
    content.items.push_back({table, name});
    // Hangeul wins over everything; otherwise the first listed language with a set of its
    // own decides.
    if (IsKorean(table->languageCode))
      content.charset = 129;
    else if (content.charset == 1)
      content.charset = LanguageCharset(table->languageCode);
  }
  if (content.selected < 0 && !content.items.empty()) content.selected = 0;
  return content;
}
