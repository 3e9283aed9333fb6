/*
 * Turns Windows error numbers into fixed English text from two tables, one for system errors and
 * one for remote access errors. Each lookup searches its own table alone, and on an unknown number
 * answers false and leaves the caller's text as it was.
 */
#include "os/error_text.h"

namespace {
struct Text {
  std::uint32_t code;
  const char16_t* text;
};
// The words of an English Windows 7 for the errors the programs meet.
constexpr Text kSystemTexts[] = {
    {0, u"The operation completed successfully.\r\n"},
    {2, u"The system cannot find the file specified.\r\n"},
    {3, u"The system cannot find the path specified.\r\n"},
    {5, u"Access is denied.\r\n"},
    {32, u"The process cannot access the file because it is being used by another process.\r\n"},
    {80, u"The file exists.\r\n"},
    {87, u"The parameter is incorrect.\r\n"},
    {183, u"Cannot create a file when that file already exists.\r\n"},
    {1223, u"The operation was canceled by the user.\r\n"},
};
// These have no line break at the end, unlike the system texts, so code that trims one must not
// count on it here.
constexpr Text kRemoteAccessTexts[] = {
    {650, u"The remote access server is not responding."},
    {651, u"The modem (or other connecting device) has reported an error."},
};
}  // namespace

namespace os {
bool FormatSystemMessageW(std::uint32_t code, std::u16string& text) {
  for (const Text& t : kSystemTexts) {
    if (t.code == code) {
      text = t.text;
      return true;
    }
  }
  return false;
}

bool RasGetErrorStringW(std::uint32_t code, std::u16string& text) {
  for (const Text& t : kRemoteAccessTexts) {
    if (t.code == code) {
      text = t.text;
      return true;
    }
  }
  return false;
}
}  // namespace os
