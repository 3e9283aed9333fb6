#include "os/random.h"

#include "os/win32/bindings.h"

namespace os {
namespace {
constexpr DWORD kProvRsaFull = 1;
constexpr DWORD kCryptVerifyContext = 0xF0000000u;
}  // namespace

bool RandomBytes(void* out, std::size_t count) {
  if (count > 0xFFFFFFFFu) return false;
  const win32::BoundFunctions& f = win32::Bound();
  const auto length = static_cast<ULONG>(count);
  if (f.rtlGenRandom != nullptr && f.rtlGenRandom(out, length)) return true;
  if (f.cryptAcquireContextA == nullptr || f.cryptGenRandom == nullptr || f.cryptReleaseContext == nullptr)
    return false;
  ULONG_PTR provider = 0;
  // A verify context needs no key container, so it works for any user and never writes one.
  if (!f.cryptAcquireContextA(&provider, nullptr, nullptr, kProvRsaFull, kCryptVerifyContext)) return false;
  const BOOL filled = f.cryptGenRandom(provider, length, static_cast<BYTE*>(out));
  f.cryptReleaseContext(provider, 0);
  return filled != FALSE;
}
}  // namespace os
