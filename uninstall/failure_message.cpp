#include "uninstall/failure_message.h"

#include "common/texts/message_numbers.h"
#include "uninstall/setup_codes.h"

std::int32_t FailureMessageNumber(std::uint32_t result) {
  switch (result) {
    case kSetupCannotAct: return msg::uninstall::kInitFailed;
    case kSetupOutOfMemory: return msg::uninstall::kNoMemory;
    case kSetupCancelled: return msg::uninstall::kCancel;
    default: return 0;
  }
}
