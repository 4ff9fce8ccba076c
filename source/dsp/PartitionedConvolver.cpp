#include "dsp/PartitionedConvolver.h"
#include "dsp/ComplexMultiplyAdd.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

void PartitionedConvolver::prepare(int numChannels, int newKernelLength, int maxBlockSize, int fadeLength)
{
    juce::ignoreUnused(numChannels); // one or two channels share the complex signal either way
    kernelLength = juce::nextPowerOfTwo(std::max(1, newKernelLength));
    maxBlock = std::max(1, maxBlockSize);
    // One head partition per typical block keeps the per-block work at one forward and one inverse
    // transform; it never exceeds the kernel so short kernels stay a single partition.
    partition = std::min(kernelLength, std::max(64, juce::nextPowerOfTwo(maxBlock)));
    fadeSamples = std::max(1, fadeLength);

    // Tail levels: level i has partitions of partition * growth^i samples and starts at twice that,
    // where the partitions before it end. Each is used only where it costs less than running the
    // same taps in the partitions before it.
    std::array<int, kMaxTailLevels> sizes{};
    numLevels = chooseTailLevels(partition, kernelLength, sizes);
    numPartitions = (numLevels > 0 ? 2 * sizes[0] : kernelLength) / partition;
    fftSize = 2 * partition;

    fft.prepare(fftSize);
    kernelStride = realSpectrumSize(fftSize);

    const auto bins = (size_t)fftSize;
    size_t spectraSize = (size_t)numPartitions * (size_t)kernelStride;
    size_t largestTransform = bins;
    for (int l = 0; l < numLevels; ++l)
    {
        const int end = l + 1 < numLevels ? 2 * sizes[(size_t)l + 1] : kernelLength;
        auto& level = levels[(size_t)l];
        level.prepare(sizes[(size_t)l], (end - 2 * sizes[(size_t)l]) / sizes[(size_t)l]);
        levelOffsets[(size_t)l] = spectraSize;
        spectraSize += level.getSpectraSize();
        largestTransform = std::max(largestTransform, (size_t)(2 * sizes[(size_t)l]));
    }

    window.assign(bins, {});
    recent.assign((size_t)(numPartitions + 1) * (size_t)partition, {});
    history.assign((size_t)numPartitions * bins, {});
    for (auto* v : {&spectrum, &product, &output, &fadeOutput, &tail, &fadeTail})
        v->assign(bins, {});
    for (auto* v : {&designIn, &designOut})
        v->assign(largestTransform, {});
    for (auto* v : {&blockInput, &tailNow, &tailBefore})
        v->assign((size_t)maxBlock, {});
    for (auto& s : slots)
    {
        s.spectra.assign(spectraSize, {});
        s.length = 0;
    }
    for (auto& used : slotInUse)
        used.store(false);
    mailbox.store(-1);
    fading.store(false);
    current = -1;
    previous = -1;

    const float unit = 1.0f;
    setKernel(&unit, 1);
    reset();
}

int PartitionedConvolver::chooseTailLevels(int headPartition, int length, std::array<int, kMaxTailLevels>& sizes) noexcept
{
    // Cost per output sample, in spectrum-product bins: partitions of size p over `taps` taps cost
    // a forward and an inverse transform of 2p points every p samples plus taps / p products of 2p
    // bins. A transform point costs about kTransformCostPerPoint products per log2 of its size.
    const auto cost = [](double p, double taps) {
        return 2.0 * kTransformCostPerPoint * 2.0 * std::log2(2.0 * p) + 2.0 * taps / p;
    };

    int count = 0, bestCount = 0;
    double best = cost(headPartition, length);
    for (int size = headPartition * kLevelGrowth; count < kMaxTailLevels && 4 * size <= length; size *= kLevelGrowth)
    {
        sizes[(size_t)count++] = size;
        double total = cost(headPartition, 2 * sizes[0]);
        for (int l = 0; l < count; ++l)
        {
            const int end = l + 1 < count ? 2 * sizes[(size_t)l + 1] : length;
            total += cost(sizes[(size_t)l], end - 2 * sizes[(size_t)l]);
        }
        if (total < best)
        {
            best = total;
            bestCount = count;
        }
    }
    return bestCount;
}

int PartitionedConvolver::acquireFreeSlot() noexcept
{
    for (int s = 0; s < kNumSlots; ++s)
    {
        bool expected = false;
        if (slotInUse[(size_t)s].compare_exchange_strong(expected, true, std::memory_order_acq_rel))
            return s;
    }
    return -1;
}

void PartitionedConvolver::releaseSlot(int slot) noexcept
{
    if (slot >= 0)
        slotInUse[(size_t)slot].store(false, std::memory_order_release);
}

void PartitionedConvolver::writeSpectra(int slot, const float* kernel, int length, Complex* in, Complex* out) noexcept
{
    length = std::clamp(length, 0, kernelLength);
    auto& s = slots[(size_t)slot];
    s.length = length;

    // The inverse transforms leave out their 1 / fftSize; every spectrum they invert is a sum of
    // products with these, so the kernel carries it (a power of two: the scaling is exact).
    const float scale = 1.0f / (float)fftSize;
    for (int p = 0; p < numPartitions; ++p)
    {
        // Each kernel partition fills the first half of its window; the zero half makes the
        // circular product a linear one for the outputs that are kept.
        std::fill(in, in + fftSize, Complex{});
        const int start = p * partition;
        const int count = std::clamp(length - start, 0, partition);
        for (int i = 0; i < count; ++i)
            in[i] = Complex(kernel[start + i] * scale, 0.0f);

        fft.forward(in, out);
        storeRealSpectrum(out, fftSize, s.spectra.data() + (size_t)p * (size_t)kernelStride);
    }
    for (int l = 0; l < numLevels; ++l)
        levels[(size_t)l].writeKernelSpectra(kernel, length, s.spectra.data() + levelOffsets[(size_t)l], in, out);
}

void PartitionedConvolver::setKernel(const float* kernel, int length) noexcept
{
    if (! fft.isPrepared())
        return;

    const int slot = acquireFreeSlot();
    if (slot < 0)
        return; // cannot happen: at most four slots are ever held
    writeSpectra(slot, kernel, length, designIn.data(), designOut.data());
    releaseSlot(mailbox.exchange(-1, std::memory_order_acq_rel));
    switchTo(slot, false);
}

void PartitionedConvolver::publish(const float* kernel, int length) noexcept
{
    if (! fft.isPrepared())
        return;

    const int slot = acquireFreeSlot();
    if (slot < 0)
        return;
    writeSpectra(slot, kernel, length, designIn.data(), designOut.data());
    releaseSlot(mailbox.exchange(slot, std::memory_order_acq_rel));
}

void PartitionedConvolver::switchTo(int slot, bool fade) noexcept
{
    if (fade && current >= 0)
    {
        endFade();
        previous = current;
        std::swap(tail, fadeTail); // the outgoing kernel keeps the tail it had
        fadePosition = 0;
        fading.store(true, std::memory_order_release);
    }
    else
    {
        endFade();
        releaseSlot(current);
    }

    const bool keepPrevious = previous >= 0;
    current = slot;
    for (int l = 0; l < numLevels; ++l)
        levels[(size_t)l].setKernel(levelSpectra(current, l), keepPrevious);
    computeTail(current, tail);
    currentLength.store(slots[(size_t)slot].length, std::memory_order_relaxed);
}

void PartitionedConvolver::endFade() noexcept
{
    releaseSlot(previous);
    previous = -1;
    for (int l = 0; l < numLevels; ++l)
        levels[(size_t)l].dropPrevious();
    fading.store(false, std::memory_order_release);
}

void PartitionedConvolver::reset() noexcept
{
    position = 0;
    newest = 0;
    recentWrite = 0;
    lastBlockStart = 0;
    sameStartRun = 0;
    realignments = 0;
    std::fill(recent.begin(), recent.end(), Complex{});
    std::fill(window.begin(), window.end(), Complex{});
    std::fill(history.begin(), history.end(), Complex{});
    std::fill(tail.begin(), tail.end(), Complex{});
    std::fill(fadeTail.begin(), fadeTail.end(), Complex{});
    for (int l = 0; l < numLevels; ++l)
        levels[(size_t)l].reset();
    endFade();
}

void PartitionedConvolver::computeTail(int slot, AlignedBuffer& sum) noexcept
{
    std::fill(sum.begin(), sum.end(), Complex{});

    // The window completed j partitions ago meets kernel partition j.
    for (int j = 1; j < numPartitions; ++j)
    {
        const int ring = ((newest - (j - 1)) % numPartitions + numPartitions) % numPartitions;
        complexMultiplyAddRealKernel(sum.data(), history.data() + (size_t)ring * (size_t)fftSize,
                                     kernelPartition(slot, j), fftSize);
    }
}

void PartitionedConvolver::convolveChunk(int slot, const Complex* input, AlignedBuffer& sum, bool lastOfPartition,
                                         AlignedBuffer& out) noexcept
{
    // The sum of the older windows' products serves every chunk of the partition, so it is copied
    // before the newest window's product joins it; the last chunk uses it up in place (the partition
    // boundary computes it afresh), which spares a block that fills a whole partition the copy.
    Complex* acc = sum.data();
    if (!lastOfPartition)
    {
        std::copy(sum.begin(), sum.end(), product.begin());
        acc = product.data();
    }
    complexMultiplyAddRealKernel(acc, input, kernelPartition(slot, 0), fftSize);

    fft.inverseUnscaled(acc, out.data());
}

void PartitionedConvolver::processChunk(float* left, float* right, const Complex* input, const Complex* levelsNow,
                                        const Complex* levelsBefore, int numSamples) noexcept
{
    std::copy_n(input, numSamples, window.data() + partition + position);

    // The part of the partition still to come is zero in the window; it only reaches outputs
    // after this chunk, which are recomputed when their samples arrive. The chunk that completes the
    // partition transforms straight into the history slot the window keeps from now on.
    const bool last = position + numSamples == partition;
    Complex* windowSpectrum =
        last ? history.data() + (size_t)((newest + 1) % numPartitions) * (size_t)fftSize : spectrum.data();
    fft.forward(window.data(), windowSpectrum);

    convolveChunk(current, windowSpectrum, tail, last, output);
    Complex* y = output.data() + partition + position;
    if (numLevels > 0)
        for (int i = 0; i < numSamples; ++i)
            y[i] += levelsNow[i];

    if (previous < 0)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            left[i] = y[i].real();
            if (right != nullptr)
                right[i] = y[i].imag();
        }
        return;
    }

    convolveChunk(previous, windowSpectrum, fadeTail, last, fadeOutput);
    Complex* old = fadeOutput.data() + partition + position;
    if (numLevels > 0)
        for (int i = 0; i < numSamples; ++i)
            old[i] += levelsBefore[i];
    const float step = 1.0f / (float)fadeSamples;
    for (int i = 0; i < numSamples; ++i)
    {
        const float g = std::min(1.0f, (float)(fadePosition + i + 1) * step);
        const Complex mixed = old[i] + g * (y[i] - old[i]);
        left[i] = mixed.real();
        if (right != nullptr)
            right[i] = mixed.imag();
    }
    fadePosition += numSamples;
    if (fadePosition >= fadeSamples)
        endFade();
}

void PartitionedConvolver::process(float* const* channels, int numChannels, int numSamples, bool takePublished) noexcept
{
    if (! fft.isPrepared() || numChannels < 1 || numSamples < 1)
        return;

    // A plain load first: in steady playback the mailbox is empty, and a locked exchange every block
    // would cost more than the look.
    if (takePublished && previous < 0 && mailbox.load(std::memory_order_relaxed) >= 0)
    {
        const int slot = mailbox.exchange(-1, std::memory_order_acq_rel);
        if (slot >= 0)
            switchTo(slot, true);
    }

    // Blocks longer than prepared go through in prepared-size pieces, which the buffers hold.
    float* left = channels[0];
    float* right = numChannels > 1 ? channels[1] : nullptr;
    for (int done = 0; done < numSamples; done += maxBlock)
        processPiece(left + done, right != nullptr ? right + done : nullptr, std::min(maxBlock, numSamples - done));
}

void PartitionedConvolver::processPiece(float* left, float* right, int numSamples) noexcept
{
    // Blocks that keep starting at the same offset away from a partition boundary mean the host has
    // settled out of line with the partitions. A single whole-partition block among changing sizes
    // does not count: moving the grid costs a transform per partition.
    sameStartRun = position != 0 && position == lastBlockStart ? sameStartRun + 1 : 0;
    lastBlockStart = position;
    if (sameStartRun >= kSettledBlocks && numPartitions <= kMaxRealignPartitions)
        realignToBlockStart();

    const int ringSize = (int)recent.size();
    for (int i = 0; i < numSamples; ++i)
    {
        blockInput[(size_t)i] = Complex(left[i], right != nullptr ? right[i] : 0.0f);
        recent[(size_t)recentWrite] = blockInput[(size_t)i];
        recentWrite = recentWrite + 1 == ringSize ? 0 : recentWrite + 1;
    }

    // The tail levels see the whole piece first: their output never depends on the head's.
    if (numLevels > 0)
    {
        const bool withPrevious = previous >= 0;
        std::fill_n(tailNow.begin(), numSamples, Complex{});
        if (withPrevious)
            std::fill_n(tailBefore.begin(), numSamples, Complex{});
        for (int l = 0; l < numLevels; ++l)
            levels[(size_t)l].process(blockInput.data(), tailNow.data(), withPrevious ? tailBefore.data() : nullptr,
                                      numSamples);
    }

    int done = 0;
    while (done < numSamples)
    {
        const int chunk = std::min(numSamples - done, partition - position);
        processChunk(left + done, right != nullptr ? right + done : nullptr, blockInput.data() + done,
                     tailNow.data() + done, tailBefore.data() + done, chunk);
        position += chunk;
        done += chunk;

        if (position == partition)
        {
            position = 0;
            newest = (newest + 1) % numPartitions;
            std::copy(window.begin() + partition, window.end(), window.begin());
            std::fill(window.begin() + partition, window.end(), Complex{});
            computeTail(current, tail);
            if (previous >= 0)
                computeTail(previous, fadeTail);
        }
    }
}

void PartitionedConvolver::realignToBlockStart() noexcept
{
    // The input just before now, read back from the ring: sample `age` = 1 is the newest.
    const int ringSize = (int)recent.size();
    auto past = [&](int age) { return recent[(size_t)((recentWrite - age + 2 * ringSize) % ringSize)]; };

    // Window j (j = 0 the newest) covers the 2P samples ending j partitions before now; partitions
    // older than the ring are silence, as they were after reset().
    newest = 0;
    for (int j = 0; j < numPartitions; ++j)
    {
        for (int i = 0; i < fftSize; ++i)
        {
            const int age = j * partition + fftSize - i;
            window[(size_t)i] = age <= ringSize ? past(age) : Complex{};
        }
        const int ring = (numPartitions - j) % numPartitions;
        fft.forward(window.data(), history.data() + (size_t)ring * (size_t)fftSize);
    }

    // The current window: the newest full partition, then the empty one about to fill.
    for (int i = 0; i < partition; ++i)
        window[(size_t)i] = past(partition - i);
    std::fill(window.begin() + partition, window.end(), Complex{});
    position = 0;
    lastBlockStart = 0;
    sameStartRun = 0;

    computeTail(current, tail);
    if (previous >= 0)
        computeTail(previous, fadeTail);
    ++realignments;
}
