#pragma once
// Sine, cosine, tangent, exponential, logarithm, power and the angle of a
// vector, computed here instead of by the platform's C library.
//
// Every C library rounds these differently in the last bit (the desktop's,
// the browser's and a phone's each have their own), and one bit in a sound's
// synthesis or a car's heading grows into a different printed rpm a few
// hundred frames later. These use only the operations IEEE 754 rounds exactly
// (+ - * /, sqrt, and the exact helpers floor, round, frexp, ldexp, fmod), in
// an order the compiler may not change (no contraction into fused
// multiply-adds anywhere in the build), so a replay prints the same on every
// platform. The double versions are within a few units in the last place; the
// float versions are those rounded once, which is the correctly rounded float
// all but about once in a few hundred million.
//
// Nothing in the core calls the std:: versions: scripts/check-maths.sh fails
// the build's checks when one comes back.
#include <cmath>
#include <limits>

namespace rd::fmath {

namespace detail {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kHalfPi = 1.5707963267948966;
inline constexpr double kTwoOverPi = 0.6366197723675814;
// pi/2 in three parts, the first two of 33 bits: n times either is exact for
// any n under 2^20, so the reduction below loses nothing to rounding.
inline constexpr double kHalfPi1 = 1.5707963267341256;
inline constexpr double kHalfPi2 = 6.077100506303966e-11;
inline constexpr double kHalfPi3 = 2.0222662487959506e-21;
// Beyond this many radians the three parts are no longer exact multiples.
inline constexpr double kReduceLimit = 1.5e6;
// ln 2 as a 32-bit head and a tail, for the same reason.
inline constexpr double kLn2Hi = 0.6931471803691238;
inline constexpr double kLn2Lo = 1.9082149292705877e-10;
inline constexpr double kInvLn2 = 1.4426950408889634;
inline constexpr double kSqrtHalf = 0.7071067811865476;

/// sin r for |r| <= pi/4: its Taylor series to r^17, whose next term is below
/// a unit in the last place there.
inline double sinKernel(double r) {
    const double z = r * r;
    const double p =
        -1.0 / 6 +
        z * (1.0 / 120 +
             z * (-1.0 / 5040 +
                  z * (1.0 / 362880 +
                       z * (-1.0 / 39916800 + z * (1.0 / 6227020800 + z * (-1.0 / 1307674368000 +
                                                                           z * (1.0 / 355687428096000)))))));
    return r + r * z * p;
}

/// cos r for |r| <= pi/4, its series to r^18.
inline double cosKernel(double r) {
    const double z = r * r;
    const double p =
        1.0 / 24 +
        z * (-1.0 / 720 +
             z * (1.0 / 40320 +
                  z * (-1.0 / 3628800 + z * (1.0 / 479001600 + z * (-1.0 / 87178291200 +
                                                                    z * (1.0 / 20922789888000 +
                                                                         z * (-1.0 / 6402373705728000)))))));
    return 1 - 0.5 * z + z * z * p;
}

/// x as r + n pi/2 with |r| <= pi/4 (a little more for huge x); n's low two
/// bits go to `quadrant`.
inline double reduce(double x, int& quadrant) {
    // Far beyond any angle the game makes; fmod keeps it exact and the same
    // everywhere, if not the true remainder of pi.
    if (std::fabs(x) > kReduceLimit) x = std::fmod(x, 4 * kHalfPi1);
    const double n = std::round(x * kTwoOverPi);
    const double r = ((x - n * kHalfPi1) - n * kHalfPi2) - n * kHalfPi3;
    quadrant = static_cast<int>(std::fmod(n, 4.0));
    if (quadrant < 0) quadrant += 4;
    return r;
}

/// atan t for 0 <= t <= 1: halved twice (atan t = 2 atan(t / (1 + sqrt(1 + t^2))))
/// to below tan(pi/16), then its series to t^23.
inline double atanUnit(double t) {
    t = t / (1 + std::sqrt(1 + t * t));
    t = t / (1 + std::sqrt(1 + t * t));
    const double z = t * t;
    const double p =
        -1.0 / 3 +
        z * (1.0 / 5 +
             z * (-1.0 / 7 +
                  z * (1.0 / 9 + z * (-1.0 / 11 +
                                      z * (1.0 / 13 +
                                           z * (-1.0 / 15 +
                                                z * (1.0 / 17 + z * (-1.0 / 19 +
                                                                     z * (1.0 / 21 + z * (-1.0 / 23))))))))));
    return 4 * (t + t * z * p);
}

inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace detail

inline double sin(double x) {
    if (!std::isfinite(x)) return detail::kNaN;
    if (x == 0) return x;  // keeps the sign of a zero
    int q = 0;
    const double r = detail::reduce(x, q);
    switch (q) {
        case 0:
            return detail::sinKernel(r);
        case 1:
            return detail::cosKernel(r);
        case 2:
            return -detail::sinKernel(r);
        default:
            return -detail::cosKernel(r);
    }
}

inline double cos(double x) {
    if (!std::isfinite(x)) return detail::kNaN;
    int q = 0;
    const double r = detail::reduce(x, q);
    switch (q) {
        case 0:
            return detail::cosKernel(r);
        case 1:
            return -detail::sinKernel(r);
        case 2:
            return -detail::cosKernel(r);
        default:
            return detail::sinKernel(r);
    }
}

inline double tan(double x) {
    if (!std::isfinite(x)) return detail::kNaN;
    if (x == 0) return x;
    int q = 0;
    const double r = detail::reduce(x, q);
    const double s = detail::sinKernel(r), c = detail::cosKernel(r);
    return (q & 1) ? -c / s : s / c;
}

inline double exp(double x) {
    if (std::isnan(x)) return x;
    if (x > 709.782712893384) return detail::kInf;
    if (x < -745.1332191019412) return 0;
    const double k = std::round(x * detail::kInvLn2);
    // |k| < 1100 has 11 bits, so k * kLn2Hi is exact and so is the subtraction.
    const double r = (x - k * detail::kLn2Hi) - k * detail::kLn2Lo;
    // e^r - 1 for |r| <= ln2 / 2, its series to r^13.
    const double p =
        r +
        r * r *
            (1.0 / 2 +
             r * (1.0 / 6 +
                  r * (1.0 / 24 +
                       r * (1.0 / 120 +
                            r * (1.0 / 720 +
                                 r * (1.0 / 5040 + r * (1.0 / 40320 +
                                                        r * (1.0 / 362880 +
                                                             r * (1.0 / 3628800 +
                                                                  r * (1.0 / 39916800 +
                                                                       r * (1.0 / 479001600 +
                                                                            r * (1.0 / 6227020800))))))))))));
    const int n = static_cast<int>(k);
    // 2^1024 itself is out of range even where the product is not.
    return n > 1023 ? std::ldexp(2 * (1 + p), n - 1) : std::ldexp(1 + p, n);
}

inline double log(double x) {
    if (std::isnan(x)) return x;
    if (x < 0) return detail::kNaN;
    if (x == 0) return -detail::kInf;
    if (std::isinf(x)) return x;
    int e = 0;
    double m = std::frexp(x, &e);
    if (m < detail::kSqrtHalf) {
        m *= 2;
        --e;
    }
    // log(1 + f) = 2 atanh(s) with s = f / (2 + f), |s| <= 0.172; as
    // f - s (f - R) it keeps f's own bits in front.
    const double f = m - 1;
    const double s = f / (2 + f);
    const double z = s * s;
    const double rr =
        z * (2.0 / 3 +
             z * (2.0 / 5 +
                  z * (2.0 / 7 +
                       z * (2.0 / 9 +
                            z * (2.0 / 11 +
                                 z * (2.0 / 13 +
                                      z * (2.0 / 15 +
                                           z * (2.0 / 17 +
                                                z * (2.0 / 19 + z * (2.0 / 21 + z * (2.0 / 23)))))))))));
    const double de = e;
    return de * detail::kLn2Hi + (f - (s * (f - rr) - de * detail::kLn2Lo));
}

inline double pow(double x, double y) {
    if (y == 0 || x == 1) return 1;
    if (std::isnan(x) || std::isnan(y)) return detail::kNaN;
    const bool integral = std::isfinite(y) && std::floor(y) == y;
    const bool odd = integral && std::fabs(y) < 9007199254740992.0 && std::fmod(y, 2.0) != 0;
    if (std::isinf(x)) {
        const double p = y > 0 ? detail::kInf : 0.0;
        return odd && x < 0 ? -p : p;
    }
    if (x < 0) {
        if (std::isinf(y)) return pow(-x, y);
        if (!integral) return detail::kNaN;
        const double p = pow(-x, y);
        return odd ? -p : p;
    }
    if (x == 0) {
        const double p = y > 0 ? 0.0 : detail::kInf;
        return odd ? std::copysign(p, x) : p;
    }
    if (std::isinf(y)) return (x > 1) == (y > 0) ? detail::kInf : 0.0;
    if (integral && std::fabs(y) <= 64) {
        // Small whole powers by squaring, so that 2^3 is 8 exactly.
        double result = 1, base = x;
        for (auto n = static_cast<unsigned>(std::fabs(y)); n > 0; n >>= 1) {
            if (n & 1) result *= base;
            base *= base;
        }
        return y < 0 ? 1 / result : result;
    }
    return exp(y * log(x));
}

/// The angle of the vector (x, y) from the x axis, in (-pi, pi], with the C
/// library's answers for zeros and infinities.
inline double atan2(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return detail::kNaN;
    const double ax = std::fabs(x), ay = std::fabs(y);
    double a = 0;
    if (std::isinf(ax) && std::isinf(ay)) {
        a = detail::kPi / 4;
    } else if (ay == 0 || std::isinf(ax)) {
        a = 0;
    } else if (ax == 0 || std::isinf(ay)) {
        a = detail::kHalfPi;
    } else if (ay == ax) {
        a = detail::kPi / 4;
    } else if (ay < ax) {
        a = detail::atanUnit(ay / ax);
    } else {
        a = detail::kHalfPi - detail::atanUnit(ax / ay);
    }
    if (std::signbit(x)) a = detail::kPi - a;
    return std::copysign(a, y);
}

inline float sin(float x) { return static_cast<float>(sin(static_cast<double>(x))); }
inline float cos(float x) { return static_cast<float>(cos(static_cast<double>(x))); }
inline float tan(float x) { return static_cast<float>(tan(static_cast<double>(x))); }
inline float exp(float x) { return static_cast<float>(exp(static_cast<double>(x))); }
inline float log(float x) { return static_cast<float>(log(static_cast<double>(x))); }
inline float pow(float x, float y) {
    return static_cast<float>(pow(static_cast<double>(x), static_cast<double>(y)));
}
inline float atan2(float y, float x) {
    return static_cast<float>(atan2(static_cast<double>(y), static_cast<double>(x)));
}

}  // namespace rd::fmath
