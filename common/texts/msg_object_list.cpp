/*
 * Keeps the loaded language tables as children of one list and answers message numbers from them.
 * AddTable parses a table and may give it the default or current role, SelectLanguage moves the
 * current role later, and GetMessageText asks the current table before the default.
 */
#include "common/texts/msg_object_list.h"

#include <new>

#include "common/texts/language_codes.h"

clMsgObject* clMsgObjectList::AddTable(std::span<const std::uint8_t> bytes, const char* code) {
  // Sizes travel in 16 bits while loading: a larger table would come in cut at a random
  // place, so it is refused whole.
  if (bytes.size() > 0xFFFF || !code) return nullptr;
  // The unique_ptr frees the table on each early return; the list is touched only once both
  // allocations and the parse have succeeded.
  std::unique_ptr<clMsgList> table(new (std::nothrow) clMsgList);
  if (!table || !table->LoadText(bytes.data(), static_cast<std::uint16_t>(bytes.size()))) return nullptr;
  clMsgObject* object = new (std::nothrow) clMsgObject;
  if (!object) return nullptr;
  object->table = std::move(table);
  // The fourth byte stays zero from the initialiser, so shorter codes are terminated too.
  for (int i = 0; i < 3 && code[i]; ++i) object->languageCode[i] = code[i];
  AppendChild(object);
  object->owner = this;

  if (!defaultTable && SameLanguageCode(object->languageCode, "ENG")) defaultTable = object;
  // One table can take both roles, as the first "ENG" table does when SystemCode also gives "ENG".
  if (!currentTable && SameLanguageCode(object->languageCode, SystemCode())) currentTable = object;
  return object;
}

bool clMsgObjectList::SelectLanguage(const char* code) {
  if (!code) return false;
  for (clTavkObject* node = FirstChild(); node; node = node->next) {
    // The cast relies on the children being clMsgObject, as those from AddTable are.
    auto* table = static_cast<clMsgObject*>(node);
    if (SameLanguageCode(table->languageCode, code)) {
      currentTable = table;
      return true;
    }
  }
  return false;
}

const char16_t* clMsgObjectList::GetTableMessage(clMsgObject* table, std::int32_t number) {
  if (!table || !table->table) return nullptr;
  return table->table->Lookup(number);
}

const char16_t* clMsgObjectList::GetMessageText(std::int32_t number) {
  if (currentTable)
    if (const char16_t* text = GetTableMessage(currentTable, number)) return text;
  // The fallback works per number, so a partly filled current table is completed from the default
  // one.
  if (defaultTable) return GetTableMessage(defaultTable, number);
  return nullptr;
}

const char* clMsgObjectList::GetLanguageCode() const {
  if (currentTable) return currentTable->languageCode;
  if (defaultTable) return defaultTable->languageCode;
  return nullptr;
}
