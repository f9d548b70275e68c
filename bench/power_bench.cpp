// PowerOf against the C library's powl, libquadmath's powq and MPFR's
// mpfr_pow at 64 bits on one fixed set of arguments, in one run.  The
// arguments are Doubles, so that every peer gets exactly the same values;
// each is made into its own format before any timing.
//   - independent: each power of its own arguments;
//   - dependent: each power's exponent plus (r - r) of the power before, in
//     each one's own arithmetic, so that every power waits for the last.
//
// Built for the unit of the build: the x87 unit in build/ci, the software
// unit in build/soft.
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench/peer_comparison.h"
#include "numeric/numeric.h"

// The one function of libquadmath used here, declared here rather than
// through its header, which only GCC's own include folder holds.
extern "C" __float128 powq(__float128 x, __float128 y);

namespace {

struct Arguments {
  double Base;
  double Exponent;
};

// Positive bases 2^-40..2^40 and exponents -30..30, and a share of the whole
// powers and square roots the screens take; drawn once from a fixed seed.
std::vector<Arguments> MakeArguments() {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> logBase(-40, 40);
  std::uniform_real_distribution<double> exponents(-30, 30);
  std::vector<Arguments> made(4096);
  for (std::size_t i = 0; i < made.size(); ++i) {
    made[i] = {std::exp2(logBase(random)), exponents(random)};
    if (i % 4 == 1) made[i].Exponent = 2;
    if (i % 4 == 2) made[i].Exponent = 0.5;
  }
  return made;
}
const std::vector<Arguments> Fixed = MakeArguments();

// One library's powers over the fixed arguments, in its own number type.
template <class Number, class Power, class Link>
void Powers(benchmark::State& state, bool dependent, Number (*make)(double), Power power, Link link) {
  std::vector<Number> bases, exponents, results(Fixed.size());
  for (const Arguments& a : Fixed) {
    bases.push_back(make(a.Base));
    exponents.push_back(make(a.Exponent));
  }
  for (auto _ : state) {
    if (dependent) {
      Number r = bases[0];
      for (std::size_t i = 0; i < Fixed.size(); ++i) r = power(bases[i], link(exponents[i], r));
      benchmark::DoNotOptimize(r);
    } else {
      for (std::size_t i = 0; i < Fixed.size(); ++i) results[i] = power(bases[i], exponents[i]);
      benchmark::DoNotOptimize(results.data());
      benchmark::ClobberMemory();
    }
  }
  peer_comparison::ItemsPerIteration(state, Fixed.size());
}

Extended MakeExtendedValue(double x) { return Extended(x); }
long double MakeLongDouble(double x) { return x; }
__float128 MakeQuad(double x) { return x; }

void PowerOfRuns(benchmark::State& state, bool dependent) {
  Powers(state, dependent, MakeExtendedValue, PowerOf, [](Extended e, Extended r) { return e + (r - r); });
}
void PowlRuns(benchmark::State& state, bool dependent) {
  Powers(
      state, dependent, MakeLongDouble, [](long double b, long double e) { return powl(b, e); },
      [](long double e, long double r) { return e + (r - r); });
}
void PowqRuns(benchmark::State& state, bool dependent) {
  Powers(state, dependent, MakeQuad, powq, [](__float128 e, __float128 r) { return e + (r - r); });
}

// MPFR's values live in their own storage: the same loops over mpfr_t.
void MpfrRuns(benchmark::State& state, bool dependent) {
  constexpr mpfr_prec_t Precision = 64;
  const std::size_t n = Fixed.size();
  std::vector<__mpfr_struct> bases(n), exponents(n), results(n);
  __mpfr_struct r, link;
  for (std::size_t i = 0; i < n; ++i) {
    mpfr_init2(&bases[i], Precision);
    mpfr_init2(&exponents[i], Precision);
    mpfr_init2(&results[i], Precision);
    mpfr_set_d(&bases[i], Fixed[i].Base, MPFR_RNDN);
    mpfr_set_d(&exponents[i], Fixed[i].Exponent, MPFR_RNDN);
  }
  mpfr_init2(&r, Precision);
  mpfr_init2(&link, Precision);
  for (auto _ : state) {
    if (dependent) {
      mpfr_set(&r, &bases[0], MPFR_RNDN);
      for (std::size_t i = 0; i < n; ++i) {
        mpfr_sub(&link, &r, &r, MPFR_RNDN);
        mpfr_add(&link, &exponents[i], &link, MPFR_RNDN);
        mpfr_pow(&r, &bases[i], &link, MPFR_RNDN);
      }
    } else {
      for (std::size_t i = 0; i < n; ++i) mpfr_pow(&results[i], &bases[i], &exponents[i], MPFR_RNDN);
    }
    benchmark::ClobberMemory();
  }
  for (std::size_t i = 0; i < n; ++i) {
    mpfr_clear(&bases[i]);
    mpfr_clear(&exponents[i]);
    mpfr_clear(&results[i]);
  }
  mpfr_clear(&r);
  mpfr_clear(&link);
  peer_comparison::ItemsPerIteration(state, n);
}

}  // namespace

int main(int argc, char** argv) {
  InitNumerics();
  for (bool dependent : {false, true}) {
    std::string set = dependent ? "PowerOf, dependent" : "PowerOf, independent";
    benchmark::RegisterBenchmark((set + "/PowerOf").c_str(), PowerOfRuns, dependent);
    benchmark::RegisterBenchmark((set + "/powl").c_str(), PowlRuns, dependent);
    benchmark::RegisterBenchmark((set + "/powq").c_str(), PowqRuns, dependent);
    benchmark::RegisterBenchmark((set + "/MPFR 64 bits").c_str(), MpfrRuns, dependent);
  }
  return peer_comparison::RunComparisons(argc, argv, "PowerOf",
                                         QUORB_EXTENDED_SOFTWARE ? "PowerOf, software unit" : "PowerOf, x87 unit");
}
