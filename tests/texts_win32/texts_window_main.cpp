// Draws message 20055 of every language table the program carries, one line per
// language, for the screenshot test: texts_window <Windows folder for ready/done files>.
#include <cstdio>
#include <string>
#include <vector>

#include "common/texts/language_codes.h"
#include "common/texts/language_list.h"
#include "common/texts/message_numbers.h"
#include "os/win32/probe/text_lines_window.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: texts_window FOLDER\n");
    return 1;
  }
  if (!LoadLanguageTables()) return 1;
  std::vector<os::win32::SampleLine> lines;
  for (clTavkObject* node = LanguageList()->FirstChild(); node; node = node->next) {
    auto* table = static_cast<clMsgObject*>(node);
    const char16_t* name = LanguageDisplayName(table);
    const char16_t* text = GetTableMessage(table, msg::kCloneComplete);
    // One incomplete table ends the program with status 1 before a window opens, so no partial
    // picture is shown.
    if (!name || !text) {
      std::fprintf(stderr, "table %s lacks its name or message %d\n", table->languageCode, msg::kCloneComplete);
      return 1;
    }
    std::u16string line;
    // Widening char by char is enough for codes of plain ASCII letters such as "ENG".
    for (const char* c = table->languageCode; *c; ++c) line += static_cast<char16_t>(*c);
    line += u"   ";
    line += name;
    line += u":   ";
    line += text;
    // Each line carries the charset of its own language, since the lines of one window differ in
    // script.
    lines.push_back({line, LanguageCharset(table->languageCode)});
  }
  // A missing table would otherwise only make the picture one line shorter.
  if (lines.size() != 8) {
    std::fprintf(stderr, "expected 8 tables, found %u\n", static_cast<unsigned>(lines.size()));
    return 1;
  }
  return os::win32::ShowTextLinesWindow(lines, argv[1]);
}
