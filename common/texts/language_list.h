#pragma once
// The process-wide language list of a program: its tables loaded from the program's
// BINRES resources, the current one chosen from the system's language, and the lookups
// every visible text goes through.
#include <cstdint>

#include "common/texts/msg_object_list.h"

// Shown when the language list itself cannot be made: no table can say it then.
inline constexpr char16_t kNoLanguageListText[] = u"Allocated memory fail !";

class clWinMsgObjectList : public clMsgObjectList {
public:
  // Adds the table of BINRES resource resourceId with the given code; none when the
  // program has no such resource (nothing is added) or memory ran out.
  clMsgObject* AddLanguageTable(std::uint32_t resourceId, const char* code);
};

class clWinMsgLanguageList : public clWinMsgObjectList {
public:
  clWinMsgLanguageList();

  // Adds every known language's table in chooser order, skipping missing ones. A list
  // that ends with a single table makes it default and current, whatever its code.
  void LoadAll();

  char systemCode[4] = {};  // from SystemLanguageCode at construction

protected:
  const char* SystemCode() const override { return systemCode; }
};

// Creates the program's list and loads its tables; false only when the list cannot be
// created. Loading again replaces the list (texts of the old one become invalid).
bool LoadLanguageTables();
// Destroys the list, for an orderly end and for tests; lookups answer none afterwards.
void ReleaseLanguageTables();
// The list, or none before LoadLanguageTables.
clWinMsgLanguageList* LanguageList();

// The operations on the process-wide list; each answers as the empty case when no list exists.
bool SelectLanguage(const char* code);
void SetCurrentLanguage(clMsgObject* table);
const char16_t* GetMessageText(std::int32_t number);
const char16_t* GetTableMessage(clMsgObject* table, std::int32_t number);
// none when no list exists or no table is current or default.
const char* GetLanguageCode();
// Character set of the current language; 1 when no list exists.
std::uint8_t GetLanguageCharset();
// The name a table goes by in the language chooser: its own message 20001, else the
// system's name for its language; none when neither exists.
const char16_t* LanguageDisplayName(clMsgObject* table);
