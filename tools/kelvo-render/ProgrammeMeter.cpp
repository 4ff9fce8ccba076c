/*
 * Feeds each block to a loudness meter and a true-peak meter, both prepared with the same rate,
 * channel count and kChunk. finish then flushes the true-peak meter's delay with silence.
 */
#include "ProgrammeMeter.h"

namespace
{
constexpr int kChunk = 4096;
}

ProgrammeMeter::ProgrammeMeter(double sampleRate, int channels) : numChannels(channels)
{
    loudness.prepare(sampleRate, numChannels, kChunk);
    truePeak.prepare(sampleRate, numChannels, kChunk);
}

void ProgrammeMeter::process(const juce::AudioBuffer<float>& block)
{
    loudness.process(block);
    truePeak.process(block);
}

void ProgrammeMeter::finish()
{
    // Twice the latency plus 8 samples of silence pushes the last real samples through the
    // interpolator. Only the true-peak meter gets this tail, so the silence never enters the
    // loudness.
    juce::AudioBuffer<float> tail(numChannels, 2 * truePeak.getLatencySamples() + 8);
    tail.clear();
    truePeak.process(tail);
}
