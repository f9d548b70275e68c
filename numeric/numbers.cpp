// The numeric model over the chosen unit: the classification of faulting
// operations, the fault of a store, and the conversion to Long (the stores
// themselves, the exact comparison and the parts of a value are inline in
// numeric.h).
//
// Every check here is an explicit test of a result that the unit has already
// rounded with its faults masked; nothing reads or clears a status on the
// fault-free path.
#include <cstdint>

#include "numeric/numeric.h"
#include "numeric/run_time_error.h"

using namespace numeric_detail;

// The model belongs to the namespace of the chosen unit.
inline namespace QUORB_EXTENDED_NAMESPACE {

namespace {

// The Long range after rounding to nearest, ties to even: -2147483648.5 rounds
// to the even -2147483648 and stays inside, 2147483647.5 rounds to the even
// 2147483648 and falls outside.
constexpr std::int64_t LongLow = -2147483648LL;
constexpr std::int64_t LongHigh = 2147483647LL;

bool IsZero(Representation x) { return PartsOf(x).Significand == 0; }

}  // namespace

void InitNumerics() { SetUpUnit(); }

namespace numeric_detail {

void StoreFault(const void* where) { RaiseRunTimeError(OverflowError, where); }

void ArithmeticFault(Extended left, Extended right, char operation, const void* where) {
  Representation a = Access::Of(left);
  Representation b = Access::Of(right);
  Representation result{};
  switch (operation) {
    case '+': result = Sum(a, b); break;
    case '-': result = Difference(a, b); break;
    case '*': result = Product(a, b); break;
    default: result = Quotient(a, b); break;
  }
  // A finite nonzero dividend over a zero divisor is the one division by
  // zero; 0/0 gives a NaN and is an invalid operation like every other NaN.
  bool zeroDivide = operation == '/' && IsZero(b) && !IsZero(a) && IsFinite(a);
  if (!IsNaN(result) && zeroDivide) RaiseRunTimeError(DivisionByZero, where);
  RaiseRunTimeError(OverflowError, where);
}

}  // namespace numeric_detail

[[gnu::noinline]] Long RealToLong(Extended value) {
  // The unit gives INT64_MIN for a NaN and for a magnitude of 2^63 or more,
  // which the range test rejects.
  std::int64_t rounded = RoundedToInt64(Access::Of(value));
  // One unsigned compare covers both ends of the range.
  std::uint64_t offset = static_cast<std::uint64_t>(rounded) - static_cast<std::uint64_t>(LongLow);
  if (offset > static_cast<std::uint64_t>(LongHigh - LongLow)) [[unlikely]]
    StoreFault(CallerAddress());
  return static_cast<Long>(rounded);
}

}  // namespace QUORB_EXTENDED_NAMESPACE
