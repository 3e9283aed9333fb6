// A language table of arbitrary bytes: loading, every lookup and the language list's
// fall-back must stay inside the table, and every text that comes back is terminated.
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/texts/msg_object_list.h"

namespace {
void CheckText(const char16_t* text, std::size_t bound) {
  if (!text) return;
  std::size_t n = 0;
  while (text[n]) {
    if (++n > bound) __builtin_trap();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0xFFFF) return 0;
  clMsgObjectList list;
  const std::uint8_t english[] = {0xFF, 0xFE, '7', 0, '\t', 0, 'x', 0};
  list.AddTable(english, "ENG");
  clMsgObject* table = list.AddTable(std::span<const std::uint8_t>(data, size), "DEU");
  if (!table) return 0;
  list.SetCurrentLanguage(table);
  // A converted text is never longer than its line; a line is never longer than the table.
  for (std::uint32_t i = 0; i < table->table->LineCount(); ++i) {
    const std::int32_t number = table->table->EntryNumber(i);
    CheckText(list.GetMessageText(number), size);
  }
  CheckText(list.GetMessageText(7), size + 1);
  CheckText(list.GetMessageText(20055), size);
  return 0;
}
