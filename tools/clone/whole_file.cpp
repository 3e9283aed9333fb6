/*
 * Replaces a file's contents with the given text, byte for byte.
 */
#include "tools/clone/whole_file.h"

#include <fstream>

bool WriteWholeFile(const std::string& path, const std::string& text, std::string& why) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) file.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing flushes the buffer, so a full disk may show only here.
  if (file) file.close();
  if (!file) {
    why = "cannot write " + path;
    return false;
  }
  return true;
}
