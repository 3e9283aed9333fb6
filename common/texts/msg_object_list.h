#pragma once
// The language list: one child per loaded table, an English default and the current
// table, and the lookup that falls back from the current table to English.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "common/texts/msg_list.h"
#include "base/object_list.h"

class clMsgObject : public clTavkObject {
public:
  std::unique_ptr<clMsgList> table;
  char languageCode[4] = {};  // 3 letters and a zero
  // The system's name for the language, asked for once when the table lacks its own.
  std::u16string systemName;
  bool systemNameAsked = false;
};

class clMsgObjectList : public clTavkObjectList {
public:
  // Parses a copy of bytes (at most 65535 of them) as a table and appends it as an owned
  // child with the first 3 bytes of code. The first "ENG" table becomes the default and
  // the first table of the system's language the current one, while they are unset.
  // none when memory ran out or bytes are too many; nothing is added then.
  clMsgObject* AddTable(std::span<const std::uint8_t> bytes, const char* code);

  // Makes the first table with this code current; false (nothing changes) when none has it.
  bool SelectLanguage(const char* code);
  void SetCurrentLanguage(clMsgObject* table) { currentTable = table; }

  // The current table's text, else the default table's, else none.
  const char16_t* GetMessageText(std::int32_t number);
  // The text from that table only (clMsgList::Lookup); none for a none table.
  static const char16_t* GetTableMessage(clMsgObject* table, std::int32_t number);
  // The current table's code, else the default table's, else none.
  const char* GetLanguageCode() const;

  clMsgObject* defaultTable = nullptr;  // not owned: one of the children
  clMsgObject* currentTable = nullptr;  // not owned: one of the children

protected:
  // The code of the system's language, for the choice of the first current table; none
  // in a list that has no system language.
  virtual const char* SystemCode() const { return nullptr; }
};
