#include <gtest/gtest.h>

#include <vector>

#include "common/system/acl_grant.h"
#include "common/system/acl_layout.h"
#include "base/byte_order.h"
#include "common/system/os_version.h"
#include "common/files/settings.h"
#include "common/system/users_access.h"
#include "os/security.h"
#include "sys_scratch.h"

namespace {
const std::vector<std::uint8_t> kSystemSid = {1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0};
const std::vector<std::uint8_t> kAdminsSid = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 0x02, 0, 0};
const std::vector<std::uint8_t> kUsers(std::begin(kUsersSid), std::end(kUsersSid));

struct Entry {
  std::uint8_t type, flags;
  std::uint32_t mask;
  std::vector<std::uint8_t> sid;
  bool operator==(const Entry&) const = default;
};

std::vector<std::uint8_t> MakeAcl(const std::vector<Entry>& entries) {
  std::vector<std::uint8_t> acl(acl::kHeaderSize, 0);
  for (const Entry& e : entries) {
    const std::size_t at = acl.size();
    acl.resize(at + ace::kSid + e.sid.size());
    acl[at + ace::kType] = e.type;
    acl[at + ace::kFlags] = e.flags;
    put16(acl, at + ace::kSize, static_cast<std::uint16_t>(ace::kSid + e.sid.size()));
    put32(acl, at + ace::kMask, e.mask);
    std::copy(e.sid.begin(), e.sid.end(), acl.begin() + at + ace::kSid);
  }
  acl[acl::kRevision] = 2;
  put16(acl, acl::kAclSize, static_cast<std::uint16_t>(acl.size()));
  put16(acl, acl::kAceCount, static_cast<std::uint16_t>(entries.size()));
  return acl;
}

std::vector<Entry> Entries(const std::vector<std::uint8_t>& acl) {
  std::vector<Entry> entries;
  if (acl.size() < acl::kHeaderSize) return entries;
  std::size_t at = acl::kHeaderSize;
  for (std::size_t i = 0; i < le16(acl, acl::kAceCount); ++i) {
    const std::size_t size = le16(acl, at + ace::kSize);
    entries.push_back({acl[at + ace::kType], acl[at + ace::kFlags], le32(acl, at + ace::kMask),
                       std::vector<std::uint8_t>(acl.begin() + at + ace::kSid, acl.begin() + at + size)});
    at += size;
  }
  return entries;
}

constexpr std::uint8_t kInherited = ace::kInheritedFlag | 0x03;

// Whether a list written to a file comes back (Wine's files, for one, keep none).
bool KeepsAccessLists(systest::ScratchFolder& scratch) {
  const std::string probe = scratch.AddFile("probe.bin", "");
  const std::vector<std::uint8_t> mark = MakeAcl({{0, 0, 0x00120089, kAdminsSid}, {0, 0, 0x001F01FF, kSystemSid}});
  os::FileDacl read;
  return os::SetFileDacl(probe.c_str(), mark, 0, 0) && os::GetFileDacl(probe.c_str(), read) && read.acl == mark;
}
constexpr std::uint32_t kFull = 0x001F01FF;
constexpr std::uint32_t kReadRun = 0x001200A9;
const Entry kGrant{ace::kAccessAllowedType, 0, kModifyAccess, kUsers};
}  // namespace

TEST(UsersAccess, GrantGoesBeforeTheInheritedEntriesAndReplacesOurOwn) {
  struct Case {
    const char* what;
    std::vector<Entry> before, after;
  };
  const Entry admins{0, 0, kFull, kAdminsSid};
  const Entry usersRead{0, 0, kReadRun, kUsers};
  const Entry usersDenied{ace::kAccessDeniedType, 0, 0x2, kUsers};
  const Entry inheritedSystem{0, kInherited, kFull, kSystemSid};
  const Entry inheritedUsers{0, kInherited, kReadRun, kUsers};
  const Case cases[] = {
      {"empty list", {}, {kGrant}},
      {"inherited only", {inheritedSystem, inheritedUsers}, {kGrant, inheritedSystem, inheritedUsers}},
      {"users already read", {admins, usersRead, inheritedSystem}, {admins, kGrant, inheritedSystem}},
      {"explicit entries only", {usersDenied, admins}, {admins, kGrant}},
      {"granted before", {kGrant, inheritedUsers}, {kGrant, inheritedUsers}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> granted;
    ASSERT_TRUE(BuildGrantedAcl(MakeAcl(c.before), kUsers, kModifyAccess, granted));
    EXPECT_EQ(le16(granted, acl::kAclSize), granted.size());
    EXPECT_EQ(Entries(granted), c.after);
  }
  std::vector<std::uint8_t> fromNothing;
  ASSERT_TRUE(BuildGrantedAcl({}, kUsers, kModifyAccess, fromNothing));
  EXPECT_EQ(Entries(fromNothing), std::vector<Entry>{kGrant});
}

TEST(UsersAccess, MalformedListsAreRefused) {
  std::vector<std::uint8_t> good = MakeAcl({{0, 0, kFull, kAdminsSid}});
  std::vector<std::vector<std::uint8_t>> bad;
  bad.push_back({2, 0, 8});                         // shorter than a header
  auto sizeTooLarge = good;
  put16(sizeTooLarge, acl::kAclSize, static_cast<std::uint16_t>(good.size() + 4));
  bad.push_back(sizeTooLarge);
  auto countTooLarge = good;
  put16(countTooLarge, acl::kAceCount, 2);
  bad.push_back(countTooLarge);
  auto entryOfSizeZero = good;
  put16(entryOfSizeZero, acl::kHeaderSize + ace::kSize, 0);
  bad.push_back(entryOfSizeZero);
  auto badRevision = good;
  badRevision[acl::kRevision] = 9;
  bad.push_back(badRevision);
  for (const auto& list : bad) {
    std::vector<std::uint8_t> granted;
    EXPECT_FALSE(BuildGrantedAcl(list, kUsers, kModifyAccess, granted));
  }
}

TEST(UsersAccess, FileGetsOneExplicitEntryForTheUsers) {
  if (!IsNtFamily()) GTEST_SKIP() << "the 9x family has no access lists";
  systest::ScratchFolder scratch;
  const std::string file = scratch.AddFile("shared.ini", "[Display]\r\n");
  if (!KeepsAccessLists(scratch)) GTEST_SKIP() << "this file system keeps no access lists";
  ASSERT_EQ(GrantUsersAccess(file.c_str()), 0);
  ASSERT_EQ(GrantUsersAccess(file.c_str()), 0);  // twice still gives one entry
  os::FileDacl after;
  ASSERT_TRUE(os::GetFileDacl(file.c_str(), after));
  ASSERT_TRUE(after.present);
  const std::vector<Entry> entries = Entries(after.acl);
  int explicitUsers = 0;
  bool inheritedSeen = false;
  for (const Entry& e : entries) {
    if (e.flags & ace::kInheritedFlag) inheritedSeen = true;
    if (!(e.flags & ace::kInheritedFlag) && e.sid == kUsers) {
      ++explicitUsers;
      EXPECT_EQ(e, kGrant);
      EXPECT_FALSE(inheritedSeen) << "the grant must come before inherited entries";
    }
  }
  EXPECT_EQ(explicitUsers, 1);
}

TEST(UsersAccess, SettingsFoldersKeepWhatTheyInherit) {
  if (!IsNtFamily()) GTEST_SKIP() << "the 9x family has no access lists";
  // Folders of an earlier installation are not ours to judge.
  if (systest::FolderExists(MakerFolder())) GTEST_SKIP() << "the maker folder exists already";
  ASSERT_TRUE(PrepareSettingsFolder());
  for (const std::string& folder : {MakerFolder(), SettingsFolder()}) {
    os::FileDacl dacl;
    ASSERT_TRUE(os::GetFileDacl(folder.c_str(), dacl));
    for (const Entry& e : Entries(dacl.acl))
      EXPECT_FALSE(!(e.flags & ace::kInheritedFlag) && e.sid == kUsers) << folder;
  }
  os::RemoveDirectoryA(SettingsFolder().c_str());
  os::RemoveDirectoryA(MakerFolder().c_str());
}
