#include "dsp/PartitionedConvolver.h"

#include <algorithm>
#include <cstring>

void PartitionedConvolver::prepare(int numChannels, int newKernelLength, int maxBlockSize)
{
    kernelLength = juce::nextPowerOfTwo(std::max(1, newKernelLength));
    // One partition per typical block keeps the per-block work at one forward and one inverse
    // transform; it never exceeds the kernel so short kernels stay a single partition.
    partition = std::min(kernelLength, std::max(64, juce::nextPowerOfTwo(std::max(1, maxBlockSize))));
    numPartitions = kernelLength / partition;
    bins = partition + 1;

    const int fftSize = 2 * partition;
    fft = std::make_unique<juce::dsp::FFT>(juce::roundToInt(std::log2((double)fftSize)));
    work.assign((size_t)(2 * fftSize), 0.0f);
    kernelSpectra.assign((size_t)numPartitions * (size_t)bins, {});

    state.resize((size_t)std::max(1, numChannels));
    for (auto& c : state)
    {
        c.window.assign((size_t)fftSize, 0.0f);
        c.history.assign((size_t)numPartitions * (size_t)bins, {});
        c.tailSum.assign((size_t)bins, {});
    }

    const float unit = 1.0f;
    setKernel(&unit, 1);
    reset();
}

void PartitionedConvolver::setKernel(const float* kernel, int length) noexcept
{
    if (fft == nullptr)
        return;

    length = std::clamp(length, 0, kernelLength);
    auto* w = work.data();

    for (int p = 0; p < numPartitions; ++p)
    {
        std::fill(work.begin(), work.end(), 0.0f);
        const int start = p * partition;
        const int count = std::clamp(length - start, 0, partition);
        if (count > 0)
            std::memcpy(w, kernel + start, sizeof(float) * (size_t)count);

        fft->performRealOnlyForwardTransform(w, true);
        std::copy_n(reinterpret_cast<const Complex*>(w), bins, spectrumOf(kernelSpectra, p));
    }

    // The completed windows must now be weighed with the new kernel.
    for (auto& c : state)
        updateTailSum(c);
}

void PartitionedConvolver::reset() noexcept
{
    position = 0;
    newest = 0;
    for (auto& c : state)
    {
        std::fill(c.window.begin(), c.window.end(), 0.0f);
        std::fill(c.history.begin(), c.history.end(), Complex{});
        std::fill(c.tailSum.begin(), c.tailSum.end(), Complex{});
    }
}

void PartitionedConvolver::updateTailSum(Channel& c) noexcept
{
    std::fill(c.tailSum.begin(), c.tailSum.end(), Complex{});

    // The window completed j partitions ago meets kernel partition j.
    for (int j = 1; j < numPartitions; ++j)
    {
        const int slot = ((newest - (j - 1)) % numPartitions + numPartitions) % numPartitions;
        const Complex* x = spectrumOf(c.history, slot);
        const Complex* h = spectrumOf(kernelSpectra, j);
        Complex* acc = c.tailSum.data();
        for (int k = 0; k < bins; ++k)
            acc[k] += x[k] * h[k];
    }
}

void PartitionedConvolver::processChunk(Channel& c, float* samples, int numSamples) noexcept
{
    std::memcpy(c.window.data() + partition + position, samples, sizeof(float) * (size_t)numSamples);

    // The part of the partition still to come is zero in the window; it only reaches outputs
    // after this chunk, which are recomputed when their samples arrive.
    auto* w = work.data();
    std::memcpy(w, c.window.data(), sizeof(float) * (size_t)(2 * partition));
    std::fill(work.begin() + 2 * partition, work.end(), 0.0f);
    fft->performRealOnlyForwardTransform(w, true);

    auto* spectrum = reinterpret_cast<Complex*>(w);
    const bool completes = position + numSamples == partition;
    if (completes)
        std::copy_n(spectrum, bins, spectrumOf(c.history, (newest + 1) % numPartitions));

    const Complex* h0 = spectrumOf(kernelSpectra, 0);
    const Complex* tail = c.tailSum.data();
    for (int k = 0; k < bins; ++k)
        spectrum[k] = spectrum[k] * h0[k] + tail[k];

    fft->performRealOnlyInverseTransform(w);
    std::memcpy(samples, w + partition + position, sizeof(float) * (size_t)numSamples);
}

void PartitionedConvolver::process(float* const* channels, int numChannels, int numSamples) noexcept
{
    if (fft == nullptr)
        return;

    const int used = std::min(numChannels, (int)state.size());
    int done = 0;

    while (done < numSamples)
    {
        const int chunk = std::min(numSamples - done, partition - position);

        for (int ch = 0; ch < used; ++ch)
            processChunk(state[(size_t)ch], channels[ch] + done, chunk);

        position += chunk;
        done += chunk;

        if (position == partition)
        {
            position = 0;
            newest = (newest + 1) % numPartitions;
            for (int ch = 0; ch < used; ++ch)
            {
                auto& c = state[(size_t)ch];
                std::memmove(c.window.data(), c.window.data() + partition, sizeof(float) * (size_t)partition);
                std::fill(c.window.begin() + partition, c.window.end(), 0.0f);
                updateTailSum(c);
            }
        }
    }
}
