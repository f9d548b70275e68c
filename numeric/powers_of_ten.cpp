// The table of powers of ten (the scaling by them is inline in numeric.h).
//
// Each entry is the Extended value nearest the exact power, written as its
// 64-bit significand and the power of two of its lowest bit; the unit tests
// check every one against the exact power.
#include "numeric/numeric.h"

// The model belongs to the namespace of the chosen unit.
inline namespace QUORB_EXTENDED_NAMESPACE {

namespace {

constexpr int Positions = numeric_detail::PowerPositions;
constexpr int Digits = numeric_detail::PowerDigits;

struct Entry {
  std::uint64_t Significand;
  int Power;
};

// Powers[k][d - 1] = 10^(d * 8^k); the last two of position 2 (10^384 and
// 10^448) are never needed, since |p| <= LargestScalePower.
constexpr Entry Powers[Positions][Digits] = {
    {
        {0xA000000000000000, -60},  // 10^1
        {0xC800000000000000, -57},  // 10^2
        {0xFA00000000000000, -54},  // 10^3
        {0x9C40000000000000, -50},  // 10^4
        {0xC350000000000000, -47},  // 10^5
        {0xF424000000000000, -44},  // 10^6
        {0x9896800000000000, -40},  // 10^7
    },
    {
        {0xBEBC200000000000, -37},  // 10^8
        {0x8E1BC9BF04000000, -10},  // 10^16
        {0xD3C21BCECCEDA100, 16},   // 10^24
        {0x9DC5ADA82B70B59E, 43},   // 10^32
        {0xEB194F8E1AE525FD, 69},   // 10^40
        {0xAF298D050E4395D7, 96},   // 10^48
        {0x82818F1281ED44A0, 123},  // 10^56
    },
    {
        {0xC2781F49FFCFA6D5, 149},   // 10^64
        {0x93BA47C980E98CE0, 362},   // 10^128
        {0xE070F78D3927556B, 574},   // 10^192
        {0xAA7EEBFB9DF9DE8E, 787},   // 10^256
        {0x81842F29F2CCE376, 1000},  // 10^320
        {0, 0},                      // unused
        {0, 0},                      // unused
    },
};

constexpr Entry Reciprocals[Positions][Digits] = {
    {
        {0xCCCCCCCCCCCCCCCD, -67},  // 10^-1
        {0xA3D70A3D70A3D70A, -70},  // 10^-2
        {0x83126E978D4FDF3B, -73},  // 10^-3
        {0xD1B71758E219652C, -77},  // 10^-4
        {0xA7C5AC471B478423, -80},  // 10^-5
        {0x8637BD05AF6C69B6, -83},  // 10^-6
        {0xD6BF94D5E57A42BC, -87},  // 10^-7
    },
    {
        {0xABCC77118461CEFD, -90},   // 10^-8
        {0xE69594BEC44DE15B, -117},  // 10^-16
        {0x9ABE14CD44753B53, -143},  // 10^-24
        {0xCFB11EAD453994BA, -170},  // 10^-32
        {0x8B61313BBABCE2C6, -196},  // 10^-40
        {0xBB127C53B17EC159, -223},  // 10^-48
        {0xFB158592BE068D2F, -250},  // 10^-56
    },
    {
        {0xA87FEA27A539E9A5, -276},   // 10^-64
        {0xDDD0467C64BCE4A1, -489},   // 10^-128
        {0x91FF83775423CC06, -701},   // 10^-192
        {0xC0314325637A193A, -914},   // 10^-256
        {0xFD00B897478238D1, -1127},  // 10^-320
        {0, 0},                       // unused
        {0, 0},                       // unused
    },
};

// The entries as Extended values, made at compile time.
constexpr numeric_detail::PowerTableValues ValuesOf(const Entry (&powers)[Positions][Digits],
                                                    const Entry (&reciprocals)[Positions][Digits]) {
  numeric_detail::PowerTableValues table{};
  for (int k = 0; k < Positions; ++k) {
    for (int d = 0; d < Digits; ++d) {
      table.Entries[0][k][d] = MakeExtended(powers[k][d].Significand, powers[k][d].Power);
      table.Entries[1][k][d] = MakeExtended(reciprocals[k][d].Significand, reciprocals[k][d].Power);
    }
  }
  return table;
}

}  // namespace

constexpr numeric_detail::PowerTableValues numeric_detail::PowerTable = ValuesOf(Powers, Reciprocals);

namespace {

// The entry of 10^(digit * 8^position), or its reciprocal, for the short
// scaling: 1 for the digit 0.
constexpr numeric_detail::ShortFactor ShortFactorOf(int digit, int position, bool reciprocal) {
  using numeric_detail::Access;
  const Extended entry =
      digit == 0 ? MakeExtended(1, 0) : numeric_detail::PowerTable.Entries[reciprocal ? 1 : 0][position][digit - 1];
  return numeric_detail::MakeShortFactor(Access::Of(entry));
}

}  // namespace

constexpr numeric_detail::ShortScaleTable numeric_detail::ShortScaleRows = [] {
  static_assert(ShortScalePower < 8 * 8, "two octal digits");
  ShortScaleTable table{};
  for (int p = -ShortScalePower; p <= ShortScalePower; ++p) {
    const int magnitude = p < 0 ? -p : p;
    table.Rows[p + ShortScalePower] = {ShortFactorOf(magnitude & 7, 0, p < 0), ShortFactorOf(magnitude >> 3, 1, p < 0)};
  }
  return table;
}();

}  // namespace QUORB_EXTENDED_NAMESPACE
