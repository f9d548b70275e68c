// The table of powers of ten and the scaling of a value by 10^p.
//
// The entries are decimal literals; the compiler converts each to the nearest
// long double, and the unit tests check every one against the exact power.
#include "numeric/numeric.h"

namespace {

constexpr int Positions = 3;
constexpr int Digits = 7;

// Powers[k][d - 1] = 10^(d * 8^k); the last two of position 2 (10^384 and
// 10^448) are never needed, since |p| <= LargestScalePower.
constexpr long double Powers[Positions][Digits] = {
    {1e1L, 1e2L, 1e3L, 1e4L, 1e5L, 1e6L, 1e7L},
    {1e8L, 1e16L, 1e24L, 1e32L, 1e40L, 1e48L, 1e56L},
    {1e64L, 1e128L, 1e192L, 1e256L, 1e320L, 0, 0},
};

constexpr long double Reciprocals[Positions][Digits] = {
    {1e-1L, 1e-2L, 1e-3L, 1e-4L, 1e-5L, 1e-6L, 1e-7L},
    {1e-8L, 1e-16L, 1e-24L, 1e-32L, 1e-40L, 1e-48L, 1e-56L},
    {1e-64L, 1e-128L, 1e-192L, 1e-256L, 1e-320L, 0, 0},
};

}  // namespace

Extended PowerOfTenEntry(int digit, int position, bool reciprocal) {
  const auto& table = reciprocal ? Reciprocals : Powers;
  return Extended::FromRaw(table[position][digit - 1]);
}

Extended ScaleByPowerOfTen(Extended x, int p) {
  bool reciprocal = p < 0;
  int magnitude = reciprocal ? -p : p;
  long double result = x.Raw();
  // Overflow to an infinity and underflow to zero are wanted here, so the
  // products are taken unchecked.
  for (int position = 0; magnitude != 0; ++position, magnitude >>= 3) {
    int digit = magnitude & 7;
    if (digit != 0) result *= PowerOfTenEntry(digit, position, reciprocal).Raw();
  }
  return Extended::FromRaw(result);
}
