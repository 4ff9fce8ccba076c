#include "dsp/PhaseFix.h"
#include "dsp/EQProcessor.h"

namespace
{
// Swaps a run of samples with the dry ring (out comes what went in delayLength samples ago) and
// blends the delayed dry signal towards the corrected one.
void blendRun(float* __restrict io, const float* __restrict corrected, float* __restrict delay, int n,
              float amount) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float delayed = delay[i];
        delay[i] = io[i];
        io[i] = delayed + amount * (corrected[i] - delayed);
    }
}
} // namespace

PhaseFix::PhaseFix() : KernelDesignThread("KELVO-PhaseFix") {}

PhaseFix::~PhaseFix()
{
    stop();
}

void PhaseFix::setUp(int osOrder, double fs, int maxProcessingBlock, int numChannels)
{
    stop();

    sampleRate = fs;
    order = 10 + juce::jmin(osOrder, 4);
    const int n = 1 << order;
    const int block = juce::jmax(16, maxProcessingBlock);
    const int channels = juce::jmax(1, numChannels);
    spec = {fs, (juce::uint32)block, (juce::uint32)channels};

    convolution.prepare(spec, n);
    if (designer.getOrder() != order || !designer.isPrepared())
        designer.prepare(order);

    delayLength = n / 2;
    latency = n / 2;
    dryDelay.setSize(channels, delayLength);
    dryDelay.clear();
    writeIndex = 0;
    wet.setSize(channels, block);

    active = true;
    // Designed here, so the first block after preparation is already corrected.
    rebuildNow();
    start();
}

void PhaseFix::tearDown()
{
    if (!active && dryDelay.getNumSamples() == 0)
        return;

    // Stopped first: the designer reads `active`.
    stop();
    active = false;
    convolution.reset();
    dryDelay.setSize(0, 0);
    wet.setSize(0, 0);
    writeIndex = 0;
}

void PhaseFix::design(bool inPlace)
{
    if (eq == nullptr || !active)
        return;

    const auto& kernel = designer.design(*eq, sampleRate, mode.load());
    const int n = (int)kernel.size();

    if (inPlace)
    {
        convolution.setKernelNow(kernel.data(), n);
    }
    else
    {
        convolution.publish(kernel.data(), n);
    }
}

void PhaseFix::process(juce::AudioBuffer<float>& buffer, bool offline) noexcept
{
    if (!active)
        return;

    const int channels = juce::jmin(dryDelay.getNumChannels(), wet.getNumChannels(), buffer.getNumChannels());
    const int total = buffer.getNumSamples();
    const int capacity = wet.getNumSamples();
    if (channels < 1 || total < 1 || capacity < 1)
        return;

    // A block longer than the prepared size goes through in prepared-size pieces: nothing is allocated
    // on the audio thread.
    for (int start = 0; start < total; start += capacity)
        processPiece(buffer.getArrayOfWritePointers(), channels, start, juce::jmin(capacity, total - start),
                     offline);
}

void PhaseFix::processPiece(float* const* channels, int numChannels, int start, int n, bool offline) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
        wet.copyFrom(ch, 0, channels[ch] + start, n);

    convolution.process(wet.getArrayOfWritePointers(), numChannels, n, offline);

    // The dry ring holds the last delayLength samples; the slot at the write position is the one written
    // delayLength samples ago. It is read and refilled in contiguous runs, which the compiler vectorises.
    const int ring = delayLength;
    const float mix = amount;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* io = channels[ch] + start;
        const float* corrected = wet.getReadPointer(ch);
        float* delay = dryDelay.getWritePointer(ch);
        int w = writeIndex;

        for (int done = 0; done < n;)
        {
            const int run = juce::jmin(n - done, ring - w);
            blendRun(io + done, corrected + done, delay + w, run, mix);
            done += run;
            w = w + run == ring ? 0 : w + run;
        }
    }
    writeIndex = (writeIndex + n) % ring;
}
