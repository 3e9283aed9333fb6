// The loss report's owner list keeps each path as what it shares with the one before and
// the rest: every path must come back whole, across the entries kept whole and past them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/copy/owner_paths.h"

namespace {

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

TEST(OwnerPaths, EveryPathComesBackAsItWasGiven) {
  std::vector<std::u16string> paths;
  for (int folder = 0; folder < 5; ++folder) {
    for (int file = 0; file < 70; ++file) {
      paths.push_back(Wide("\\dir" + std::to_string(folder) + "\\sub\\f" + std::to_string(file) + ".txt"));
    }
    paths.push_back(Wide("\\dir" + std::to_string(folder)));  // a prefix of the one before
    paths.push_back(u"");
    paths.push_back(Wide("\\other\\" + std::string(300, 'x')));
    paths.push_back(Wide("\\other\\" + std::string(300, 'x') + "y"));  // longer than the one before
  }
  clOwnerPaths owners;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const clReadOwner owner{i % 2 ? ReadOwnerKind::kFileData : ReadOwnerKind::kMetadata, 1000 + i};
    EXPECT_FALSE(owners.IsLast(owner, paths[i]));
    ASSERT_TRUE(owners.Append(owner, paths[i]));
    EXPECT_TRUE(owners.IsLast(owner, paths[i]));
    EXPECT_FALSE(owners.IsLast({owner.kind, owner.number + 1}, paths[i]));
  }
  ASSERT_EQ(owners.size(), paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(owners.Path(i), paths[i]) << i;
    EXPECT_EQ(owners.Owner(i).number, 1000 + i);
    EXPECT_EQ(owners.Owner(i).kind, i % 2 ? ReadOwnerKind::kFileData : ReadOwnerKind::kMetadata);
  }
  EXPECT_EQ(owners.Path(paths.size()), u"");
  owners.Clear();
  EXPECT_EQ(owners.size(), 0u);
  ASSERT_TRUE(owners.Append({ReadOwnerKind::kFileData, 1}, u"\\a"));
  EXPECT_EQ(owners.Path(0), u"\\a");
}

}  // namespace
