// kestovar-clone on source NTFS volumes whose Windows is hibernated, used Fast Startup or
// was not shut down cleanly (make_hibernated_ntfs.sh, judged by ntfsinfo and ntfscat):
// the warning names the partition before the confirmation, the clone goes on as always,
// and the source is not changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/partition_dump.h"
#include "tests/support/temp_dir.h"

#if defined(KV_CLONE_TOOL) && !defined(_WIN32)
namespace {

// A positive wait status holds the exit code in its second byte, so 1280 (5 << 8) comes out as 5;
// zero and negative values pass through as they are.
std::string Shell(const std::string& command, int* status = nullptr) {
  int wait = -1;
  std::string out = kvtest::RunCapture("PATH=$PATH:/usr/sbin:/sbin " + command, &wait);
  if (status != nullptr) *status = wait > 0 ? (wait >> 8) & 0xFF : wait;
  return out;
}

// Keeps spaces and $ literal for the shell; the text itself must hold no single quote.
std::string Quote(const std::string& text) { return "'" + text + "'"; }

// Ends right at the opening quote, so the test can compare the signature that the tool prints
// next.
constexpr const char* kHibernated = "warning: partition 1 (NTFS): Windows on it is hibernated or was shut down with "
                                    "Fast Startup (hiberfil.sys begins \"";
constexpr const char* kDirty = "warning: partition 1 (NTFS): the volume is marked dirty";

class ClonerShutdown : public ::testing::Test {
protected:
  // Runs once for the suite. Missing tools leave disks_ null, which SetUp turns into a skip, while
  // a failing script leaves made_ false, which fails each test.
  static void SetUpTestSuite() {
    if (!kvtest::HaveTools({"mkntfs", "ntfscp", "ntfsinfo", "ntfscat", "sfdisk", "python3", "truncate"})) return;
    disks_ = new kvtest::TempDir;
    const std::string script = (kvtest::SourceDir() / "tests/fixtures/make_hibernated_ntfs.sh").string();
    made_ = kvtest::Run("bash " + Quote(script) + " " + Quote(disks_->path().string())) == 0;
  }
  static void TearDownTestSuite() {
    delete disks_;
    disks_ = nullptr;
  }
  void SetUp() override {
    if (disks_ == nullptr) GTEST_SKIP() << "mkntfs, ntfscp, ntfsinfo, ntfscat, sfdisk or python3 missing";
    ASSERT_TRUE(made_) << "make_hibernated_ntfs.sh failed";
  }
  // Needs disks_ set, which SetUp has checked before a test body runs.
  static std::string Disk(const std::string& name) { return (disks_->path() / (name + ".img")).string(); }

  static inline kvtest::TempDir* disks_ = nullptr;
  static inline bool made_ = false;
  kvtest::TempDir dir_;
};

TEST_F(ClonerShutdown, WarnsBeforeTheConfirmationAndClonesAsAlways) {
  struct Case {
    const char* disk;
    const char* signature;  // the hibernation file's header; "" without a saved state
    bool dirty;
  };
  // The two expectations are independent: "zeroed" must stay as quiet as "clean", and "dirty-hibr"
  // must give both warnings.
  const Case cases[] = {
      {"clean", "", false}, {"zeroed", "", false}, {"hibr", "hibr", false}, {"HIBR", "HIBR", false},
      {"wake", "wake", false}, {"dirty", "", true}, {"dirty-hibr", "hibr", true},
  };
  for (const Case& c : cases) {
    const std::string source = Disk(c.disk);
    // The fixture as the system's tools read it.
    const std::string volume = (dir_.path() / "volume.img").string();
    // The partition starts 1 MiB into the disk and 16 MiB are taken, since the ntfs tools are
    // given a bare volume here, not a partitioned disk.
    ASSERT_EQ(kvtest::Run("dd if=" + Quote(source) + " of=" + Quote(volume) + " bs=1M skip=1 count=16 status=none"), 0);
    const std::string info = Shell("ntfsinfo -f -m " + Quote(volume) + " 2>/dev/null");
    EXPECT_NE(info.find(c.dirty ? "Volume Flags: 0x0001 DIRTY" : "Volume Flags: 0x0000"), std::string::npos)
        << c.disk << "\n" << info;
    if (*c.signature != '\0')
      EXPECT_EQ(Shell("ntfscat -f " + Quote(volume) + " /hiberfil.sys 2>/dev/null | head -c 4"), c.signature) << c.disk;

    // Hashed from stdin, so the output carries no file name and compares directly with the hash
    // taken after the clone.
    const std::string before = Shell("sha256sum < " + Quote(source));
    const std::string destination = (dir_.path() / "destination.img").string();
    // truncate would keep the bytes of an existing file, and the previous case's clone could then
    // pass for this one's.
    std::filesystem::remove(destination);
    ASSERT_EQ(kvtest::Run("truncate -s 24M " + Quote(destination)), 0);
    int status = -1;
    // Both streams go into one string, so offsets in it show whether a warning came before the
    // prompt. The timeout turns a hang into a nonzero status.
    const std::string out = Shell("echo y | timeout 60 " + Quote(KV_CLONE_TOOL) + " " + Quote(source) + " " +
                                      Quote(destination) + " 2>&1",
                                  &status);
    EXPECT_EQ(status, 0) << c.disk << "\n" << out;
    const std::size_t prompt = out.find("Continue? [y/N]");
    // Fatal, because with prompt at npos the order checks below would accept a warning anywhere.
    ASSERT_NE(prompt, std::string::npos) << c.disk << "\n" << out;
    const std::size_t hibernated = out.find(kHibernated);
    if (*c.signature != '\0') {
      // A missing warning gives npos, the largest value, so this one comparison checks both
      // presence and order.
      EXPECT_LT(hibernated, prompt) << c.disk << "\n" << out;
      // Six characters are the four of the signature plus the closing quote and parenthesis, as in
      // hibr").
      EXPECT_EQ(out.compare(hibernated + std::string(kHibernated).size(), 6, std::string(c.signature) + "\")"), 0)
          << c.disk << "\n" << out;
    } else {
      EXPECT_EQ(hibernated, std::string::npos) << c.disk << "\n" << out;
    }
    const std::size_t dirty = out.find(kDirty);
    if (c.dirty) {
      EXPECT_LT(dirty, prompt) << c.disk << "\n" << out;
    } else {
      EXPECT_EQ(dirty, std::string::npos) << c.disk << "\n" << out;
    }
    EXPECT_EQ(Shell("sha256sum < " + Quote(source)), before) << c.disk << ": the source changed";
    // Cloned as always: the copy is a sound volume, its flag as the source's.
    const std::string copy = (dir_.path() / "copy.img").string();
    // The same 1 MiB offset and 16 MiB length as for the source, so the clone must have kept the
    // partition's place.
    ASSERT_EQ(kvtest::Run("dd if=" + Quote(destination) + " of=" + Quote(copy) + " bs=1M skip=1 count=16 status=none"),
              0);
    const std::string copied = Shell("ntfsinfo -f -m " + Quote(copy) + " 2>/dev/null");
    EXPECT_NE(copied.find(c.dirty ? "Volume Flags: 0x0001 DIRTY" : "Volume Flags: 0x0000"), std::string::npos)
        << c.disk << "\n" << copied;
  }
}

}  // namespace
#endif
