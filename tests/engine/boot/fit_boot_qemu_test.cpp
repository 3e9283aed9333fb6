// A boot track still boots after --fit has moved the partitions: the source's own boot
// code (the stand-in that reads its boot track) in sector 0, its first partition at the
// old LBA 63; the fitted clone's partition starts on 1 MiB and has grown, and in a PC
// emulator the first-boot loader restarts into the source's code, which reads the boot
// track it left behind.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/temp_dir.h"

#if defined(KV_CLONE_TOOL) && !defined(_WIN32)
namespace {

std::string Quote(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FitBootInEmulator, MovedLayoutStillBootsTheSourcesCode) {
  if (!kvtest::HaveTools({"qemu-system-i386", "nasm", "timeout", "sfdisk", "mkfs.fat", "fsck.fat"}))
    GTEST_SKIP() << "qemu-system-i386, nasm, timeout, sfdisk or mkfs.fat missing";
  kvtest::TempDir dir;
  const std::string script = Quote(kvtest::SourceDir() / "tests/fixtures/boot_loader_qemu.sh");
  ASSERT_EQ(kvtest::Run("bash " + script + " mbr " + Quote(dir / "real.bin")), 0);
  const std::string source = Quote(dir / "source.img"), clone = Quote(dir / "clone.img");
  // 16 MiB with a FAT16 partition at 63, the boot code and a boot-track text in sector 1.
  const std::string make =
      "cd " + Quote(dir.path()) + " && PATH=$PATH:/usr/sbin:/sbin && truncate -s 16M source.img && "
      "echo 'start=63, size=30000, type=6, bootable' | sfdisk -q source.img && "
      "truncate -s $((30000 * 512)) part.img && mkfs.fat -F 16 -h 63 part.img >/dev/null && "
      "dd if=part.img of=source.img bs=512 seek=63 conv=notrunc status=none && "
      "dd if=real.bin of=source.img bs=440 count=1 conv=notrunc status=none && "
      "printf 'boot track sector 1 arrived\\r\\n\\0' | dd of=source.img bs=512 seek=1 conv=notrunc status=none && "
      "truncate -s 48M clone.img";
  ASSERT_EQ(kvtest::Run(make), 0);
  const auto out = dir / "clone.out";
  ASSERT_EQ(kvtest::Run(Quote(KV_CLONE_TOOL) + " --yes --fit " + source + " " + clone + " >" + Quote(out) + " 2>&1"), 0)
      << ReadText(out);
  // Moved and grown: the partition now starts at 1 MiB and is about three times as long.
  const auto table = dir / "table.txt";
  ASSERT_EQ(kvtest::Run("PATH=$PATH:/usr/sbin:/sbin sfdisk -d " + clone + " | grep 'start=' >" + Quote(table)), 0);
  const std::string dump = ReadText(table);
  EXPECT_NE(dump.find("start=        2048"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("size=       30000"), std::string::npos) << dump;

  const auto log = dir / "serial.log";
  ASSERT_EQ(kvtest::Run("bash " + script + " boot " + clone + " " + Quote(log)), 0);
  const std::string serial = ReadText(log);
  EXPECT_NE(serial.find("boot track sector 1 arrived"), std::string::npos) << serial;
  EXPECT_NE(serial.find("real boot code runs"), std::string::npos) << serial;
  // The volume the code would go on to start is whole where the table now puts it.
  EXPECT_EQ(kvtest::Run("cd " + Quote(dir.path()) + " && PATH=$PATH:/usr/sbin:/sbin && "
                        "dd if=clone.img of=moved.img bs=512 skip=2048 count=$(sfdisk -d clone.img | "
                        "sed -n 's/.*size= *\\([0-9]*\\).*/\\1/p') status=none && fsck.fat -n moved.img >/dev/null"),
            0);
}

}  // namespace
#endif
