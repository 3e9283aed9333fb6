#include "engine/plan/layout_note.h"

#include <cstdarg>

#include "base/path_format.h"

namespace {
// Far more than any note needs; a longer one would be a bug, and comes out empty.
constexpr std::size_t kNoteLimit = 512;
}  // namespace

std::string LayoutNote(const char* format, ...) {
  std::string out;
  std::va_list args;
  va_start(args, format);
  FormatBoundedV(out, kNoteLimit, format, args);
  va_end(args);
  return out;
}
