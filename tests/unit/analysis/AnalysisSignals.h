#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

/** Programmes built from stretches of steady tone, as the loudness-meter compliance tests define them. */
namespace analysissignals
{
constexpr double kSilence = -1000.0;

struct Stretch
{
    double seconds;
    double peakDbfs; // per channel; kSilence for digital silence
};

inline int samplesFor(double seconds, double sampleRate)
{
    return (int)std::lround(seconds * sampleRate);
}

/** Stereo (or `channels`-wide) 1 kHz tone, phase-continuous across the stretches. */
inline juce::AudioBuffer<float> toneProgramme(const std::vector<Stretch>& stretches, double sampleRate,
                                              int channels = 2, double frequency = 1000.0)
{
    int total = 0;
    for (const auto& s : stretches)
        total += samplesFor(s.seconds, sampleRate);

    juce::AudioBuffer<float> out(channels, total);
    int pos = 0;
    for (const auto& s : stretches)
    {
        const int n = samplesFor(s.seconds, sampleRate);
        const double amplitude = s.peakDbfs <= kSilence ? 0.0 : std::pow(10.0, s.peakDbfs / 20.0);
        for (int i = 0; i < n; ++i, ++pos)
        {
            const auto v = (float)(amplitude * std::sin(juce::MathConstants<double>::twoPi * frequency * pos /
                                                        sampleRate));
            for (int ch = 0; ch < channels; ++ch)
                out.setSample(ch, pos, v);
        }
    }
    return out;
}

/** A non-owning view of `length` samples of `source` from `start`. */
inline juce::AudioBuffer<float> view(const juce::AudioBuffer<float>& source, int start, int length)
{
    return juce::AudioBuffer<float>(const_cast<float* const*>(source.getArrayOfReadPointers()),
                                    source.getNumChannels(), start, length);
}
} // namespace analysissignals
