#include <gtest/gtest.h>

#include "EveryVectorTarget.h"
#include "dsp/ComplexMultiplyAdd.h"

#include <juce_core/juce_core.h>

#include <complex>
#include <vector>

namespace
{
using Complex = std::complex<float>;

std::vector<Complex> randomSpectrum(int n, juce::Random& r)
{
    std::vector<Complex> v((size_t)n);
    for (auto& c : v)
        c = {2.0f * r.nextFloat() - 1.0f, 2.0f * r.nextFloat() - 1.0f};
    return v;
}

// The spectrum of a real signal: bins 0 and n / 2 real, bin n - k the conjugate of bin k.
std::vector<Complex> realSignalSpectrum(int n, juce::Random& r)
{
    auto h = randomSpectrum(n, r);
    h[0] = {h[0].real(), 0.0f};
    if (n > 1)
        h[(size_t)n / 2] = {h[(size_t)n / 2].real(), 0.0f};
    for (int k = 1; k < n / 2; ++k)
        h[(size_t)(n - k)] = std::conj(h[(size_t)k]);
    return h;
}
} // namespace

TEST(ComplexMultiplyAdd, BothFormsGiveTheFullProductOnEveryVectorTarget)
{
    // Sizes below, at and above one vector of every instruction set, so the vector loops, their
    // remainders and the mirrored upper half all run.
    onEveryVectorTarget([] {
        for (int n : {1, 2, 4, 8, 16, 32, 64, 128, 2048})
        {
            SCOPED_TRACE(n);
            juce::Random r(n);
            const auto h = realSignalSpectrum(n, r);
            const auto x = randomSpectrum(n, r);
            const auto start = randomSpectrum(n, r);

            std::vector<Complex> half((size_t)realSpectrumSize(n), Complex(7.0f, 7.0f));
            storeRealSpectrum(h.data(), n, half.data());
            ASSERT_EQ(realSpectrumSize(n) % 8, 0) << "spectra stored one after another must stay aligned";
            for (int k = n / 2 + 1; k < realSpectrumSize(n); ++k)
                EXPECT_EQ(half[(size_t)k], Complex{}) << "padding bin " << k;

            auto full = start, fromHalf = start;
            complexMultiplyAdd(full.data(), x.data(), h.data(), n);
            complexMultiplyAddRealKernel(fromHalf.data(), x.data(), half.data(), n);
            for (int k = 0; k < n; ++k)
            {
                const auto expected = std::complex<double>(start[(size_t)k]) +
                                      std::complex<double>(x[(size_t)k]) * std::complex<double>(h[(size_t)k]);
                EXPECT_NEAR(full[(size_t)k].real(), expected.real(), 1.0e-5) << "bin " << k;
                EXPECT_NEAR(full[(size_t)k].imag(), expected.imag(), 1.0e-5) << "bin " << k;
                EXPECT_NEAR(fromHalf[(size_t)k].real(), expected.real(), 1.0e-5) << "bin " << k;
                EXPECT_NEAR(fromHalf[(size_t)k].imag(), expected.imag(), 1.0e-5) << "bin " << k;
            }
        }
    });
}

TEST(ComplexMultiplyAdd, TheStoredHalfIsTheMeanOfEachConjugatePair)
{
    // A transform of a real signal gives conjugate pairs only up to rounding; the half kept is the
    // mean of each pair, and the bins that must be real are.
    const std::vector<Complex> full{{1.0f, 1e-7f}, {2.0f, 3.0f}, {4.0f, -2e-7f}, {2.5f, -2.5f}};
    std::vector<Complex> half((size_t)realSpectrumSize(4));
    storeRealSpectrum(full.data(), 4, half.data());
    EXPECT_EQ(half[0], Complex(1.0f, 0.0f));
    EXPECT_EQ(half[1], Complex(2.25f, 2.75f));
    EXPECT_EQ(half[2], Complex(4.0f, 0.0f));
}
