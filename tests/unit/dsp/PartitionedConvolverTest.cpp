#include <gtest/gtest.h>

#include "dsp/PartitionedConvolver.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
std::vector<float> randomSignal(int length, juce::int64 seed)
{
    juce::Random r(seed);
    std::vector<float> x((size_t)length);
    for (auto& v : x)
        v = 2.0f * r.nextFloat() - 1.0f;
    return x;
}

std::vector<double> directConvolution(const std::vector<float>& kernel, const std::vector<float>& input)
{
    std::vector<double> y(input.size(), 0.0);
    for (size_t n = 0; n < input.size(); ++n)
        for (size_t k = 0; k < kernel.size() && k <= n; ++k)
            y[n] += (double)kernel[k] * input[n - k];
    return y;
}
} // namespace

TEST(PartitionedConvolver, MatchesDirectConvolutionForAnyBlockSizes)
{
    const int kernelLength = 1024, total = 5000;
    const auto kernel = randomSignal(kernelLength, 3);
    const auto input = randomSignal(total, 4);
    const auto expected = directConvolution(kernel, input);

    for (int maxBlock : {64, 256, 1000})
    {
        PartitionedConvolver conv;
        conv.prepare(1, kernelLength, maxBlock);
        conv.setKernel(kernel.data(), kernelLength);
        std::vector<float> out = input;
        const int sizes[] = {1, 17, 64, 3, maxBlock, 200};
        int pos = 0, s = 0;
        while (pos < total)
        {
            const int n = std::min({sizes[s++ % 6], maxBlock, total - pos});
            float* ch = out.data() + pos;
            conv.process(&ch, 1, n);
            pos += n;
        }
        for (int n = 0; n < total; ++n)
            ASSERT_NEAR(out[(size_t)n], expected[(size_t)n], 2.0e-3)
                << "block " << maxBlock << " sample " << n;
    }
}

TEST(PartitionedConvolver, KernelSwapKeepsTheHistory)
{
    // After a swap the output is the new kernel over the whole past input, not a fresh start.
    const int kernelLength = 512;
    std::vector<float> a((size_t)kernelLength, 0.0f), b((size_t)kernelLength, 0.0f);
    a[0] = 1.0f;
    b[300] = 1.0f; // a delay of 300

    std::vector<float> input(2048);
    juce::Random r(8);
    for (auto& x : input)
        x = r.nextFloat();

    PartitionedConvolver conv;
    conv.prepare(1, kernelLength, 128);
    conv.setKernel(a.data(), kernelLength);
    std::vector<float> out = input;
    for (int pos = 0; pos < 2048; pos += 128)
    {
        if (pos == 1024)
            conv.setKernel(b.data(), kernelLength);
        float* ch = out.data() + pos;
        conv.process(&ch, 1, 128);
    }
    for (int n = 1024; n < 2048; ++n)
        ASSERT_NEAR(out[(size_t)n], input[(size_t)(n - 300)], 1.0e-5f) << n;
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

TEST(PartitionedConvolver, SettlesOntoTheHostsBlockStartsAfterAnOddBlock)
{
    // One odd block, then steady blocks of the partition size: the partitions move onto the block
    // starts (so each block is one transform pair again) and the output stays the exact convolution.
    const int kernelLength = 2048, block = 256;
    const auto kernel = randomSignal(kernelLength, 5);
    const auto input = randomSignal(6000, 6);
    const auto expected = directConvolution(kernel, input);

    PartitionedConvolver conv;
    conv.prepare(2, kernelLength, block);
    conv.setKernel(kernel.data(), kernelLength);
    ASSERT_EQ(conv.getPartitionSize(), block);

    std::vector<float> left = input, right(input.size());
    std::transform(input.begin(), input.end(), right.begin(), [](float v) { return -0.5f * v; });
    int pos = 0, call = 0;
    while (pos < (int)input.size())
    {
        const int n = std::min(call++ == 1 ? 100 : block, (int)input.size() - pos);
        float* channels[2] = {left.data() + pos, right.data() + pos};
        conv.process(channels, 2, n);
        pos += n;
    }
    EXPECT_EQ(conv.getRealignmentCount(), 1);
    for (size_t n = 0; n < input.size(); ++n)
    {
        ASSERT_NEAR(left[n], expected[n], 2.0e-3) << n;
        ASSERT_NEAR(right[n], -0.5 * expected[n], 1.0e-3) << n;
    }
}

namespace
{
struct StereoRun
{
    std::vector<float> left, right;
};

// Feeds two channels through in blocks taken from `sizes` in turn; before the block that starts at
// `swapAt`, `beforeBlock` runs (to change the kernel).
template <typename BeforeBlock>
StereoRun runStereo(PartitionedConvolver& conv, const std::vector<float>& left, const std::vector<float>& right,
                    const std::vector<int>& sizes, int swapAt, BeforeBlock&& beforeBlock)
{
    StereoRun out{left, right};
    int pos = 0;
    for (size_t s = 0; pos < (int)left.size(); ++s)
    {
        int n = std::min(sizes[s % sizes.size()], (int)left.size() - pos);
        if (pos < swapAt && pos + n > swapAt)
            n = swapAt - pos;
        if (pos == swapAt)
            beforeBlock();
        float* channels[2] = {out.left.data() + pos, out.right.data() + pos};
        conv.process(channels, 2, n);
        pos += n;
    }
    return out;
}

std::vector<float> scaledKernel(int length, juce::int64 seed)
{
    auto kernel = randomSignal(length, seed);
    for (auto& v : kernel)
        v /= std::sqrt((float)length);
    return kernel;
}

int largest(const std::vector<int>& sizes)
{
    return *std::max_element(sizes.begin(), sizes.end());
}
} // namespace

TEST(PartitionedConvolver, StereoMatchesDirectConvolutionForKernelLengthsAndBlockSequences)
{
    const std::vector<std::vector<int>> blockSequences = {{1}, {7}, {64}, {513}, {4096}, {64, 1, 7, 513, 200, 64, 4096, 3}};
    for (int kernelLength : {1, 700, 4096, 16384})
    {
        const int total = kernelLength + 9000;
        const auto kernel = scaledKernel(kernelLength, kernelLength);
        const auto left = randomSignal(total, 11), right = randomSignal(total, 12);
        const auto expectedLeft = directConvolution(kernel, left), expectedRight = directConvolution(kernel, right);

        for (const auto& sizes : blockSequences)
        {
            PartitionedConvolver conv;
            conv.prepare(2, kernelLength, largest(sizes));
            conv.setKernel(kernel.data(), kernelLength);
            const auto out = runStereo(conv, left, right, sizes, -1, [] {});
            for (int n = 0; n < total; ++n)
            {
                ASSERT_NEAR(out.left[(size_t)n], expectedLeft[(size_t)n], 2.0e-4)
                    << "kernel " << kernelLength << " first block " << sizes[0] << " sample " << n;
                ASSERT_NEAR(out.right[(size_t)n], expectedRight[(size_t)n], 2.0e-4)
                    << "kernel " << kernelLength << " first block " << sizes[0] << " sample " << n;
            }
        }
    }
}

TEST(PartitionedConvolver, LongKernelsAtSmallBlocksRunInTailLevels)
{
    // The case the tail levels exist for; the exactness tests above and below only mean something
    // for the non-uniform path if it is taken.
    PartitionedConvolver conv;
    conv.prepare(2, 4096, 64);
    EXPECT_EQ(conv.getPartitionSize(), 64);
    EXPECT_GT(conv.getNumTailLevels(), 0);
}

TEST(PartitionedConvolver, KernelChangedMidStreamAppliesToTheWholePastInput)
{
    // setKernel at an odd sample is exact from that sample on; publish() fades linearly from the old
    // kernel's output to the new one's, both over the same input, and then stays on the new one.
    const int kernelLength = 4096, total = 20000, swapAt = 9001, fade = 1500;
    const auto a = scaledKernel(kernelLength, 21), b = scaledKernel(kernelLength, 22);
    const auto left = randomSignal(total, 23), right = randomSignal(total, 24);
    const auto aLeft = directConvolution(a, left), bLeft = directConvolution(b, left);
    const auto aRight = directConvolution(a, right), bRight = directConvolution(b, right);
    const std::vector<int> sizes = {64, 37, 64, 1, 200};

    for (bool published : {false, true})
    {
        PartitionedConvolver conv;
        conv.prepare(2, kernelLength, largest(sizes), fade);
        conv.setKernel(a.data(), kernelLength);
        const auto out = runStereo(conv, left, right, sizes, swapAt, [&] {
            if (published)
                conv.publish(b.data(), kernelLength);
            else
                conv.setKernel(b.data(), kernelLength);
        });
        EXPECT_FALSE(conv.isChangingKernel());
        for (int n = 0; n < total; ++n)
        {
            const double g = n < swapAt ? 0.0 : published ? std::min(1.0, (double)(n - swapAt + 1) / fade) : 1.0;
            const auto i = (size_t)n;
            ASSERT_NEAR(out.left[i], aLeft[i] + g * (bLeft[i] - aLeft[i]), 2.0e-4) << "published " << published << " sample " << n;
            ASSERT_NEAR(out.right[i], aRight[i] + g * (bRight[i] - aRight[i]), 2.0e-4) << "published " << published << " sample " << n;
        }
    }
}
