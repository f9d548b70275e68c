// The numeric model: the x87 settings, the classification of faulting
// operations, the stores to Single and Double, the conversion to Long, the
// exact comparison and the parts of an Extended value.
//
// Every check here is an explicit test of a result that the unit has already
// rounded with its faults masked; nothing reads or clears the status word on
// the fault-free path.
#include <cstdint>
#include <cstring>

#include "numeric/numeric.h"

namespace {

// x87 control word: all six exceptions masked (bits 0-5), bit 6 reserved as
// set, precision control 11 = 64-bit significand (bits 8-9), rounding control
// 00 = to nearest, ties to even (bits 10-11).
constexpr std::uint16_t ControlWord = 0x037F;

// The Long range after rounding to nearest, ties to even: -2147483648.5 rounds
// to the even -2147483648 and stays inside, 2147483647.5 rounds to the even
// 2147483648 and falls outside.
constexpr std::int64_t LongLow = -2147483648LL;
constexpr std::int64_t LongHigh = 2147483647LL;

[[noreturn, gnu::cold]] void StoreFault(const void* where) { RaiseRunTimeError(OverflowError, where); }

// The nearest 64-bit integer by the current rounding (to nearest, ties to
// even).  FISTP gives the integer indefinite, INT64_MIN, for a NaN and for a
// magnitude of 2^63 or more, which the caller's Long range test rejects.
std::int64_t RoundToInt64(long double value) {
  std::int64_t result;
  asm("fistpll %0" : "=m"(result) : "t"(value) : "st");
  return result;
}

}  // namespace

void InitNumerics() {
  std::uint16_t word = ControlWord;
  asm volatile("fldcw %0" : : "m"(word));
}

namespace numeric_detail {

void ArithmeticFault(long double left, long double right, char operation, const void* where) {
  long double result = 0;
  switch (operation) {
    case '+': result = left + right; break;
    case '-': result = left - right; break;
    case '*': result = left * right; break;
    default: result = left / right; break;
  }
  // A finite nonzero dividend over a zero divisor is the one division by
  // zero; 0/0 gives a NaN and is an invalid operation like every other NaN.
  bool zeroDivide = operation == '/' && right == 0 && left != 0 && __builtin_isfinite(left);
  if (!__builtin_isnan(result) && zeroDivide) RaiseRunTimeError(DivisionByZero, where);
  RaiseRunTimeError(OverflowError, where);
}

}  // namespace numeric_detail

template <>
[[gnu::noinline]] Single StoreRounded<Single>(Extended value) {
  auto result = static_cast<Single>(value.Raw());
  if (!__builtin_isfinite(result)) [[unlikely]] {
    if (!__builtin_isinf(value.Raw())) StoreFault(__builtin_return_address(0));
  }
  return result;
}

template <>
[[gnu::noinline]] Double StoreRounded<Double>(Extended value) {
  auto result = static_cast<Double>(value.Raw());
  if (!__builtin_isfinite(result)) [[unlikely]] {
    if (!__builtin_isinf(value.Raw())) StoreFault(__builtin_return_address(0));
  }
  return result;
}

[[gnu::noinline]] Long RealToLong(Extended value) {
  std::int64_t rounded = RoundToInt64(value.Raw());
  // One unsigned compare covers both ends of the range.
  std::uint64_t offset = static_cast<std::uint64_t>(rounded) - static_cast<std::uint64_t>(LongLow);
  if (offset > static_cast<std::uint64_t>(LongHigh - LongLow)) [[unlikely]]
    StoreFault(__builtin_return_address(0));
  return static_cast<Long>(rounded);
}

Ordering CompareReal(Extended a, Extended b) {
  if (a.Raw() < b.Raw()) return Less;
  if (a.Raw() > b.Raw()) return Greater;
  return Equal;
}

ExtendedParts Decompose(Extended x) {
  // The 80-bit layout in memory: the 64-bit significand, then the sign bit
  // and the 15-bit biased exponent.
  long double raw = x.Raw();
  std::uint64_t significand = 0;
  std::uint16_t signAndExponent = 0;
  std::memcpy(&significand, &raw, sizeof significand);
  std::memcpy(&signAndExponent, reinterpret_cast<const unsigned char*>(&raw) + sizeof significand,
              sizeof signAndExponent);
  int biased = signAndExponent & 0x7FFF;
  // Zero and the subnormals share the exponent of the smallest normal, with
  // the integer bit clear.
  int exponent = (biased == 0 ? 1 : biased) - 16383;
  return {(signAndExponent & 0x8000) != 0, exponent, significand};
}
