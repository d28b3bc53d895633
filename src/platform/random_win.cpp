#include <windows.h>
// windows.h first: bcrypt.h relies on its types.
#include <bcrypt.h>

#include <algorithm>
#include <string>

#include "platform/os_error.h"
#include "platform/random.h"
#include "platform/text.h"

namespace quillora::platform {
namespace {

// Both system calls take a 32-bit length.
constexpr std::size_t kMaxChunk = 0x10000000;

bool fill_from_bcrypt(std::span<std::uint8_t> out) {
  for (std::size_t at = 0; at < out.size(); at += kMaxChunk) {
    const auto chunk = static_cast<ULONG>(std::min(kMaxChunk, out.size() - at));
    if (!BCRYPT_SUCCESS(
            BCryptGenRandom(nullptr, out.data() + at, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
      return false;
    }
  }
  return true;
}

// RtlGenRandom, exported by advapi32 under the name SystemFunction036 and never declared in a
// header that may be linked against; looked up once.
using RtlGenRandomFn = BOOLEAN(WINAPI*)(PVOID, ULONG);

RtlGenRandomFn rtl_gen_random() {
  static const RtlGenRandomFn function = [] {
    HMODULE advapi = LoadLibraryW(L"advapi32.dll");
    if (advapi == nullptr) return RtlGenRandomFn{};
    return reinterpret_cast<RtlGenRandomFn>(
        reinterpret_cast<void*>(GetProcAddress(advapi, "SystemFunction036")));
  }();
  return function;
}

bool fill_from_rtl(std::span<std::uint8_t> out) {
  RtlGenRandomFn generate = rtl_gen_random();
  if (generate == nullptr) return false;
  for (std::size_t at = 0; at < out.size(); at += kMaxChunk) {
    const auto chunk = static_cast<ULONG>(std::min(kMaxChunk, out.size() - at));
    if (!generate(out.data() + at, chunk)) return false;
  }
  return true;
}

}  // namespace

Result<void> fill_random(std::span<std::uint8_t> out) {
  if (fill_from_bcrypt(out) || fill_from_rtl(out)) return {};
  DWORD code = GetLastError();
  return make_error(
      with_os_error("no random bytes from the system: " + system_error_text(code), code));
}

}  // namespace quillora::platform
