#include "loudness.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <deque>
#include <stdexcept>
#include <string>

#include "synth.h"

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;
    double operator()(double x) {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// The two stages of the K-weighting (BS.1770): a high shelf of about +4 dB above 1.5 kHz and a
// high pass near 38 Hz, with their analogue prototypes mapped to the sample rate.
void KWeighting(int rate, Biquad& shelf, Biquad& highPass) {
    {
        const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
        const double k = std::tan(kPi * f0 / rate);
        const double vh = std::pow(10.0, gainDb / 20.0), vb = std::pow(vh, 0.4996667741545416);
        const double a0 = 1.0 + k / q + k * k;
        shelf.b0 = (vh + vb * k / q + k * k) / a0;
        shelf.b1 = 2.0 * (k * k - vh) / a0;
        shelf.b2 = (vh - vb * k / q + k * k) / a0;
        shelf.a1 = 2.0 * (k * k - 1.0) / a0;
        shelf.a2 = (1.0 - k / q + k * k) / a0;
    }
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double k = std::tan(kPi * f0 / rate);
        const double a0 = 1.0 + k / q + k * k;
        highPass.b0 = 1.0;
        highPass.b1 = -2.0;
        highPass.b2 = 1.0;
        highPass.a1 = 2.0 * (k * k - 1.0) / a0;
        highPass.a2 = (1.0 - k / q + k * k) / a0;
    }
}

double ToLufs(double power) { return power > 0 ? -0.691 + 10.0 * std::log10(power) : -200.0; }

// Interpolation filter of the true-peak meter: 4 phases of a Blackman-windowed sinc, 16 taps each.
constexpr int kPhases = 4, kTaps = 16;
struct Interpolator {
    double coef[kPhases][kTaps];
    Interpolator() {
        for (int p = 0; p < kPhases; ++p)
            for (int k = 0; k < kTaps; ++k) {
                // Output at n + p/4 from x[n + k - kTaps/2 + 1].
                const double u = static_cast<double>(p) / kPhases - (k - kTaps / 2 + 1);
                const double sinc = u == 0 ? 1.0 : std::sin(kPi * u) / (kPi * u);
                const double w = (u + kTaps / 2.0) / kTaps;  // 0..1 across the window
                const double blackman = 0.42 - 0.5 * std::cos(2 * kPi * w) + 0.08 * std::cos(4 * kPi * w);
                coef[p][k] = sinc * blackman;
            }
    }
};
const Interpolator& Interp() {
    static const Interpolator interp;
    return interp;
}

// For every sample i, the largest absolute value of the signal from sample i up to sample i + 1,
// 4x oversampled. Outside the piece: silence, or for a loop the piece again.
template <typename Sample>
std::vector<float> PeakTrack(const std::vector<Sample>& x, bool loop) {
    const Interpolator& f = Interp();
    const long n = static_cast<long>(x.size());
    constexpr long kBefore = kTaps / 2 - 1, kAfter = kTaps / 2;
    std::vector<double> padded(static_cast<std::size_t>(n + kBefore + kAfter), 0.0);
    for (long i = -kBefore; i < n + kAfter; ++i) {
        double v = 0;
        if (i >= 0 && i < n) v = x[static_cast<std::size_t>(i)];
        else if (loop && n > 0) v = x[static_cast<std::size_t>(((i % n) + n) % n)];
        padded[static_cast<std::size_t>(i + kBefore)] = v;
    }
    std::vector<float> peaks(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) {
        const double* w = &padded[static_cast<std::size_t>(i)];  // w[k] = x[i + k - kBefore]
        double peak = std::abs(w[kBefore]);
        for (int p = 1; p < kPhases; ++p) {
            double y = 0;
            for (int k = 0; k < kTaps; ++k) y += f.coef[p][k] * w[k];
            peak = std::max(peak, std::abs(y));
        }
        peaks[static_cast<std::size_t>(i)] = static_cast<float>(peak);
    }
    return peaks;
}

void Fft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2 * kPi / static_cast<double>(len);
        const std::complex<double> wl(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w(1);
            for (std::size_t j = 0; j < len / 2; ++j) {
                const std::complex<double> u = a[i + j], v = a[i + j + len / 2] * w;
                a[i + j] = u + v;
                a[i + j + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}

// Mean power spectrum of all channels: Hann-windowed frames of 8192 samples, half overlapping.
constexpr std::size_t kFrame = 8192, kFrameHop = 4096;

template <typename Sample>
std::vector<double> PowerSpectrum(const std::vector<const std::vector<Sample>*>& channels) {
    const std::size_t n = channels.front()->size();
    std::vector<double> power(kFrame / 2, 0.0);
    std::vector<std::complex<double>> buf(kFrame);
    for (const auto* ch : channels)
        for (std::size_t start = 0;; start += kFrameHop) {
            for (std::size_t k = 0; k < kFrame; ++k) {
                const double w = 0.5 - 0.5 * std::cos(2 * kPi * static_cast<double>(k) / kFrame);
                buf[k] = start + k < n ? (*ch)[start + k] * w : 0.0;
            }
            Fft(buf);
            for (std::size_t k = 1; k < kFrame / 2; ++k) power[k] += std::norm(buf[k]);
            if (start + kFrame >= n) break;
        }
    return power;
}

// Share of the power below 200 Hz, with each bin weighted by `weight` (a filter's power response).
template <typename Weight>
double LowShareOf(const std::vector<double>& power, int rate, Weight weight) {
    double low = 0, all = 0;
    for (std::size_t k = 1; k < power.size(); ++k) {
        const double f = static_cast<double>(k) * rate / kFrame;
        const double e = power[k] * weight(f);
        all += e;
        if (f < 200.0) low += e;
    }
    return all > 0 ? low / all : 0.0;
}

template <typename Sample>
double LowShare(const std::vector<const std::vector<Sample>*>& channels, int rate) {
    return LowShareOf(PowerSpectrum(channels), rate, [](double) { return 1.0; });
}

template <typename Sample>
LoudnessReport Measure(const std::vector<const std::vector<Sample>*>& channels, int rate, bool loop,
                       bool lowShare = true) {
    LoudnessReport r;
    if (channels.empty() || channels.front()->empty()) return r;
    const std::size_t n = channels.front()->size();
    const std::size_t hop = static_cast<std::size_t>(rate / 10);
    const std::size_t hops = (n + hop - 1) / hop;  // the last one padded with silence
    std::vector<double> hopPower(hops, 0.0);
    double peak = 0;
    for (const auto* ch : channels) {
        Biquad shelf, highPass;
        KWeighting(rate, shelf, highPass);
        for (std::size_t i = 0; i < n; ++i) {
            const double y = highPass(shelf((*ch)[i]));
            hopPower[i / hop] += y * y;
        }
        for (float p : PeakTrack(*ch, loop)) peak = std::max(peak, static_cast<double>(p));
    }
    r.truePeak = 20.0 * std::log10(std::max(peak, 1e-6));
    // Windows of `length` hops every hop; a piece shorter than a window is one window padded with silence.
    auto windows = [&](std::size_t length) {
        std::vector<double> powers;
        double sum = 0;
        for (std::size_t i = 0; i < hops; ++i) {
            sum += hopPower[i];
            if (i >= length) sum -= hopPower[i - length];
            if (i + 1 >= length) powers.push_back(sum / static_cast<double>(length * hop));
        }
        if (powers.empty()) powers.push_back(sum / static_cast<double>(length * hop));
        return powers;
    };
    const std::vector<double> blocks = windows(4);
    for (double p : blocks) r.momentaryMax = std::max(r.momentaryMax, ToLufs(p));
    for (double p : windows(30)) r.shortTermMax = std::max(r.shortTermMax, ToLufs(p));
    auto gatedMean = [&](double gate) {
        double sum = 0;
        std::size_t count = 0;
        for (double p : blocks)
            if (ToLufs(p) > gate) {
                sum += p;
                ++count;
            }
        return count ? sum / static_cast<double>(count) : 0.0;
    };
    const double ungated = gatedMean(-70.0);
    if (ungated > 0) r.integrated = ToLufs(gatedMean(ToLufs(ungated) - 10.0));
    r.momentaryMax = std::max(r.momentaryMax, -70.0);
    r.shortTermMax = std::max(r.shortTermMax, -70.0);
    if (lowShare) r.lowShare = LowShare(channels, rate);
    return r;
}

LoudnessReport MeasureStereo(const std::vector<double>& left, const std::vector<double>& right, int rate, bool loop) {
    return Measure<double>({&left, &right}, rate, loop, false);
}

// A low shelf at 200 Hz (the cookbook's, slope 1).
Biquad LowShelfFilter(int rate, double gainDb) {
    const double a = std::pow(10.0, gainDb / 40.0), w0 = 2 * kPi * 200.0 / rate;
    const double cs = std::cos(w0), alpha = std::sin(w0) / 2 * std::sqrt(2.0), sa = 2 * std::sqrt(a) * alpha;
    const double a0 = (a + 1) + (a - 1) * cs + sa;
    Biquad f;
    f.b0 = a * ((a + 1) - (a - 1) * cs + sa) / a0;
    f.b1 = 2 * a * ((a - 1) - (a + 1) * cs) / a0;
    f.b2 = a * ((a + 1) - (a - 1) * cs - sa) / a0;
    f.a1 = -2 * ((a - 1) + (a + 1) * cs) / a0;
    f.a2 = ((a + 1) + (a - 1) * cs - sa) / a0;
    return f;
}

// The filter's power gain at frequency f.
double PowerResponse(const Biquad& b, double f, int rate) {
    const std::complex<double> z = std::polar(1.0, -2 * kPi * f / rate);
    const std::complex<double> h = (b.b0 + b.b1 * z + b.b2 * z * z) / (1.0 + b.a1 * z + b.a2 * z * z);
    return std::norm(h);
}

// A loop is filtered twice round and the second lap kept, so the filter's state where the loop
// wraps is the one it has at the end.
std::vector<double> Filtered(const std::vector<double>& x, Biquad f, bool loop) {
    if (loop)
        for (double v : x) f(v);
    std::vector<double> y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) y[i] = f(x[i]);
    return y;
}

// Look-ahead limiter: the gain at every sample stays at or below what keeps the 4x oversampled
// peaks within `ceiling` (linear) 1.5 ms either side, moves smoothly down and recovers over ~80 ms.
void Limit(std::vector<double>& left, std::vector<double>& right, int rate, bool loop, double ceiling) {
    const long n = static_cast<long>(left.size());
    if (n == 0) return;
    const long w = std::max(1L, static_cast<long>(0.0015 * rate));
    const long pad = std::min(n, static_cast<long>(2 * rate));  // warm-up of the recovery round a loop
    const long m = n + 2 * pad;
    const std::vector<float> peakL = PeakTrack(left, loop), peakR = PeakTrack(right, loop);
    // A sample's gain scales the stretch of signal on either side of it.
    auto peakAround = [&](long i) {
        double p = 0;
        for (long j : {i - 1, i}) {
            if (loop) j = ((j % n) + n) % n;
            else if (j < 0 || j >= n) continue;
            p = std::max({p, static_cast<double>(peakL[static_cast<std::size_t>(j)]),
                          static_cast<double>(peakR[static_cast<std::size_t>(j)])});
        }
        return p;
    };
    std::vector<double> need(static_cast<std::size_t>(m), 1.0);
    for (long e = 0; e < m; ++e) {
        const long i = e - pad;
        if (!loop && (i < 0 || i > n)) continue;
        const double p = peakAround(i);
        if (p > ceiling) need[static_cast<std::size_t>(e)] = ceiling / p;
    }
    // Smallest need within w either side (a monotonic queue), then its mean over the same span:
    // every sample whose window holds a peak is at or below that peak's need.
    std::vector<double> low(static_cast<std::size_t>(m));
    std::deque<long> q;
    for (long e = 0; e < m + w; ++e) {
        if (e < m) {
            while (!q.empty() && need[static_cast<std::size_t>(q.back())] >= need[static_cast<std::size_t>(e)])
                q.pop_back();
            q.push_back(e);
        }
        const long centre = e - w;
        if (centre < 0) continue;
        while (q.front() < centre - w) q.pop_front();
        low[static_cast<std::size_t>(centre)] = need[static_cast<std::size_t>(q.front())];
    }
    std::vector<double> prefix(static_cast<std::size_t>(m) + 1, 0.0);
    for (long e = 0; e < m; ++e)
        prefix[static_cast<std::size_t>(e) + 1] =
            prefix[static_cast<std::size_t>(e)] + low[static_cast<std::size_t>(e)];
    const double recover = 1.0 - std::exp(-1.0 / (0.08 * rate));
    double g = 1.0;
    for (long e = 0; e < m; ++e) {
        const long a = std::max(0L, e - w), b = std::min(m - 1, e + w);
        const double smooth = (prefix[static_cast<std::size_t>(b) + 1] - prefix[static_cast<std::size_t>(a)]) /
                              static_cast<double>(b - a + 1);
        g = std::min(smooth, g + (1.0 - g) * recover);
        const long i = e - pad;
        if (i >= 0 && i < n) {
            left[static_cast<std::size_t>(i)] *= g;
            right[static_cast<std::size_t>(i)] *= g;
        }
    }
}

void Scale(std::vector<double>& x, double factor) {
    for (double& v : x) v *= factor;
}

}  // namespace

LoudnessReport MeasureLoudness(const std::vector<std::vector<float>>& channels, int rate) {
    std::vector<const std::vector<float>*> ptrs;
    for (const auto& c : channels) ptrs.push_back(&c);
    if (ptrs.empty()) return {};
    return Measure<float>(ptrs, rate, false);
}

LoudnessReport MeasureLoudness(const Audio& audio) {
    if (audio.right.empty()) return MeasureLoudness(std::vector<std::vector<float>>{audio.left}, audio.rate);
    return MeasureLoudness(std::vector<std::vector<float>>{audio.left, audio.right}, audio.rate);
}

void BalanceLevels(std::vector<double>& left, std::vector<double>& right, int rate, bool loop, LevelKind kind) {
    // Bass: find the gentlest shelf that brings the low share under the ceiling. The shelf's effect
    // on the share follows from the piece's spectrum and the filter's response.
    const std::vector<double> power = PowerSpectrum<double>({&left, &right});
    auto shareAt = [&](double db) {
        const Biquad shelf = LowShelfFilter(rate, db);
        return LowShareOf(power, rate, [&](double f) { return PowerResponse(shelf, f, rate); });
    };
    if (shareAt(0.0) > kLowShareCeiling) {
        double lo = -12.0, hi = 0.0;
        if (shareAt(lo) > kLowShareCeiling)
            throw std::runtime_error("the low share stays above " + std::to_string(kLowShareCeiling) +
                                     " even with 12 dB less bass: lighten the low voices of the score");
        for (int k = 0; k < 20; ++k) {
            const double mid = (lo + hi) / 2;
            (shareAt(mid) > kLowShareCeiling ? hi : lo) = mid;
        }
        left = Filtered(left, LowShelfFilter(rate, lo), loop);
        right = Filtered(right, LowShelfFilter(rate, lo), loop);
    }
    LoudnessReport r = MeasureStereo(left, right, rate, loop);
    if (r.momentaryMax <= -70.0) return;  // silence stays silence
    const double target = kind == LevelKind::Music ? kMusicLoudness : kEffectLoudness;
    auto level = [&](const LoudnessReport& m) { return kind == LevelKind::Music ? m.integrated : m.momentaryMax; };
    // Gain to the target, then the limiter; limiting lowers the loudness a little, so go round again.
    const double ceiling = std::pow(10.0, (kTruePeakCeiling - 0.2) / 20.0);
    for (int round = 0; round < 6; ++round) {
        // A gain moves every figure by as many decibels: measure again only after limiting.
        const double gainDb = target - level(r);
        Scale(left, std::pow(10.0, gainDb / 20.0));
        Scale(right, std::pow(10.0, gainDb / 20.0));
        r.integrated += gainDb;
        r.momentaryMax += gainDb;
        r.shortTermMax += gainDb;
        r.truePeak += gainDb;
        if (r.truePeak <= kTruePeakCeiling - 0.2) return;
        Limit(left, right, rate, loop, ceiling);
        r = MeasureStereo(left, right, rate, loop);
        if (std::abs(level(r) - target) < 0.1 && r.truePeak <= kTruePeakCeiling) return;
    }
    if (r.truePeak > kTruePeakCeiling) {
        const double down = std::pow(10.0, (kTruePeakCeiling - r.truePeak) / 20.0);
        Scale(left, down);
        Scale(right, down);
    }
}

}  // namespace assetgen
