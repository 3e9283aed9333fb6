#include <gtest/gtest.h>

#include "base/text.h"

TEST(TrimmedLength, IgnoresTrailingSpacesOnly) {
  const struct {
    const char* text;
    std::size_t want;
  } cases[] = {{"a", 1}, {"ab  ", 2}, {"   ", 0}, {"", 0}, {nullptr, 0}, {" a b ", 4}};
  for (const auto& c : cases) EXPECT_EQ(TrimmedLength(c.text), c.want) << (c.text ? c.text : "<none>");
}

TEST(SpacesToUnderscores, CopiesExactlyCountCharacters) {
  char target[8] = "#######";
  SpacesToUnderscores(target, "a b  cdef", 5);
  EXPECT_STREQ(target, "a_b__##");
}

TEST(DuplicateText, CopiesAndRefusesNoneOrEmpty) {
  auto copy = DuplicateText("Disk 1");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy.get(), "Disk 1");
  EXPECT_EQ(DuplicateText(""), nullptr);
  EXPECT_EQ(DuplicateText(nullptr), nullptr);
}
