#include "analysis/KWeighting.h"

#include <cmath>

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Analogue parameters of the two sections; with the bilinear transform they give the published
// 48 kHz coefficients to full double precision.
constexpr double kShelfFrequency = 1681.974450955533;
constexpr double kShelfGainDb = 3.999843853973347;
constexpr double kShelfQ = 0.7071752369554196;
constexpr double kShelfMidGainExponent = 0.4996667741545416;
constexpr double kHighPassFrequency = 38.13547087602444;
constexpr double kHighPassQ = 0.5003270373238773;
} // namespace

KWeightingCoefficients KWeightingCoefficients::design(double sampleRate) noexcept
{
    KWeightingCoefficients c;

    {
        const double k = std::tan(kPi * kShelfFrequency / sampleRate);
        const double highGain = std::pow(10.0, kShelfGainDb / 20.0);
        const double midGain = std::pow(highGain, kShelfMidGainExponent);
        const double a0 = 1.0 + k / kShelfQ + k * k;
        c.shelf[0] = (float)((highGain + midGain * k / kShelfQ + k * k) / a0);
        c.shelf[1] = (float)(2.0 * (k * k - highGain) / a0);
        c.shelf[2] = (float)((highGain - midGain * k / kShelfQ + k * k) / a0);
        c.shelf[3] = (float)(2.0 * (k * k - 1.0) / a0);
        c.shelf[4] = (float)((1.0 - k / kShelfQ + k * k) / a0);
    }
    {
        // The high-pass numerator is not normalised: its slight passband gain is part of the curve
        // the -0.691 offset was fitted to.
        const double k = std::tan(kPi * kHighPassFrequency / sampleRate);
        const double a0 = 1.0 + k / kHighPassQ + k * k;
        c.highPass[0] = 1.0f;
        c.highPass[1] = -2.0f;
        c.highPass[2] = 1.0f;
        c.highPass[3] = (float)(2.0 * (k * k - 1.0) / a0);
        c.highPass[4] = (float)((1.0 - k / kHighPassQ + k * k) / a0);
    }
    return c;
}

double KWeightingFilter::processAndSumSquares(const float* input, int numSamples) noexcept
{
    const float hb0 = coeffs.highPass[0], hb1 = coeffs.highPass[1], hb2 = coeffs.highPass[2];
    const float ha1 = coeffs.highPass[3], ha2 = coeffs.highPass[4];
    const float sb0 = coeffs.shelf[0], sb1 = coeffs.shelf[1], sb2 = coeffs.shelf[2];
    const float sa1 = coeffs.shelf[3], sa2 = coeffs.shelf[4];

    float h1 = highPassS1, h2 = highPassS2, s1 = shelfS1, s2 = shelfS2;
    double sum = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = input[i];
        const float h = hb0 * x + h1;
        h1 = hb1 * x - ha1 * h + h2;
        h2 = hb2 * x - ha2 * h;

        const float y = sb0 * h + s1;
        s1 = sb1 * h - sa1 * y + s2;
        s2 = sb2 * h - sa2 * y;

        sum += (double)y * (double)y;
    }

    highPassS1 = h1;
    highPassS2 = h2;
    shelfS1 = s1;
    shelfS2 = s2;
    return sum;
}

bool KWeightingFilter::isStateFinite() const noexcept
{
    return std::isfinite(highPassS1) && std::isfinite(highPassS2) && std::isfinite(shelfS1) &&
           std::isfinite(shelfS2);
}
