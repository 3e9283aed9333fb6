#include "base/text_buffer.h"

#include <bit>
#include <cstring>

// Line pointers into the copy are used as char16_t texts: that needs the UTF-16LE bytes
// of the file to be native units.
static_assert(std::endian::native == std::endian::little);

namespace {
template <class Unit>
bool IsLineEnd(Unit u) {
  return u == 13 || u == 10 || u == 26;
}

// Calls visit(start, length) for each maximal run of non-zero units.
template <class Unit, class Visit>
std::uint32_t ForEachRun(const Unit* units, std::uint32_t count, Visit visit) {
  std::uint32_t runs = 0;
  std::uint32_t i = 0;
  while (i < count) {
    if (!units[i]) {
      ++i;
      continue;
    }
    const std::uint32_t start = i;
    while (i < count && units[i]) ++i;
    visit(units + start, i - start, runs);
    ++runs;
  }
  return runs;
}
}  // namespace

void clTextBuffer::SetEntry(std::uint32_t index, const void* start, std::uint32_t length) {
  if (TextLine* line = RecordAt<TextLine>(index)) *line = TextLine{start, length};
}

const void* clTextBuffer::EntryText(std::uint32_t index) const {
  const TextLine* line = RecordAt<TextLine>(index);
  return line ? line->start : nullptr;
}

std::uint32_t clTextBuffer::EntryLength(std::uint32_t index) const {
  const TextLine* line = RecordAt<TextLine>(index);
  return line ? line->length : 0;
}

bool clTextBuffer::LoadText(const void* bytes, std::uint16_t size) {
  // The old line records point into the old copy: none of them survives a load.
  lineCount = 0;
  dataSize = 0;
  isUnicode = 0;
  if (size && !bytes) return false;
  if (dataCapacity < size) {
    data.reset();
    dataCapacity = 0;
    data = AllocBlock<std::uint8_t>(size);
    if (!data) return false;
    dataCapacity = size;
  }
  if (size) std::memcpy(data.get(), bytes, size);
  dataSize = size;

  std::uint8_t* text = data.get();
  isUnicode = dataSize > 1 && text[0] == 0xFF && text[1] == 0xFE;
  // The units a line may be made of: UTF-16 after the byte-order mark, or every byte.
  char16_t* wide = isUnicode ? reinterpret_cast<char16_t*>(text) + 1 : nullptr;
  const std::uint32_t unitCount = isUnicode ? (dataSize - 2) / 2 : dataSize;
  for (std::uint32_t i = 0; i < unitCount; ++i) {
    if (isUnicode) {
      if (IsLineEnd(wide[i])) wide[i] = 0;
    } else if (IsLineEnd(text[i])) {
      text[i] = 0;
    }
  }

  auto noVisit = [](const auto*, std::uint32_t, std::uint32_t) {};
  const std::uint32_t runs = isUnicode ? ForEachRun(wide, unitCount, noVisit) : ForEachRun(text, unitCount, noVisit);

  const std::uint64_t needed = std::uint64_t{runs} * EntrySize();
  if (linesCapacity < needed) {
    lines.reset();
    linesCapacity = 0;
    lines = AllocBlock<std::uint8_t>(needed);
    if (!lines) return false;
    linesCapacity = static_cast<std::uint32_t>(needed);
  } else if (linesCapacity) {
    std::memset(lines.get(), 0, linesCapacity);
  }
  lineCount = runs;

  auto fill = [this](const auto* start, std::uint32_t length, std::uint32_t index) {
    SetEntry(index, start, length);
  };
  if (isUnicode)
    ForEachRun(wide, unitCount, fill);
  else
    ForEachRun(text, unitCount, fill);
  return true;
}
