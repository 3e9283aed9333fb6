#include "os/win32/guarded_call.h"

#include <windows.h>
#include <setjmp.h>

namespace os::win32 {
#if defined(__i386__)
namespace {
// An exception registration record of the thread's chain (fs:[0]) with what the handler
// needs to resume the guarded call's caller. GCC has no __try on 32-bit x86, so the
// record is linked by hand; it lives on the stack, as the system requires.
struct GuardFrame {
  GuardFrame* next;
  void* handler;
  jmp_buf resume;
  DWORD code;
};

GuardFrame* ChainHead() {
  GuardFrame* head;
  __asm__ volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}

void SetChainHead(GuardFrame* head) { __asm__ volatile("movl %0, %%fs:0" : : "r"(head) : "memory"); }

EXCEPTION_DISPOSITION __cdecl GuardHandler(EXCEPTION_RECORD* record, void* establisher, CONTEXT*, void*) {
  // Unwinding passes through here on the way out: nothing to do then.
  if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
  auto* frame = static_cast<GuardFrame*>(establisher);
  frame->code = record->ExceptionCode;
  // The runtime's longjmp unwinds the frames the system pushed above this one.
  longjmp(frame->resume, 1);
}
}  // namespace

bool GuardedCall(void (*fn)(void*), void* context, std::uint32_t& exceptionCode) {
  GuardFrame frame;
  frame.code = 0;
  GuardFrame* volatile previous = ChainHead();
  if (setjmp(frame.resume) == 0) {
    frame.next = previous;
    frame.handler = reinterpret_cast<void*>(&GuardHandler);
    SetChainHead(&frame);
    fn(context);
    SetChainHead(previous);
    return true;
  }
  SetChainHead(previous);
  exceptionCode = static_cast<volatile GuardFrame&>(frame).code;
  return false;
}
#else
bool GuardedCall(void (*fn)(void*), void* context, std::uint32_t& exceptionCode) {
  fn(context);
  return true;
}
#endif
}  // namespace os::win32
