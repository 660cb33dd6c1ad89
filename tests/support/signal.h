#pragma once
// Measurements on rendered audio, for the audio tests: levels, spectra, pitch
// and clicks. Everything works on mono float buffers at a given rate.
#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "engine/mixer.h"
#include "sounddesign/dsp.h"

namespace rdtest {

/// Collects what a mixer renders.
class Capture : public rd::AudioSink {
public:
    std::vector<float> left, right;
    void write(const float* s, int frames) override {
        for (int i = 0; i < frames; ++i) {
            left.push_back(s[2 * i]);
            right.push_back(s[2 * i + 1]);
        }
    }
    std::vector<float> mono() const {
        std::vector<float> m(left.size());
        for (std::size_t i = 0; i < m.size(); ++i) m[i] = 0.5f * (left[i] + right[i]);
        return m;
    }
    void clear() {
        left.clear();
        right.clear();
    }
};

inline std::vector<float> slice(const std::vector<float>& x, double from, double to, int rate = 48000) {
    // Clamped as doubles: a time past the end must not overflow a 32-bit size_t.
    const auto n = static_cast<double>(x.size());
    const auto a = static_cast<std::size_t>(std::clamp(from * rate, 0.0, n));
    const auto b = static_cast<std::size_t>(std::clamp(to * rate, 0.0, n));
    return a < b ? std::vector<float>(x.begin() + static_cast<long>(a), x.begin() + static_cast<long>(b))
                 : std::vector<float>{};
}

inline double rms(const std::vector<float>& x) {
    if (x.empty()) return 0;
    double s = 0;
    for (float v : x) s += static_cast<double>(v) * v;
    return std::sqrt(s / static_cast<double>(x.size()));
}

inline double peakAbs(const std::vector<float>& x) {
    double p = 0;
    for (float v : x) p = std::max(p, static_cast<double>(std::fabs(v)));
    return p;
}

inline double db(double ratio) { return 20 * std::log10(std::max(ratio, 1e-12)); }

inline bool allFinite(const std::vector<float>& x) {
    return std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v); });
}

/// Magnitude spectrum of a Hann-windowed block, zero-padded to a power of two.
inline std::vector<double> spectrum(const std::vector<float>& x, std::size_t minSize = 0) {
    std::size_t n = 1;
    while (n < std::max(x.size(), minSize)) n <<= 1;
    std::vector<std::complex<double>> a(n);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) /
                                              static_cast<double>(x.size()));
        a[i] = x[i] * w;
    }
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double ang = -2 * std::numbers::pi / static_cast<double>(len);
        const std::complex<double> wl(std::cos(ang), std::sin(ang));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w(1);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
    std::vector<double> mag(n / 2);
    for (std::size_t i = 0; i < n / 2; ++i) mag[i] = std::abs(a[i]);
    return mag;
}

/// Frequency of the strongest spectral line, refined between bins.
inline double dominantFrequency(const std::vector<float>& x, int rate = 48000) {
    const auto mag = spectrum(x, 1u << 16);
    const std::size_t n = mag.size() * 2;
    std::size_t k = 1;
    for (std::size_t i = 1; i + 1 < mag.size(); ++i)
        if (mag[i] > mag[k]) k = i;
    const double a = mag[k - 1], b = mag[k], c = mag[k + 1];
    const double shift = (a - 2 * b + c) != 0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0;
    return (static_cast<double>(k) + shift) * rate / static_cast<double>(n);
}

/// Power-weighted mean frequency.
inline double spectralCentroid(const std::vector<float>& x, int rate = 48000) {
    const auto mag = spectrum(x);
    const std::size_t n = mag.size() * 2;
    double num = 0, den = 0;
    for (std::size_t i = 1; i < mag.size(); ++i) {
        const double p = mag[i] * mag[i];
        num += p * static_cast<double>(i) * rate / static_cast<double>(n);
        den += p;
    }
    return den > 0 ? num / den : 0;
}

/// The pitch of a periodic sound by the cumulative-mean-normalised difference
/// method: the shortest period whose difference dips under the threshold (or
/// the deepest dip), between minHz and maxHz. Returns 0 when nothing is periodic.
inline double pitch(const std::vector<float>& x, double minHz, double maxHz, int rate = 48000,
                    double threshold = 0.2) {
    const auto maxLag = static_cast<std::size_t>(rate / minHz) + 2;
    const auto minLag = std::max<std::size_t>(2, static_cast<std::size_t>(rate / maxHz));
    if (x.size() < 2 * maxLag) return 0;
    const std::size_t w = x.size() - maxLag;
    std::vector<double> d(maxLag + 1, 0.0), cm(maxLag + 1, 1.0);
    double running = 0;
    for (std::size_t tau = 1; tau <= maxLag; ++tau) {
        double s = 0;
        for (std::size_t i = 0; i < w; ++i) {
            const double e = static_cast<double>(x[i]) - x[i + tau];
            s += e * e;
        }
        d[tau] = s;
        running += s;
        cm[tau] = running > 0 ? s * static_cast<double>(tau) / running : 1;
    }
    std::size_t best = 0;
    for (std::size_t tau = minLag; tau < maxLag; ++tau) {
        if (cm[tau] < threshold) {
            while (tau + 1 < maxLag && cm[tau + 1] < cm[tau]) ++tau;
            best = tau;
            break;
        }
    }
    if (best == 0) {
        best = minLag;
        for (std::size_t tau = minLag; tau < maxLag; ++tau)
            if (cm[tau] < cm[best]) best = tau;
        if (cm[best] > 0.6) return 0;
    }
    const double a = cm[best - 1], b = cm[best], c = cm[best + 1];
    const double shift = (a - 2 * b + c) != 0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0;
    return rate / (static_cast<double>(best) + shift);
}

/// The fundamental of a sound expected near `expectHz`: its pitch after a
/// low-pass at four times that (the ringing of resonances above varies from
/// pulse to pulse and says nothing about the rate), on a copy at about 32
/// points a period, found within a factor of 2.5 either side.
inline double fundamentalNear(const std::vector<float>& x, double expectHz, int rate = 48000) {
    const float cutoff = static_cast<float>(4 * expectHz);
    rd::synth::Biquad a = rd::synth::Biquad::lowPass(cutoff, 0.7071f, rate),
                      b = rd::synth::Biquad::lowPass(cutoff, 0.7071f, rate);
    const int d = std::max(1, static_cast<int>(rate / (expectHz * 32)));
    std::vector<float> y;
    y.reserve(x.size() / static_cast<std::size_t>(d) + 1);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const float v = b(a(x[i]));
        if (i % static_cast<std::size_t>(d) == 0) y.push_back(v);
    }
    return pitch(y, expectHz / 2.5, expectHz * 2.5, rate / d, 0.25);
}

/// The frequency of a tone from its rising zero crossings: over a stretch as
/// short as a frame, where a spectrum would blur a pitch that jumps for that
/// frame. Returns 0 with fewer than two crossings.
inline double crossingHz(const std::vector<float>& x, int rate = 48000) {
    double first = -1, last = -1;
    int count = 0;
    for (std::size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0 && x[i] >= 0) {
            const double t = static_cast<double>(i - 1) + x[i - 1] / (static_cast<double>(x[i - 1]) - x[i]);
            if (first < 0) first = t;
            last = t;
            ++count;
        }
    return count > 1 ? (count - 1) * rate / (last - first) : 0;
}

/// The worst click: the largest sample step in any 2 ms window, over the mean
/// absolute step of the 40 ms around it. A smooth signal stays in single figures.
inline double clickRatio(const std::vector<float>& x, int rate = 48000) {
    const std::size_t win = static_cast<std::size_t>(rate / 500), ctx = static_cast<std::size_t>(rate / 25);
    if (x.size() < 2 * ctx) return 0;
    std::vector<double> step(x.size(), 0.0);
    for (std::size_t i = 1; i < x.size(); ++i) step[i] = std::fabs(static_cast<double>(x[i]) - x[i - 1]);
    std::vector<double> prefix(x.size() + 1, 0.0);
    for (std::size_t i = 0; i < x.size(); ++i) prefix[i + 1] = prefix[i] + step[i];
    double worst = 0;
    for (std::size_t start = ctx; start + win + ctx < x.size(); start += win) {
        double mx = 0;
        for (std::size_t i = start; i < start + win; ++i) mx = std::max(mx, step[i]);
        const double local =
            (prefix[start + win + ctx] - prefix[start - ctx]) / static_cast<double>(2 * ctx + win);
        if (local > 1e-6) worst = std::max(worst, mx / local);
    }
    return worst;
}

/// The largest sample-to-sample step.
inline double maxStep(const std::vector<float>& x) {
    double m = 0;
    for (std::size_t i = 1; i < x.size(); ++i)
        m = std::max(m, std::fabs(static_cast<double>(x[i]) - x[i - 1]));
    return m;
}

/// The mean: a level the signal holds off centre.
inline double dcOffset(const std::vector<float>& x) {
    double s = 0;
    for (float v : x) s += v;
    return x.empty() ? 0 : s / static_cast<double>(x.size());
}

/// The level of the quietest window of `ms` milliseconds (non-overlapping), in
/// dBFS RMS: a dropout shows as a deep dip.
inline double quietestMsDb(const std::vector<float>& x, double ms = 1, int rate = 48000) {
    const std::size_t win = std::max<std::size_t>(1, static_cast<std::size_t>(rate * ms / 1000));
    double quietest = 1e9;
    for (std::size_t start = 0; start + win <= x.size(); start += win) {
        double e = 0;
        for (std::size_t i = start; i < start + win; ++i) e += static_cast<double>(x[i]) * x[i];
        quietest = std::min(quietest, std::sqrt(e / static_cast<double>(win)));
    }
    return quietest > 1e8 ? -300 : db(quietest);
}

/// The depth of the modulation of `power` (a squared signal at `rate`) at `hz`:
/// the amplitude of that sinusoid in it over its mean, by Goertzel's recurrence.
inline double modulationDepth(const std::vector<double>& power, double rate, double hz) {
    const double w = 2 * std::numbers::pi * hz / rate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0, mean = 0;
    for (double v : power) {
        const double s0 = v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
        mean += v;
    }
    return mean > 0 ? 2 * std::hypot(s1 - s2 * std::cos(w), s2 * std::sin(w)) / mean : 0;
}

}  // namespace rdtest
