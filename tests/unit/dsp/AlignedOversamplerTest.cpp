#include <gtest/gtest.h>

#include "dsp/AlignedOversampler.h"

#include <cmath>
#include <vector>

namespace
{
/** Impulse response of up- and down-sampling with nothing in between, host blocks of `block`. */
std::vector<float> roundTripImpulseResponse(AlignedOversampler& os, int length, int block)
{
    std::vector<float> response((size_t)length, 0.0f);
    response[0] = 1.0f;
    for (int start = 0; start < length; start += block)
    {
        float* ptr = response.data() + start;
        juce::dsp::AudioBlock<float> chunk(&ptr, 1, (size_t)juce::jmin(block, length - start));
        os.processUp(chunk);
        os.processDown(chunk);
    }
    return response;
}
} // namespace

TEST(AlignedOversampler, RoundTripIsALinearPhaseDelayOfTheReportedWholeLatency)
{
    for (int order = 1; order <= 3; ++order)
    {
        SCOPED_TRACE("order " + std::to_string(order));
        AlignedOversampler os;
        os.prepare(1, order, 100);
        const int latency = os.getLatencySamples();
        EXPECT_GE(os.getAlignmentSamples(), 0);
        EXPECT_LT(os.getAlignmentSamples(), 1 << order);

        const auto h = roundTripImpulseResponse(os, 2 * latency + 64, 100);
        // A linear-phase filter centred on a whole sample: the peak is there and the response is
        // symmetric about it (JUCE's own rounding all-pass breaks exactly this symmetry).
        const auto peak = std::max_element(h.begin(), h.end()) - h.begin();
        EXPECT_EQ(peak, latency);
        float asymmetry = 0.0f;
        for (int k = 1; k <= latency; ++k)
            asymmetry = std::max(asymmetry, std::abs(h[(size_t)(latency + k)] - h[(size_t)(latency - k)]));
        EXPECT_LT(asymmetry, 1.0e-4f);
        EXPECT_NEAR(h[(size_t)latency], 1.0f, 0.1f);
    }
}
