#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/files/file_ops.h"
#include "common/files/folders.h"
#include "os/file.h"
#include "sys_scratch.h"

using systest::FileExists;
using systest::FolderExists;
using systest::ReadFileText;
using systest::ScratchFolder;

TEST(Folders, TreeIsCreatedFromTheTopDown) {
  ScratchFolder scratch;
  scratch.Add("a");
  scratch.Add("a\\b");
  const std::string deepest = scratch.Add("a\\b\\c");
  EXPECT_EQ(CreateFolderTree(deepest.c_str()), 0u);
  EXPECT_TRUE(FolderExists(deepest));
  EXPECT_EQ(CreateFolderTree(deepest.c_str()), 0u);  // already there
  EXPECT_EQ(CreateFolderTree("NoBackslashAtAll"), os::kErrorPathNotFound);
}

TEST(Folders, EnsureFolderRefusesAFileInTheWay) {
  ScratchFolder scratch;
  const std::string file = scratch.AddFile("file.txt", "x");
  EXPECT_EQ(EnsureFolder(file.c_str()), os::kErrorFileExists);
  EXPECT_EQ(CreateFolderTree(file.c_str()), os::kErrorFileExists);
  EXPECT_TRUE(FileExists(file));
  scratch.Add("x");
  const std::string nested = scratch.Add("x\\y");
  EXPECT_EQ(EnsureFolder(nested.c_str()), 0u);
  EXPECT_TRUE(FolderExists(nested));
}

TEST(Folders, OnlyEmptyFoldersAreRemoved) {
  ScratchFolder scratch;
  const std::string full = scratch.Add("full");
  ASSERT_EQ(EnsureFolder(full.c_str()), 0u);
  scratch.AddFile("full\\keep.txt", "keep");
  EXPECT_NE(RemoveFolderIfEmpty(full.c_str()), 0u);
  EXPECT_TRUE(FolderExists(full));

  const std::string empty = scratch.Add("empty");
  ASSERT_EQ(EnsureFolder(empty.c_str()), 0u);
  ASSERT_TRUE(os::SetFileAttributesA(empty.c_str(), os::kFileAttributeReadOnly));
  EXPECT_EQ(RemoveFolderIfEmpty(empty.c_str()), 0u);
  EXPECT_FALSE(FolderExists(empty));
  EXPECT_EQ(RemoveFolderIfEmpty(empty.c_str()), 0u);  // gone counts as done
}

TEST(Files, DeleteForceTakesReadOnlyFilesAndMissingOnes) {
  ScratchFolder scratch;
  const std::string file = scratch.AddFile("ro.txt", "x");
  ASSERT_TRUE(os::SetFileAttributesA(file.c_str(), os::kFileAttributeReadOnly));
  EXPECT_EQ(DeleteFileForce(file.c_str()), 0u);
  EXPECT_FALSE(FileExists(file));
  EXPECT_EQ(DeleteFileForce(file.c_str()), 0u);
  EXPECT_EQ(DeleteFileForce((scratch.path() + "\\no\\such\\file.txt").c_str()), 0u);
}

TEST(Files, DeleteForceReportsAFileInUse) {
  ScratchFolder scratch;
  const std::string file = scratch.AddFile("busy.txt", "x");
  const os::Handle busy = CreateFileForWrite(file.c_str());
  ASSERT_NE(busy, os::kInvalidHandle);
  EXPECT_EQ(DeleteFileForce(file.c_str()), os::kErrorSharingViolation);
  CloseFile(busy);
  EXPECT_TRUE(FileExists(file));
  EXPECT_EQ(DeleteFileForce(file.c_str()), 0u);
}

TEST(Files, CopyForceReplacesAReadOnlyTargetAndMakesItsFolder) {
  ScratchFolder scratch;
  const std::string source = scratch.AddFile("source.bin", "new contents");
  const std::string target = scratch.AddFile("target.bin", "old");
  ASSERT_TRUE(os::SetFileAttributesA(target.c_str(), os::kFileAttributeReadOnly));
  EXPECT_EQ(CopyFileForce(source.c_str(), target.c_str()), 0u);
  EXPECT_EQ(ReadFileText(target), "new contents");

  scratch.Add("made");
  const std::string elsewhere = scratch.Add("made\\copy.bin");
  EXPECT_EQ(CopyFileForce(source.c_str(), elsewhere.c_str()), 0u);
  EXPECT_EQ(ReadFileText(elsewhere), "new contents");
  EXPECT_EQ(CopyFileForce((scratch.path() + "\\missing").c_str(), elsewhere.c_str()), os::kErrorFileNotFound);
}

TEST(Files, PositionedInputAndOutput) {
  ScratchFolder scratch;
  const std::string file = scratch.Add("data.bin");
  const os::Handle out = CreateFileForWrite(file.c_str());
  ASSERT_NE(out, os::kInvalidHandle);
  EXPECT_EQ(WriteBytes(out, "0123456789", 10), 10u);
  CloseFile(out);

  const os::Handle in = OpenFileForRead(file.c_str());
  ASSERT_NE(in, os::kInvalidHandle);
  EXPECT_EQ(GetFileSize64(in), 10);
  char part[4] = {};
  EXPECT_EQ(ReadAt(in, 6, part, 4), 4u);
  EXPECT_EQ(std::string(part, 4), "6789");
  EXPECT_EQ(ReadAt(in, 8, part, 4), 2u);  // short at the end
  CloseFile(in);

  EXPECT_EQ(GetFileSize64(os::kInvalidHandle), -1);
  CloseFile(os::kInvalidHandle);
  EXPECT_EQ(OpenFileForRead((scratch.path() + "\\missing.bin").c_str()), os::kInvalidHandle);
}

TEST(Files, WholeFileReadGivesExactlyTheFile) {
  ScratchFolder scratch;
  const std::string file = scratch.AddFile("whole.bin", std::string("ab\0cd", 5));
  std::uint32_t size = 0;
  BlockPtr<std::uint8_t> bytes = ReadWholeFile(file.c_str(), size);
  ASSERT_TRUE(bytes);
  ASSERT_EQ(size, 5u);
  EXPECT_EQ(std::memcmp(bytes.get(), "ab\0cd", 5), 0);

  const std::string empty = scratch.AddFile("empty.bin", "");
  EXPECT_FALSE(ReadWholeFile(empty.c_str(), size));
  EXPECT_EQ(size, 0u);
  EXPECT_FALSE(ReadWholeFile((scratch.path() + "\\missing.bin").c_str(), size));
}
