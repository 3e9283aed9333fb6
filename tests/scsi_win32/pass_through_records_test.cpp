// The records the device layer builds, read back through the system's own structures:
// what a driver of this Windows would find in each field.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <windows.h>
#include <winioctl.h>
#include <ntddscsi.h>

#include "devices/nt/nt_ata.h"
#include "devices/scsi/pass_through.h"

namespace {
TEST(PassThroughRecord, TheSystemsStructureReadsWhatWasBuilt) {
  // A READ(10) for 4 blocks at LBA 0x010203. With 2048-byte blocks that is the 8192 bytes passed
  // below.
  const std::vector<std::uint8_t> cdb = {0x28, 0x20, 0x00, 0x01, 0x02, 0x03, 0x00, 0x00, 0x04, 0x00};
  // The filler makes a field the builder forgot show up as 0xCC, which matters most for those
  // expected to be zero.
  std::vector<std::uint8_t> area(PassThroughHeaderArea(false), 0xCC);
  ASSERT_TRUE(BuildPassThroughHeader(area, false, clScsiTarget{1, 2, 3}, cdb, true, 8192));
  SCSI_PASS_THROUGH record;
  ASSERT_GE(area.size(), sizeof record);
  // Copied rather than cast, since a byte vector is not an object of this type. The size check
  // before it keeps the copy inside the area.
  std::memcpy(&record, area.data(), sizeof record);
  EXPECT_EQ(record.Length, sizeof(SCSI_PASS_THROUGH));
  EXPECT_EQ(record.ScsiStatus, 0);
  EXPECT_EQ(record.PathId, 1);
  EXPECT_EQ(record.TargetId, 2);
  EXPECT_EQ(record.Lun, 3);
  EXPECT_EQ(record.CdbLength, cdb.size());
  EXPECT_EQ(record.SenseInfoLength, 24);
  EXPECT_EQ(record.DataIn, SCSI_IOCTL_DATA_IN);
  EXPECT_EQ(record.DataTransferLength, 8192u);
  EXPECT_EQ(record.TimeOutValue, 10u);
  // The data starts right where the header area ends, so one buffer can carry both.
  EXPECT_EQ(record.DataBufferOffset, PassThroughHeaderArea(false));
  // The sense bytes lie between the record and the data, inside the header area.
  EXPECT_GE(record.SenseInfoOffset, sizeof(SCSI_PASS_THROUGH));
  EXPECT_LE(record.SenseInfoOffset + record.SenseInfoLength, record.DataBufferOffset);
  EXPECT_EQ(std::vector<std::uint8_t>(record.Cdb, record.Cdb + cdb.size()), cdb);
  // The command fills 10 of the 16 bytes; the other six must be cleared, not left as filler.
  for (std::size_t i = cdb.size(); i < sizeof record.Cdb; ++i) EXPECT_EQ(record.Cdb[i], 0) << i;
}

TEST(IdentifyRecords, SmartAsTheSystemsSendCmdInParams) {
  const std::vector<std::uint8_t> request = BuildSmartIdentifyRequest(2);
  // The structure ends in a one-byte placeholder buffer, which the request leaves out.
  ASSERT_EQ(request.size(), sizeof(SENDCMDINPARAMS) - 1);
  SENDCMDINPARAMS in;
  // The copy is one byte shorter than the structure, so this marker survives in bBuffer and is
  // checked at the end.
  std::memset(&in, 0xEE, sizeof in);
  std::memcpy(&in, request.data(), request.size());
  EXPECT_EQ(in.cBufferSize, static_cast<DWORD>(IDENTIFY_BUFFER_SIZE));
  EXPECT_EQ(in.irDriveRegs.bFeaturesReg, 0);
  EXPECT_EQ(in.irDriveRegs.bSectorCountReg, 0);
  EXPECT_EQ(in.irDriveRegs.bSectorNumberReg, 0);
  EXPECT_EQ(in.irDriveRegs.bCylLowReg, 0);
  EXPECT_EQ(in.irDriveRegs.bCylHighReg, 0);
  // The register is 0xA0 for drive 2 here and for drive 1 in the miniport request: the drive
  // number travels in bDriveNumber alone.
  EXPECT_EQ(in.irDriveRegs.bDriveHeadReg, 0xA0);
  EXPECT_EQ(in.irDriveRegs.bCommandReg, ID_CMD);
  EXPECT_EQ(in.bDriveNumber, 2);
  EXPECT_EQ(in.bBuffer[0], 0xEE);  // never sent
}

TEST(IdentifyRecords, MiniportAsTheSystemsSrbIoControl) {
  const std::vector<std::uint8_t> request = BuildMiniportIdentifyRequest(1);
  // Two records back to back, the second again without its placeholder byte.
  ASSERT_EQ(request.size(), sizeof(SRB_IO_CONTROL) + sizeof(SENDCMDINPARAMS) - 1);
  SRB_IO_CONTROL srb;
  std::memcpy(&srb, request.data(), sizeof srb);
  EXPECT_EQ(srb.HeaderLength, sizeof(SRB_IO_CONTROL));
  EXPECT_EQ(std::memcmp(srb.Signature, "SCSIDISK", 8), 0);
  EXPECT_EQ(srb.Timeout, 1000u);
  EXPECT_EQ(srb.ControlCode, 0x1B0501u);
  EXPECT_EQ(srb.ReturnCode, 0u);
  // The miniport answers a SENDCMDOUTPARAMS with the block into Length bytes.
  EXPECT_EQ(srb.Length, sizeof(SENDCMDOUTPARAMS) - 1 + IDENTIFY_BUFFER_SIZE);
  SENDCMDINPARAMS in;
  std::memset(&in, 0, sizeof in);
  // The length is what remains after the first record. Copying a full SENDCMDINPARAMS would read
  // one byte past the request.
  std::memcpy(&in, request.data() + sizeof srb, request.size() - sizeof srb);
  EXPECT_EQ(in.cBufferSize, static_cast<DWORD>(IDENTIFY_BUFFER_SIZE));
  EXPECT_EQ(in.irDriveRegs.bCommandReg, ID_CMD);
  EXPECT_EQ(in.irDriveRegs.bDriveHeadReg, 0xA0);
  EXPECT_EQ(in.bDriveNumber, 1);
}
}  // namespace
