#pragma once
// Helpers shared by the language-table tests (native, and the Windows resource tests).
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/texts/msg_list.h"
#include "base/utf8_text.h"

namespace kvtest {
// UTF-16LE bytes of units, with a byte-order mark in front when bom is set.
inline std::vector<std::uint8_t> TableBytes(const std::u16string& units, bool bom = true) {
  std::vector<std::uint8_t> bytes;
  if (bom) bytes = {0xFF, 0xFE};
  for (char16_t u : units) {
    bytes.push_back(static_cast<std::uint8_t>(u));
    bytes.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return bytes;
}

inline std::unique_ptr<clMsgList> ParseTable(const std::uint8_t* data, std::size_t size) {
  auto table = std::make_unique<clMsgList>();
  if (size > 0xFFFF || !table->LoadText(data, static_cast<std::uint16_t>(size))) return nullptr;
  return table;
}

// Every record's number and raw text (escapes as stored), in table order.
inline std::vector<std::pair<std::int32_t, std::u16string>> Records(const clMsgList& table) {
  std::vector<std::pair<std::int32_t, std::u16string>> out;
  for (std::uint32_t i = 0; i < table.LineCount(); ++i) {
    const auto* text = static_cast<const char16_t*>(table.EntryText(i));
    out.emplace_back(table.EntryNumber(i), text ? std::u16string(text, table.EntryLength(i)) : u"");
  }
  return out;
}

// The %-conversions and backslash escapes of a text, counted: what a translation must keep.
inline std::map<std::u16string, int> Placeholders(const std::u16string& text) {
  std::map<std::u16string, int> found;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == u'\\') {
      ++found[text.substr(i, 2)];
      ++i;
    } else if (text[i] == u'%') {
      std::size_t j = i + 1;
      while (j < text.size() && (text[j] == u'-' || text[j] == u'0')) ++j;
      while (j < text.size() && text[j] >= u'0' && text[j] <= u'9') ++j;
      if (j < text.size() && ((text[j] >= u'a' && text[j] <= u'z') || (text[j] >= u'A' && text[j] <= u'Z') || text[j] == u'%')) {
        ++found[text.substr(i, j - i + 1)];
        i = j;
      }
    }
  }
  return found;
}

inline bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

inline std::string Utf8(const std::u16string& text) { return Utf16ToUtf8(text); }
}  // namespace kvtest
