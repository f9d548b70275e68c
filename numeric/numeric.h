// The numeric model and the power and long-integer operations.
//
// Every expression of the program is evaluated in Extended: each operand
// enters with exactly its stored value, each operation rounds its exact result
// to a 64-bit significand (to nearest, ties to even), and a result becomes a
// Single or a Double only through StoreRounded.  The arithmetic is done by the
// x87 unit on x86-64 and by a software unit elsewhere, with the same bits
// (numeric/extended_unit.h chooses).  Faults are found by explicit
// checks on the results, never by traps or by reading the floating-point
// environment, so a fault-free operation costs one compare.
//
//   invalid operation (0/0, a NaN result)          -> error 6  "Overflow"
//   finite nonzero value divided by zero           -> error 11 "Division by zero"
//   a rounded result beyond its format's range     -> error 6  "Overflow"
//   underflow, inexact                             -> no fault
//
// A fault is reported through RaiseRunTimeError (numeric/run_time_error.h),
// which the program's runtime defines.
#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

#include "numeric/code_address.h"
#include "numeric/nearest_double.h"

using Single = float;
using Double = double;
using Long = std::int32_t;

static_assert(std::numeric_limits<Single>::is_iec559 && sizeof(Single) == 4);
static_assert(std::numeric_limits<Double>::is_iec559 && sizeof(Double) == 8);

enum Ordering { Less, Equal, Greater };

// ---------------------------------------------------------------------------
// Extended: the one type of all arithmetic.

// The parts of an Extended value: x = (-1)^Negative * Significand * 2^(Exponent - 63),
// with the integer bit the top bit of Significand for a normal value.  Zero
// and the subnormals have the Exponent of the smallest normal, -16382, and
// the integer bit clear; the infinities and NaNs have the Exponent 16384.
struct ExtendedParts {
  bool Negative;
  int Exponent;               // unbiased; the exponent of the integer bit
  std::uint64_t Significand;  // explicit integer bit in bit 63
  friend bool operator==(const ExtendedParts&, const ExtendedParts&) = default;
};

#include "numeric/extended_unit.h"

inline namespace QUORB_EXTENDED_NAMESPACE {

// Establishes the numeric settings (for the x87 unit its precision and
// rounding; faults stay masked because they are found by explicit checks).
void InitNumerics();

class Extended;
namespace numeric_detail {
struct Access;
[[noreturn, gnu::noinline, gnu::cold]] void ArithmeticFault(Extended left, Extended right, char operation,
                                                            const void* where);
}  // namespace numeric_detail

class Extended {
 public:
  constexpr Extended() = default;
  constexpr Extended(Single value) : Value(numeric_detail::FromSingle(value)) {}
  constexpr Extended(Double value) : Value(numeric_detail::FromDouble(value)) {}
  constexpr Extended(Long value) : Value(numeric_detail::FromLong(value)) {}  // LongToReal: exact

 private:
  friend struct numeric_detail::Access;
  numeric_detail::Representation Value{};
};

// whole * 2^power, rounded once (exact unless it falls among the subnormals;
// beyond the range, an infinity).
constexpr Extended MakeExtended(std::uint64_t whole, int power);

namespace numeric_detail {
// The representation, for the numeric model's own code.
struct Access {
  static constexpr Representation Of(Extended x) { return x.Value; }
  static constexpr Extended Make(Representation value) {
    Extended x;
    x.Value = value;
    return x;
  }
};
}  // namespace numeric_detail

constexpr Extended MakeExtended(std::uint64_t whole, int power) {
  return numeric_detail::Access::Make(numeric_detail::MakeValue(whole, power));
}

// The parts of x, as its representation holds them.
inline ExtendedParts Decompose(Extended x) { return numeric_detail::PartsOf(numeric_detail::Access::Of(x)); }

// The four operations.  A result that is not finite although both operands
// are is a fault; so is a NaN result.  The checks are inlined into the caller
// so that a fault's location is the caller's own code (CodeAddressHere).
namespace numeric_detail {
[[gnu::always_inline]] inline Extended Checked(Representation left, Representation right, Representation result,
                                               char operation) {
  if (IsFinite(result)) [[likely]]
    return Access::Make(result);
  if (IsNaN(result) || (IsFinite(left) && IsFinite(right)))
    ArithmeticFault(Access::Make(left), Access::Make(right), operation, CodeAddressHere());
  return Access::Make(result);  // an infinity operand passes through
}
}  // namespace numeric_detail

[[gnu::always_inline]] inline Extended operator+(Extended a, Extended b) {
  using namespace numeric_detail;
  return Checked(Access::Of(a), Access::Of(b), Sum(Access::Of(a), Access::Of(b)), '+');
}
[[gnu::always_inline]] inline Extended operator-(Extended a, Extended b) {
  using namespace numeric_detail;
  return Checked(Access::Of(a), Access::Of(b), Difference(Access::Of(a), Access::Of(b)), '-');
}
[[gnu::always_inline]] inline Extended operator*(Extended a, Extended b) {
  using namespace numeric_detail;
  return Checked(Access::Of(a), Access::Of(b), Product(Access::Of(a), Access::Of(b)), '*');
}
[[gnu::always_inline]] inline Extended operator/(Extended a, Extended b) {
  using namespace numeric_detail;
  return Checked(Access::Of(a), Access::Of(b), Quotient(Access::Of(a), Access::Of(b)), '/');
}
constexpr Extended operator-(Extended a) {
  using namespace numeric_detail;
  return Access::Make(Negated(Access::Of(a)));
}

// ---------------------------------------------------------------------------
// Conversions and comparisons.

// Rounds once, to nearest with ties to even.  A finite value that rounds
// beyond the type's largest finite value raises error 6; a value below the
// smallest normal becomes a subnormal or zero; an infinity stays an infinity.
// Inline, with its fault out of line, so that a store costs the rounding and
// one test, and a fault's location is the caller's own code, as for the
// operators.
namespace numeric_detail {
[[noreturn, gnu::noinline, gnu::cold]] void StoreFault(const void* where);

template <class T>
[[gnu::always_inline]] inline T Stored(T result, Representation value) {
  // A finite value that came out infinite overflowed; a NaN is an invalid
  // operation; an infinity stays an infinity.
  if (!__builtin_isfinite(result)) [[unlikely]] {
    if (IsNaN(value) || IsFinite(value)) StoreFault(CodeAddressHere());
  }
  return result;
}
}  // namespace numeric_detail

template <class T>
T StoreRounded(Extended value);
template <>
[[gnu::always_inline]] inline Single StoreRounded<Single>(Extended value) {
  using namespace numeric_detail;
  return Stored(RoundedToSingle(Access::Of(value)), Access::Of(value));
}
template <>
[[gnu::always_inline]] inline Double StoreRounded<Double>(Extended value) {
  using namespace numeric_detail;
  return Stored(RoundedToDouble(Access::Of(value)), Access::Of(value));
}

// Nearest integer, ties to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2); outside the
// Long range (or a NaN) raises error 6.
Long RealToLong(Extended value);
constexpr Extended LongToReal(Long value) { return Extended(value); }

// Exact comparison; +0 and -0 are Equal.
[[gnu::always_inline]] inline Ordering CompareReal(Extended a, Extended b) {
  using namespace numeric_detail;
  if (IsLess(Access::Of(a), Access::Of(b))) return Less;
  if (IsLess(Access::Of(b), Access::Of(a))) return Greater;
  return Equal;
}

// ---------------------------------------------------------------------------
// Powers of ten.

// PowersOfTen: 10^(d * 8^k) for k = 0 and 1 with d = 1..7 (10^1..10^7,
// 10^8..10^56) and for k = 2 with d = 1..5 (10^64..10^320), and their
// reciprocals; each entry is the Extended value nearest the exact power.
inline constexpr int LargestScalePower = 5 * 64 + 7 * 8 + 7;  // 383

namespace numeric_detail {
// The entries as values, [reciprocal][k][d - 1] for 10^(d * 8^k) and its
// reciprocal (numeric/powers_of_ten.cpp); inline below, so that the scaling
// keeps its values in the unit's registers.
inline constexpr int PowerPositions = 3;
inline constexpr int PowerDigits = 7;
struct PowerTableValues {
  Extended Entries[2][PowerPositions][PowerDigits];
};
extern const PowerTableValues PowerTable;
}  // namespace numeric_detail

inline Extended PowerOfTenEntry(int digit, int position, bool reciprocal) {
  return numeric_detail::PowerTable.Entries[reciprocal ? 1 : 0][position][digit - 1];
}

// x * 10^p: one multiplication by a table entry for each nonzero base-8 digit
// of |p|, lowest digit first, each product rounded to Extended.
// |p| <= LargestScalePower.  No fault checks: the result may overflow to an
// infinity or underflow to zero, which the callers expect and test for.
[[gnu::always_inline]] inline Extended ScaleByPowerOfTen(Extended x, int p) {
  using namespace numeric_detail;
  static_assert(LargestScalePower < 8 * 8 * 8, "three base-8 digits");
  const bool reciprocal = p < 0;
  const int magnitude = reciprocal ? -p : p;
  const auto& entries = PowerTable.Entries[reciprocal ? 1 : 0];
  // Written out position by position, so that the value stays in the unit's
  // registers from one product to the next.
  Representation result = Access::Of(x);
  if (const int digit = magnitude & 7; digit != 0) result = Product(result, Access::Of(entries[0][digit - 1]));
  if (const int digit = magnitude >> 3 & 7; digit != 0) result = Product(result, Access::Of(entries[1][digit - 1]));
  if (const int digit = magnitude >> 6; digit != 0) result = Product(result, Access::Of(entries[2][digit - 1]));
  return Access::Make(result);
}

// StoreRounded<Double>(ScaleByPowerOfTen(MakeExtended(whole, 0), p)), negated
// when `negative`, for 0 < whole < 2^63 and |p| <= ShortScalePower: the same
// bits by a short path.  In that range the product is a normal Double, so no
// range test is needed, and the entries for the two octal digits of |p| (1
// for a digit 0: a product by 1 is exact) come from one row of a table, so
// that no branch depends on the digits.
inline constexpr int ShortScalePower = 63;

namespace numeric_detail {
// The row of each power from -ShortScalePower up, its entries in the form
// the unit multiplies by fastest (ShortFactor, numeric/powers_of_ten.cpp).
struct ShortScaleRow {
  ShortFactor Ones;    // 10^(p mod 8), or its reciprocal
  ShortFactor Eights;  // 10^(p - p mod 8), or its reciprocal
};
struct ShortScaleTable {
  ShortScaleRow Rows[2 * ShortScalePower + 1];
};
extern const ShortScaleTable ShortScaleRows;
}  // namespace numeric_detail

[[gnu::always_inline]] inline Double ScaledToDouble(bool negative, std::uint64_t whole, int p) {
  using namespace numeric_detail;
  const ShortScaleRow& row = ShortScaleRows.Rows[p + ShortScalePower];
  return ShortScaled(negative, whole, row.Ones, row.Eights);
}

// ScaledToDouble(negative, whole, p) where whole * 10^p is digits * 10^power
// exactly (0 < digits): the same bits.  Over the software unit, whose two
// products cost more than the machine's one Double operation, a decimal of
// fewer than 2^53 digits and |power| <= 22 mostly gets the nearest Double,
// proven to be where the scaling rounds to as well
// (numeric/nearest_double.h).
[[gnu::always_inline]] inline Double DecimalToDouble(bool negative, std::uint64_t digits, int power,
                                                     std::uint64_t whole, int p) {
  if constexpr (QUORB_EXTENDED_SOFTWARE) {
    using namespace nearest_double;
    if (double nearest; digits < std::uint64_t{1} << 53 && power >= -PowerLimit && power <= PowerLimit &&
                        ProvenNearestDouble(digits, power, nearest)) [[likely]]
      return negative ? -nearest : nearest;
  }
  return ScaledToDouble(negative, whole, p);
}

// StoreRounded<Double>(MakeExtended(whole, 0)), negated when `negative`, for
// 0 < whole < 2^53: exact, so without a rounding or a range test.
[[gnu::always_inline]] inline Double WholeToDouble(bool negative, std::uint64_t whole) {
  return numeric_detail::ExactDouble(negative, whole);
}

// ---------------------------------------------------------------------------
// Power and long-integer operations.

// base^exponent via t = exponent * log2|base|, n = round(t), 2^(t - n) and an
// exact scaling by 2^n.  Errors: 0 to a negative power, a negative base with an
// exponent that is not whole or whose magnitude is below 1 or at least 2^64:
// error 5; |t| >= ScaleLimit (32767.5): error 6 for a positive t, 0 for a
// negative one.  t between about 16384 and ScaleLimit gives an infinity
// without a fault.
Extended PowerOf(Extended base, Extended exponent);

}  // namespace QUORB_EXTENDED_NAMESPACE

// Truncated division's remainder, with the sign of the dividend.  Divisor 0
// raises error 11; -2147483648 and -1 give 0.
Long LongRemainder(Long dividend, Long divisor);
Ordering CompareLong(Long a, Long b);
