// The identifier kestovar-clone gives the destination, read back by sfdisk and sgdisk: a
// destination's own MBR signature or GPT disk GUID is kept, one without any gets a new
// one (never zero, never the source's), and --copy-disk-id gives it the source's. The
// planned layout names the identifier and where it comes from before anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "tests/support/partition_dump.h"
#include "tests/support/temp_dir.h"

namespace {

#ifdef KV_CLONE_TOOL
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

constexpr const char* kPath = "PATH=$PATH:/usr/sbin:/sbin ";

// A 16 MiB image with one partition and the given label-id; an empty id leaves the image
// blank.
void MakeImage(const std::string& path, const std::string& label, const std::string& id) {
  ASSERT_EQ(kvtest::Run("truncate -s 16M " + Quoted(path)), 0);
  if (id.empty()) return;
  // sfdisk starts a small GPT's usable range at 2048, which the cloner refuses; 34 is the
  // usual place.
  const std::string first = label == "gpt" ? "first-lba: 34\\n" : "";
  const std::string script = "label: " + label + "\\nlabel-id: " + id + "\\n" + first + "start=2048, size=8192\\n";
  ASSERT_EQ(kvtest::Run("printf '" + script + "' | " + kPath + "sfdisk -q " + Quoted(path) + " >/dev/null 2>&1"), 0)
      << path;
}

// The disk's identifier as sfdisk reads it, upper case without a 0x.
std::string DiskId(const std::string& path) {
  int status = -1;
  std::string out = kvtest::RunCapture(std::string(kPath) + "sfdisk --disk-id " + Quoted(path) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back()))) out.pop_back();
  out = Upper(out);
  return out.rfind("0X", 0) == 0 ? out.substr(2) : out;
}

std::string Clone(const std::string& source, const std::string& destination, bool copyId, int& status) {
  std::string out = kvtest::RunCapture(Quoted(KV_CLONE_TOOL) + " --yes " + (copyId ? "--copy-disk-id " : "") +
                                           Quoted(source) + " " + Quoted(destination) + " </dev/null 2>&1",
                                       &status);
  if (status > 0) status = (status >> 8) & 0xFF;
  return out;
}

enum class Expect { kNew, kOwn, kSource };

struct Case {
  const char* name;
  const char* label;
  const char* sourceId;
  const char* destinationId;  // empty: a blank destination
  bool copyId;
  Expect expect;
};

const Case kCases[] = {
    {"mbr blank", "dos", "0x1234abcd", "", false, Expect::kNew},
    {"mbr own", "dos", "0x1234abcd", "0x0badf00d", false, Expect::kOwn},
    {"mbr copied onto blank", "dos", "0x1234abcd", "", true, Expect::kSource},
    {"mbr copied over own", "dos", "0x1234abcd", "0x0badf00d", true, Expect::kSource},
    {"gpt blank", "gpt", "11223344-5566-4778-8899-AABBCCDDEEFF", "", false, Expect::kNew},
    {"gpt own", "gpt", "11223344-5566-4778-8899-AABBCCDDEEFF", "0FEDCBA9-8765-4321-8FED-CBA987654321", false,
     Expect::kOwn},
    {"gpt copied onto blank", "gpt", "11223344-5566-4778-8899-AABBCCDDEEFF", "", true, Expect::kSource},
    {"gpt copied over own", "gpt", "11223344-5566-4778-8899-AABBCCDDEEFF", "0FEDCBA9-8765-4321-8FED-CBA987654321",
     true, Expect::kSource},
};

TEST(ClonerDiskId, DestinationIdentifierIsItsOwnNewOrCopied) {
#ifdef _WIN32
  GTEST_SKIP() << "the disk tools run on Linux";
#endif
  if (!kvtest::HaveTools({"sfdisk", "truncate"})) GTEST_SKIP() << "sfdisk or truncate missing";
  const bool haveSgdisk = kvtest::HaveTools({"sgdisk"});
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    kvtest::TempDir dir;
    const std::string source = (dir / "source.img").string(), destination = (dir / "destination.img").string();
    MakeImage(source, c.label, c.sourceId);
    MakeImage(destination, c.label, c.destinationId);
    const std::string sourceId = DiskId(source);
    ASSERT_EQ(sourceId, Upper(c.sourceId).substr(c.label == std::string("dos") ? 2 : 0));

    int status = -1;
    const std::string out = Clone(source, destination, c.copyId, status);
    ASSERT_EQ(status, 0) << out;
    const std::string after = DiskId(destination);
    const bool gpt = c.label == std::string("gpt");
    switch (c.expect) {
      case Expect::kNew:
        EXPECT_NE(after, sourceId);
        EXPECT_NE(after, gpt ? "00000000-0000-0000-0000-000000000000" : "00000000");
        break;
      case Expect::kOwn:
        EXPECT_EQ(after, Upper(c.destinationId).substr(gpt ? 0 : 2));
        break;
      case Expect::kSource:
        EXPECT_EQ(after, sourceId);
        break;
    }
    static const char* const kOrigins[] = {"new", "the destination's own", "copied from the source"};
    const std::string shown = std::string("disk id: ") + (gpt ? "" : "0x") + after + " (" +
                              kOrigins[static_cast<int>(c.expect)] + ")";
    EXPECT_NE(out.find(shown), std::string::npos) << "wanted \"" << shown << "\" in\n" << out;
    if (gpt && haveSgdisk) {
      // sgdisk checks both headers and names the GUID they carry.
      const std::string printed =
          kvtest::RunCapture(std::string(kPath) + "sgdisk -p " + Quoted(destination) + " 2>&1", &status);
      EXPECT_NE(printed.find("Disk identifier (GUID): " + after), std::string::npos) << printed;
      EXPECT_EQ(kvtest::Run(std::string(kPath) + "sgdisk -v " + Quoted(destination) + " >/dev/null 2>&1"), 0);
    }
  }
}

// Two blank destinations of one source get different identifiers: each is drawn afresh.
TEST(ClonerDiskId, EachNewIdentifierIsDrawnAfresh) {
#ifdef _WIN32
  GTEST_SKIP() << "the disk tools run on Linux";
#endif
  if (!kvtest::HaveTools({"sfdisk", "truncate"})) GTEST_SKIP() << "sfdisk or truncate missing";
  for (const char* label : {"dos", "gpt"}) {
    SCOPED_TRACE(label);
    kvtest::TempDir dir;
    const std::string source = (dir / "source.img").string();
    MakeImage(source, label, label == std::string("dos") ? "0x1234abcd" : "11223344-5566-4778-8899-AABBCCDDEEFF");
    std::string ids[2];
    for (int i = 0; i < 2; ++i) {
      const std::string destination = (dir / ("destination" + std::to_string(i) + ".img")).string();
      MakeImage(destination, label, "");
      int status = -1;
      const std::string out = Clone(source, destination, false, status);
      ASSERT_EQ(status, 0) << out;
      ids[i] = DiskId(destination);
    }
    EXPECT_NE(ids[0], ids[1]);
  }
}
#endif

}  // namespace
