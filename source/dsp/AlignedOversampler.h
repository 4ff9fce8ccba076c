#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>

/**
    Oversampling by 2, 4 or 8 with JUCE's equiripple half-band FIR stages (maximum quality), whose
    latency is a whole number of host samples without any interpolation.

    The cascade's own latency is fractional in host samples. JUCE's integer-latency option rounds it
    up with a fractional all-pass delay at the host rate, which smears the top octave. Here the
    fraction is made up instead by a whole-sample delay at the oversampled rate, applied before
    decimation: on a signal band-limited by the up-sampler, that is an exact fractional delay, so a
    flat curve stays a clean delayed copy of the input.

    prepare() allocates; the processing calls never do.
*/
class AlignedOversampler
{
public:
    /** Prepares for factor 2^order (1 ... 3) and host blocks of at most maxHostBlock samples. */
    void prepare(int numChannels, int order, int maxHostBlock);

    void reset() noexcept;

    /** Latency of up- and down-sampling together, in host samples. */
    int getLatencySamples() const noexcept { return latency; }
    /** The whole-sample delay at the oversampled rate that makes the latency whole (0 ... factor - 1). */
    int getAlignmentSamples() const noexcept { return alignment; }
    int getFactor() const noexcept { return factor; }

    /** Up-samples a host block (at most the prepared size); the result lives until processDown(). */
    juce::dsp::AudioBlock<float> processUp(const juce::dsp::AudioBlock<const float>& input) noexcept;

    /** Aligns the block returned by the last processUp() and down-samples it into output. */
    void processDown(juce::dsp::AudioBlock<float>& output) noexcept;

private:
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampling;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None> alignDelay;
    juce::dsp::AudioBlock<float> upsampled;
    int factor = 1;
    int latency = 0;
    int alignment = 0;
};
