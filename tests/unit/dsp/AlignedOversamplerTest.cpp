#include <gtest/gtest.h>

#include "dsp/AlignedOversampler.h"
#include "dsp/PartitionedConvolver.h"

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

TEST(PartitionedConvolver, PublishedKernelIsCrossFadedInWithoutAStep)
{
    // From a unit gain to a gain of 0.5: on a constant input the output glides linearly from 1 to
    // 0.5 over the fade and stays there; nothing is taken before the next block starts.
    const int fade = 256, block = 64;
    PartitionedConvolver conv;
    conv.prepare(2, 512, block, fade);
    const float half = 0.5f;

    std::vector<float> left(block), right(block);
    float* channels[2] = {left.data(), right.data()};
    std::vector<float> out;
    for (int b = 0; b < 16; ++b)
    {
        std::fill(left.begin(), left.end(), 1.0f);
        std::fill(right.begin(), right.end(), -1.0f);
        if (b == 2)
            conv.publish(&half, 1);
        conv.process(channels, 2, block);
        for (int i = 0; i < block; ++i)
        {
            ASSERT_NEAR(right[(size_t)i], -left[(size_t)i], 1.0e-5f);
            out.push_back(left[(size_t)i]);
        }
    }
    EXPECT_FALSE(conv.isChangingKernel());
    EXPECT_EQ(conv.getCurrentKernelLength(), 1);
    for (int n = 0; n < (int)out.size(); ++n)
    {
        const int intoFade = n - 2 * block + 1;
        const float expected = 1.0f - 0.5f * juce::jlimit(0.0f, 1.0f, (float)intoFade / (float)fade);
        ASSERT_NEAR(out[(size_t)n], expected, 1.0e-4f) << n;
    }
}
