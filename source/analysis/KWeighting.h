#pragma once

/** The K-weighting of loudness measurement: the revised low-frequency B-curve high-pass followed by the
    high-frequency shelf, each a biquad run in transposed direct form II in float.

    The two sections are designed from the analogue parameters that reproduce the published 48 kHz
    coefficients exactly, so every sample rate gets the same curve (+0.691 dB at 997 Hz, which the
    -0.691 offset of the loudness formula cancels).
*/
struct KWeightingCoefficients
{
    // Numerator b0, b1, b2 and denominator a1, a2 (a0 normalised to 1).
    float highPass[5]{};
    float shelf[5]{};

    static KWeightingCoefficients design(double sampleRate) noexcept;
};

class KWeightingFilter
{
public:
    void setCoefficients(const KWeightingCoefficients& c) noexcept { coeffs = c; }
    void reset() noexcept { shelfS1 = shelfS2 = highPassS1 = highPassS2 = 0.0f; }

    /** Filters `numSamples` samples and returns the sum of the squared outputs. */
    double processAndSumSquares(const float* input, int numSamples) noexcept;

    /** True when the filter state holds only finite values (a NaN or infinity fed in would stay forever). */
    bool isStateFinite() const noexcept;

private:
    KWeightingCoefficients coeffs;
    float shelfS1 = 0.0f, shelfS2 = 0.0f;
    float highPassS1 = 0.0f, highPassS2 = 0.0f;
};
