// Where the program's code was entered from, and how far that place lies
// from the start of the program's image: what the fault location of the
// one-line report is made of.  The one place that asks the toolchain for a
// code address or for the start of the image, with one branch per kind of
// image:
//
//   ELF (Linux): the return address or the address of the instruction, and
//     the image's start from the linker's __executable_start.  The offset is
//     the address that `addr2line -e quorbinette` takes.
//   PE (Windows, MinGW-w64): the same addresses, and the image's start from
//     the linker's __ImageBase, so the offset is a relative virtual address
//     (`addr2line` takes the image base plus it).
//   WebAssembly: the code lies outside the memory that the program
//     addresses, and a return address needs the engine's stack walk, which
//     only an emulation of every call provides.  No code address is asked
//     for there: every location is 0 (shown 0000:0000), which costs nothing.
//
// Each costs one instruction at most where the address is taken.
#pragma once

#include <cstdint>

#if defined(__wasm__)

[[gnu::always_inline]] inline const void* CallerAddress() { return nullptr; }
[[gnu::always_inline]] inline const void* CodeAddressHere() { return nullptr; }

#else

// In a function that is never inlined ([[gnu::noinline]]), the address just
// after the call that entered it, in the caller's own code.  Inlined into
// that function, so the return address is that function's.
[[gnu::always_inline]] inline const void* CallerAddress() { return __builtin_return_address(0); }

#if defined(__x86_64__)
// The address of this point of the caller's code: a RIP-relative LEA of its
// own address, which the debug information places where the check that
// takes it is inlined.  A fault of an inlined operator reports it: the
// return address of the function that the operator is inlined into would
// name that function's caller instead.
[[gnu::always_inline]] inline const void* CodeAddressHere() {
  const void* here;
  asm volatile("1: lea 1b(%%rip), %0" : "=r"(here));
  return here;
}
#else
// The return address of a call that is never inlined: the point just after
// the call in the caller's own code.
[[gnu::noinline]] const void* ReturnPoint();
[[gnu::always_inline]] inline const void* CodeAddressHere() { return ReturnPoint(); }
#endif

#endif

// The offset of a code address from the start of the program's image, cut
// to 32 bits.
std::uint32_t ImageOffsetOf(const void* codeAddress);
