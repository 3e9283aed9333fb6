#pragma once
// What the settings window's language chooser lists: one item per named table in list
// order, the current one selected, and the font character set that can show them.
#include <cstdint>
#include <vector>

#include "common/texts/msg_object_list.h"

struct LanguageChoice {
  clMsgObject* table;
  const char16_t* name;  // LanguageDisplayName, valid while the list lives
};

struct LanguageChooserContent {
  std::vector<LanguageChoice> items;
  std::int32_t selected = -1;  // the current table's item, else 0; -1 for no items
  std::uint8_t charset = 1;
};

// The content for a list; an empty one for none.
LanguageChooserContent BuildLanguageChooser(const clMsgObjectList* list);
