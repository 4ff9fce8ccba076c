#include "dsp/AlignedOversampler.h"

#include <cmath>

void AlignedOversampler::prepare(int numChannels, int order, int maxHostBlock)
{
    order = juce::jlimit(1, 3, order);
    factor = 1 << order;
    oversampling = std::make_unique<juce::dsp::Oversampling<float>>(
        (size_t)numChannels, (size_t)order, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, false);
    oversampling->initProcessing((size_t)juce::jmax(1, maxHostBlock));

    // Each stage's delay is whole at its own rate, so the cascade's is whole at the top rate.
    const double raw = (double)oversampling->getLatencyInSamples();
    const auto rawAtTop = (int)std::lround(raw * factor);
    latency = (rawAtTop + factor - 1) / factor;
    alignment = latency * factor - rawAtTop;

    alignDelay.setMaximumDelayInSamples(juce::jmax(1, alignment));
    alignDelay.prepare({48000.0 * factor, (juce::uint32)(juce::jmax(1, maxHostBlock) * factor), (juce::uint32)numChannels});
    alignDelay.setDelay((float)alignment);
    reset();
}

void AlignedOversampler::reset() noexcept
{
    if (oversampling != nullptr)
        oversampling->reset();
    alignDelay.reset();
}

juce::dsp::AudioBlock<float> AlignedOversampler::processUp(const juce::dsp::AudioBlock<const float>& input) noexcept
{
    upsampled = oversampling->processSamplesUp(input);
    return upsampled;
}

void AlignedOversampler::processDown(juce::dsp::AudioBlock<float>& output) noexcept
{
    if (alignment > 0)
        alignDelay.process(juce::dsp::ProcessContextReplacing<float>(upsampled));
    oversampling->processSamplesDown(output);
}
