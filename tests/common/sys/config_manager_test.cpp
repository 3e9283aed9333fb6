#include <gtest/gtest.h>

#include "common/system/config_manager.h"

TEST(ConfigManager, UnboundFunctionsAnswerMinusOne) {
  UnbindConfigManager();
  os::DevInst node = 0;
  EXPECT_EQ(CmGetChild(node, 1), os::kCrNotBound);
  EXPECT_EQ(CmFirstChild(1), kNoDevInst);
  EXPECT_FALSE(GetDeviceIdText(1));
  EXPECT_FALSE(EjectDevice(1, true));
}

TEST(ConfigManager, BindsOnceAndUnbinds) {
  ASSERT_TRUE(BindConfigManager());
  EXPECT_TRUE(BindConfigManager());  // already bound
  // While bound, calls reach the manager (whatever it answers).
  os::DevInst root = 0;
  EXPECT_NE(os::CM_Locate_DevNodeA(root, nullptr, 0), os::kCrNotBound);
  UnbindConfigManager();
  EXPECT_EQ(os::CM_Locate_DevNodeA(root, nullptr, 0), os::kCrNotBound);
}
