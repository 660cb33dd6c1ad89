/*
 * Pins down the results of the fmath functions in three ways. A table fixes exact doubles for
 * chosen arguments, sweeps compare the float and double forms with the C library's long double
 * functions, and a grid of special values is held against the C library's double functions. The
 * sweeps ask for exact floats but allow the doubles a few units in the last place. The grid
 * therefore compares only arguments whose answer is a special or simple case, and does so bit for
 * bit.
 */
#include "platform/fmath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace rd {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Picks the double form by name; a name that is none of the first four falls through to log.
double call(const std::string& f, double x) {
    if (f == "sin") return fmath::sin(x);
    if (f == "cos") return fmath::cos(x);
    if (f == "tan") return fmath::tan(x);
    if (f == "exp") return fmath::exp(x);
    return fmath::log(x);
}

// The exact bits these give. They are what every platform must print, so a
// platform whose arithmetic or whose compiler's reordering differed fails
// here, before any replay does.
TEST(Fmath, GivesTheSameBitsEverywhere) {
    struct Case {
        const char* f;
        double x, bits;
    };
    // Hex literals give each double exactly, with no decimal rounding: 0x1.8p+1 is 1.5 * 2 = 3,
    // and 0x1.86ap+16 is 100000.
    const Case cases[] = {
        {"sin", 0x1p-1, 0x1.eaee8744b05fp-2},
        {"cos", 0x1p-1, 0x1.c1528065b7d5p-1},
        {"tan", 0x1p-1, 0x1.17b4f5bf3474ap-1},
        {"sin", 0x1.8p+1, 0x1.210386db6d55bp-3},
        {"cos", 0x1.8p+1, -0x1.fae04be85e5d2p-1},
        {"tan", -0x1.dp+2, -0x1.7303fbb8a82e9p+0},
        {"sin", 0x1.34a456d5cfaadp+10, 0x1.3fa00084ee3ddp-4},
        {"cos", 0x1.86ap+16, -0x1.ffac3841b3da8p-1},
        {"exp", -0x1.48p+4, 0x1.57a3afeed00acp-30},
        {"exp", -0x1.3333333333333p-2, 0x1.7b4c869c37c05p-1},
        {"exp", 0x1.6p+6, 0x1.f1056dc7bf22dp+126},
        {"log", 0x1.4f8b588e368f1p-17, -0x1.7069e2aa2aa5bp+3},
        {"log", 0x1.4p+1, 0x1.d5240f0e0e078p-1},
        {"log", 0x1.c9c38p+22, 0x1.fa92bf7f3ae09p+3},
    };
    // EXPECT_EQ compares doubles without a tolerance, so an error in the last bit fails.
    for (const Case& c : cases) EXPECT_EQ(call(c.f, c.x), c.bits) << c.f << "(" << c.x << ")";
    EXPECT_EQ(fmath::pow(3.7, 1.5), 0x1.c77e6fe00e64ap+2);
    EXPECT_EQ(fmath::pow(0.2, -2.25), 0x1.2b11db8b93b84p+5);
    EXPECT_EQ(fmath::atan2(0.3, -2.0), 0x1.7f10e1dc6b048p+1);
    EXPECT_EQ(fmath::atan2(-5.0, 0.1), -0x1.8d0129acd6d1cp+0);
}

// Against the C library's long double functions (a wider format, so their
// rounding to float is the correctly rounded float): the float forms agree
// everywhere on a sweep across each function's range, and the double forms
// stay within a few units in the last place.
TEST(Fmath, FloatFormsAreCorrectlyRoundedAndDoublesClose) {
    struct Range {
        const char* f;
        double lo, hi, ulps;
    };
    // The tan range stops short of the pole at about 1.5708. The wide exp range goes far beyond
    // what a float can hold, to test the double form.
    const Range ranges[] = {
        {"sin", -40, 40, 2}, {"cos", -40, 40, 2},   {"tan", -1.5, 1.5, 4},   {"sin", 1e4, 1e6, 3},
        {"exp", -87, 88, 1}, {"exp", -700, 700, 1}, {"log", 1e-30, 1e30, 1}, {"log", 0.5, 2, 1},
    };
    for (const Range& r : ranges) {
        int wrongFloats = 0;
        double worst = 0;
        const int n = 20000;
        for (int i = 0; i <= n; ++i) {
            // The log range is stepped by equal ratios: from 1e-30 to 1e30 the middle point, i =
            // 10000, is 1. Equal differences would put nearly all points close to the upper end.
            const double x = r.f == std::string("log")
                                 ? r.lo * std::pow(r.hi / r.lo, static_cast<double>(i) / n)
                                 : r.lo + (r.hi - r.lo) * i / n;
            // The float form sees the rounded argument, so its reference is computed from fx and
            // not from x.
            const auto fx = static_cast<float>(x);
            long double exact = 0, exactF = 0;
            const std::string f = r.f;
            if (f == "sin") exact = sinl(x), exactF = sinl(fx);
            if (f == "cos") exact = cosl(x), exactF = cosl(fx);
            if (f == "tan") exact = tanl(x), exactF = tanl(fx);
            if (f == "exp") exact = expl(x), exactF = expl(fx);
            if (f == "log") exact = logl(x), exactF = logl(fx);
            float mine = 0;
            if (f == "sin") mine = fmath::sin(fx);
            if (f == "cos") mine = fmath::cos(fx);
            if (f == "tan") mine = fmath::tan(fx);
            if (f == "exp") mine = fmath::exp(fx);
            if (f == "log") mine = fmath::log(fx);
            // Where the true value overflows a float, as exp(700) does, the point is left out of
            // the float count.
            if (std::isfinite(static_cast<float>(exactF)) && mine != static_cast<float>(exactF))
                ++wrongFloats;
            const auto e = static_cast<double>(exact);
            // The gap to the next double above is the unit for the error. At sin(0) that gap is
            // 0x1p-1074, so any result but zero would far exceed the bound.
            const double ulp = std::nextafter(std::fabs(e), kInf) - std::fabs(e);
            const double off =
                static_cast<double>(std::fabs(static_cast<long double>(call(f, x)) - exact)) / ulp;
            worst = std::max(worst, off);
        }
        EXPECT_EQ(wrongFloats, 0) << r.f << " on [" << r.lo << ", " << r.hi << "]";
        EXPECT_LE(worst, r.ulps) << r.f << " on [" << r.lo << ", " << r.hi << "]";
    }
    int wrongPow = 0, wrongAtan2 = 0;
    for (int i = 0; i < 20000; ++i) {
        // x runs from 0.01 to about 100 and y from -9.5 to 9.4, so pow keeps a positive base. With
        // x - 50 as second argument, atan2 meets all four quadrants.
        const auto x = static_cast<float>(0.01 + i * 0.005), y = static_cast<float>(-9.5 + (i % 190) * 0.1);
        if (fmath::pow(x, y) != static_cast<float>(powl(x, y))) ++wrongPow;
        if (fmath::atan2(y, x - 50) != static_cast<float>(atan2l(y, x - 50))) ++wrongAtan2;
    }
    EXPECT_EQ(wrongPow, 0);
    EXPECT_EQ(wrongAtan2, 0);
}

// Comparing bits tells -0.0 from 0.0, which == does not. NaNs match whatever their sign or
// payload.
bool same(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) ||
           (std::isnan(a) && std::isnan(b));
}

// Zeros, infinities, NaN and the ends of the range, as the C library answers them.
TEST(Fmath, EdgesAnswerAsTheCLibraryDoes) {
    const double special[] = {0.0,  -0.0, kInf, -kInf, 1.0,  -1.0,        2.0,
                              -2.0, 0.5,  -0.5, 3.0,   -3.0, std::nan("")};
    for (double a : special) {
        for (double b : special) {
            if (a == 0 || b == 0 || !std::isfinite(a) || !std::isfinite(b) || std::fabs(a) == std::fabs(b)) {
                EXPECT_TRUE(same(fmath::atan2(a, b), std::atan2(a, b))) << "atan2(" << a << ", " << b << ")";
            }
            // Pairs such as pow(3, 0.5) are left out, as their last bit may differ from the
            // library's. pow(-2, 0.5) stays in because it is NaN.
            if (std::isnan(std::pow(a, b)) || std::isinf(a) || std::isinf(b) || a == 0 || b == 0 || a == 1 ||
                std::floor(b) == b) {
                EXPECT_TRUE(same(fmath::pow(a, b), std::pow(a, b))) << "pow(" << a << ", " << b << ")";
            }
        }
        for (double x : {a, 1e300 * a, 1e-300 * a}) {
            // The negated form lets NaN through, since both comparisons are false for it. For a =
            // 2 only 2e300 is compared; for a = 0.5 both 5e299 is skipped and 5e-301 compared.
            if (!(std::fabs(x) > 1e-300 && std::fabs(x) < 1e300)) {
                EXPECT_TRUE(same(fmath::exp(x), std::exp(x))) << "exp(" << x << ")";
            }
            if (x <= 0 || std::isinf(x) || std::isnan(x)) {
                EXPECT_TRUE(same(fmath::log(x), std::log(x))) << "log(" << x << ")";
            }
            if (!std::isfinite(x)) {
                EXPECT_TRUE(std::isnan(fmath::sin(x)) && std::isnan(fmath::cos(x)));
            }
        }
    }
    EXPECT_EQ(fmath::exp(709.78), std::exp(709.78));
    // The result lies at the bottom of the subnormal range, and 710 just past the overflow limit
    // of about 709.78.
    EXPECT_EQ(fmath::exp(-745.0), 0x1p-1074);
    EXPECT_EQ(fmath::exp(710.0), kInf);
    EXPECT_EQ(fmath::log(0x1p-1074), std::log(0x1p-1074));
    EXPECT_EQ(fmath::pow(2.0f, 10.0f), 1024.0f);
    EXPECT_EQ(fmath::pow(-2.0, -3.0), -0.125);
    EXPECT_EQ(fmath::sin(0.0), 0.0);
    // 0.0 == -0.0 holds, so the sign of zero needs a check of its own.
    EXPECT_TRUE(std::signbit(fmath::sin(-0.0)) && std::signbit(fmath::tan(-0.0f)));
}

}  // namespace
}  // namespace rd
