/*
 * Checks a complex transform against a direct double-precision DFT for sizes 1 to 2048. The
 * forward spectrum must match bin by bin, the unscaled inverse must return n times the input, and
 * the input must come through unchanged. Each run reads and writes at offset n inside aligned
 * buffers of 3n, and a second prepare must leave only the newer size in use.
 */
#include <gtest/gtest.h>

#include "fft/FftwComplexTransform.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
using Complex = std::complex<float>;

// Reference spectrum by the definition y[k] = Σ x[t]·e^(−2πikt/n), summed in double so its own
// rounding stays far under the tolerance; n² terms stay cheap even at 2048.
std::vector<std::complex<double>> directDft(const Complex* x, int n)
{
    std::vector<std::complex<double>> y((size_t)n);
    for (int k = 0; k < n; ++k)
        for (int t = 0; t < n; ++t)
            y[(size_t)k] += std::complex<double>(x[t]) * std::polar(1.0, -2.0 * juce::MathConstants<double>::pi * k * t / n);
    return y;
}
} // namespace

// Sizes below and above the point where the plans start to need aligned arrays; each transform runs
// at an offset into a larger buffer, as the convolver's rings of spectra do.
class FftwComplexTransformSizes : public ::testing::TestWithParam<int>
{
};

TEST_P(FftwComplexTransformSizes, MatchesTheDftAndInvertsWithoutScalingAtAnOffsetIntoABuffer)
{
    const int n = GetParam();
    FftwComplexTransform fft;
    fft.prepare(n);
    ASSERT_TRUE(fft.isPrepared());
    ASSERT_EQ(fft.getSize(), n);

    const size_t offset = (size_t)n; // the second of three back-to-back arrays
    // Three arrays of n each, so the one at offset n has neighbours on both sides.
    FftwComplexTransform::AlignedBuffer in(3 * (size_t)n), spectrum(3 * (size_t)n), back(3 * (size_t)n);
    juce::Random r(n);
    for (auto& v : in)
        v = {2.0f * r.nextFloat() - 1.0f, 2.0f * r.nextFloat() - 1.0f};
    const std::vector<Complex> original(in.begin(), in.end());

    fft.forward(in.data() + offset, spectrum.data() + offset);
    fft.inverseUnscaled(spectrum.data() + offset, back.data() + offset);

    EXPECT_EQ(std::vector<Complex>(in.begin(), in.end()), original) << "the input is preserved";
    const auto expected = directDft(original.data() + offset, n);
    // Each bin sums n terms, so the error allowed grows with n: n = 2048 allows about 0.02.
    const double tolerance = 1.0e-5 * n;
    for (int k = 0; k < n; ++k)
    {
        const auto i = offset + (size_t)k;
        ASSERT_NEAR(spectrum[i].real(), expected[(size_t)k].real(), tolerance) << "bin " << k;
        ASSERT_NEAR(spectrum[i].imag(), expected[(size_t)k].imag(), tolerance) << "bin " << k;
        // inverseUnscaled omits the 1/n, so the round trip gives n times the input.
        ASSERT_NEAR(back[i].real(), n * original[i].real(), tolerance) << "sample " << k;
        ASSERT_NEAR(back[i].imag(), n * original[i].imag(), tolerance) << "sample " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(PowersOfTwo, FftwComplexTransformSizes, ::testing::Values(1, 2, 4, 8, 128, 2048));

TEST(FftwComplexTransform, PreparingAgainReplacesThePlans)
{
    FftwComplexTransform fft;
    EXPECT_FALSE(fft.isPrepared());
    fft.prepare(256);
    fft.prepare(64);
    EXPECT_EQ(fft.getSize(), 64);

    // After preparing 256 and then 64, an impulse must give every bin exactly 1 + 0i over 64 bins,
    // which only the 64-point size produces here.
    FftwComplexTransform::AlignedBuffer impulse(64), spectrum(64);
    impulse[0] = 1.0f;
    fft.forward(impulse.data(), spectrum.data());
    for (const auto& bin : spectrum)
        EXPECT_EQ(bin, Complex(1.0f, 0.0f));
}
