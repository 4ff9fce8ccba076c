#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Stereo pink noise (Paul Kellet's economy filter over white noise), at about -12 dBFS RMS: the programme
// the throughput comparisons feed every instance.
inline juce::AudioBuffer<float> pinkNoise(int numSamples)
{
    juce::AudioBuffer<float> out(2, numSamples);
    juce::Random random(20240514);
    for (int ch = 0; ch < 2; ++ch)
    {
        float b0 = 0, b1 = 0, b2 = 0;
        auto* x = out.getWritePointer(ch);
        for (int i = 0; i < numSamples; ++i)
        {
            const float white = random.nextFloat() * 2.0f - 1.0f;
            b0 = 0.99765f * b0 + white * 0.0990460f;
            b1 = 0.96300f * b1 + white * 0.2965164f;
            b2 = 0.57000f * b2 + white * 1.0526913f;
            x[i] = 0.12f * (b0 + b1 + b2 + white * 0.1848f);
        }
    }
    return out;
}
