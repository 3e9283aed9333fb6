// Which entries of a source volume the copy leaves out.
#include <gtest/gtest.h>

#include "engine/copy/drive_kestovar_process.h"

namespace {

// One path and the answer IsIncluded must give for it, where false means the entry is left out of
// the copy. The parameterised test runs once for each row on a freshly built PathFilter, so no row
// sees exclusions added by another.
struct PathCase {
  const char16_t* path;
  bool included;
};

class PathFilter : public ::testing::TestWithParam<PathCase> {
protected:
  // One exclusion carries a drive letter and the other has none. The letter is part of the match:
  // the Snapshot.Index path is left out on C: in any case, yet the same path on D: is copied.
  PathFilter() {
    process.AddExclusion(u"C:\\Documents and Settings\\All Users\\Application Data\\TAVK\\Tmp\\Snapshot.Index");
    process.AddExclusion(u"\\System Volume Information\\tracking.log");
  }
  clDriveKestovarProcess process;
};

TEST_P(PathFilter, RootSystemEntriesAndListedPathsAreLeftOut) {
  EXPECT_EQ(process.IsIncluded(GetParam().path), GetParam().included);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathFilter,
    ::testing::Values(PathCase{u"C:\\pagefile.sys", false}, PathCase{u"C:\\PageFile.SYS", false},
                      PathCase{u"\\hiberfil.sys", false}, PathCase{u"E:\\RECYCLER\\", false},
                      PathCase{u"E:\\Recycled\\", false}, PathCase{u"\\$Recycle.Bin\\", false},
                      PathCase{u"C:\\Windows\\pagefile.sys", true},  // only the root's
                      PathCase{u"C:\\RECYCLER", true},               // a file, not the folder
                      PathCase{u"C:\\RECYCLER\\S-1-5-21\\", true},   // inside: the folder is already out
                      PathCase{u"C:\\pagefile.sys.bak", true}, PathCase{u"C:\\", true},
                      PathCase{u"c:\\documents and settings\\all users\\application data\\tavk\\tmp\\snapshot.index",
                               false},
                      PathCase{u"D:\\Documents and Settings\\All Users\\Application Data\\TAVK\\Tmp\\Snapshot.Index",
                               true},
                      PathCase{u"\\System Volume Information\\tracking.log", false},
                      PathCase{u"C:", true}, PathCase{u"", true}));

TEST(PathFilter, ExclusionsAreListedOnceAndNoPathIsNoEntry) {
  clDriveKestovarProcess process;
  process.AddExclusion(u"C:\\A.TXT");
  process.AddExclusion(u"c:\\a.txt");
  process.AddExclusion(u"C:\\B.TXT");
  process.AddExclusion(u"");
  // The exclusions lie end to end in one buffer, each closed by a null, with one more null after
  // the last.
  const char16_t* list = process.exclusions.get();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(std::u16string(list), u"C:\\A.TXT");
  // The first path has 8 characters and its null, so the second starts at 9; that one ends with
  // its null at 17, which puts the closing null at 18.
  EXPECT_EQ(std::u16string(list + 9), u"C:\\B.TXT");
  EXPECT_EQ(list[18], u'\0');
  // A null path is answered with false, unlike the empty path in the table above, which counts as
  // included.
  EXPECT_FALSE(process.IsIncluded(nullptr));
}

}  // namespace
