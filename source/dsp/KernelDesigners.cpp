#include "dsp/KernelDesigners.h"
#include "dsp/EQProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kTwoPi = 6.283185307179586476925286766559;
constexpr double kPi = 3.1415926535897932384626433832795;
constexpr double kSafeFloorHz = 120.0;
constexpr double kSafeFullHz = 350.0;
} // namespace

void KernelDesignWorkspace::prepare(int newOrder)
{
    order = newOrder;
    const auto n = (size_t)getLength();
    fft = makeJuceFft(order);
    spectrum.assign(n, {});
    timeDomain.assign(n, {});
    kernel.assign(n, 0.0f);
}

void KernelDesignWorkspace::inverseTransform() noexcept
{
    fft->perform(spectrum.data(), timeDomain.data(), true);
}

const std::vector<float>& LinearPhaseKernelDesigner::design(const EQProcessor& eq, double fs) noexcept
{
    if (fft == nullptr)
        return kernel;

    const int n = getLength();
    const int h = n / 2;
    const double binHz = fs / n;

    // The DC bin borrows the first bin's frequency: the band filters' response at exactly 0 Hz
    // (a low cut's zero) would otherwise drag the whole kernel's mean.
    spectrum[0] = {(float)eq.getMagnitudeAt(std::max(binHz, 1.0)), 0.0f};
    for (int i = 1; i <= h; ++i)
    {
        const double f = i * binHz;
        const float m = (f >= 1.0 && f < fs / 2.0) ? (float)eq.getMagnitudeAt(f) : 0.0f;
        spectrum[(size_t)i] = {m, 0.0f};
        if (i < h)
            spectrum[(size_t)(n - i)] = {m, 0.0f};
    }

    inverseTransform();

    for (int k = 0; k < n; ++k)
    {
        const double window = 0.5 * (1.0 - std::cos(kTwoPi * k / (n - 1)));
        kernel[(size_t)k] = (float)(timeDomain[(size_t)((k + h) % n)].real() * window);
    }
    return kernel;
}

const std::vector<float>& AllPassKernelDesigner::design(const EQProcessor& eq, double fs, int mode) noexcept
{
    if (fft == nullptr)
        return kernel;

    const int n = getLength();
    const int h = n / 2;
    const double binHz = fs / n;

    for (int i = 0; i <= h; ++i)
    {
        const double f = i * binHz;
        double angle = 0.0;
        if (f >= 1.0 && f < fs / 2.0)
        {
            const auto response = eq.getResponseAt(f);
            angle = -std::atan2(response.imag(), response.real());
            if (mode == safe)
                angle *= std::clamp((f - kSafeFloorHz) / (kSafeFullHz - kSafeFloorHz), 0.0, 1.0);
        }
        const std::complex<float> x((float)std::cos(angle), (float)std::sin(angle));
        spectrum[(size_t)i] = x;
        if (i >= 1 && i < h)
            spectrum[(size_t)(n - i)] = std::conj(x);
    }

    inverseTransform();

    const int taper = std::max(1, n / 10);
    for (int k = 0; k < n; ++k)
    {
        double w = 1.0;
        if (k < taper)
            w = 0.5 * (1.0 - std::cos(kPi * k / taper));
        else if (k >= n - taper)
            w = 0.5 * (1.0 - std::cos(kPi * (n - 1 - k) / taper));
        kernel[(size_t)k] = (float)(timeDomain[(size_t)((k + h) % n)].real() * w);
    }
    return kernel;
}
