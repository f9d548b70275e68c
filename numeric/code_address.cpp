// The start of the program's image as each kind of image names it, and the
// return point of the processors without a RIP-relative LEA.
#include "numeric/code_address.h"

#if defined(__ELF__)
// The first byte of the program's image.
extern "C" const char __executable_start;  // NOLINT(bugprone-reserved-identifier): the linker defines it
namespace {
std::uintptr_t ImageStart() { return reinterpret_cast<std::uintptr_t>(&__executable_start); }
}  // namespace
#elif defined(_WIN32)
// The image's DOS header, its first byte.
extern "C" const char __ImageBase;  // NOLINT(bugprone-reserved-identifier): the linker defines it
namespace {
std::uintptr_t ImageStart() { return reinterpret_cast<std::uintptr_t>(&__ImageBase); }
}  // namespace
#elif defined(__wasm__)
namespace {
// No code address is taken (code_address.h): every address is null.
std::uintptr_t ImageStart() { return 0; }
}  // namespace
#else
#error "The start of the program's image is not known for this kind of image (numeric/code_address.h)"
#endif

#if !defined(__wasm__) && !defined(__x86_64__)
const void* ReturnPoint() { return __builtin_return_address(0); }
#endif

std::uint32_t ImageOffsetOf(const void* codeAddress) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(codeAddress) - ImageStart());
}
