#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace testsignals
{
/** A sine of the given peak amplitude on every channel, phase-continuous from sample `start`. */
void fillSine(juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, float amplitude,
              juce::int64 start = 0);

/** Deterministic white noise in [-amplitude, amplitude], independent per channel. */
void fillNoise(juce::AudioBuffer<float>& buffer, float amplitude, juce::int64 seed);

/** Largest absolute difference between two buffers over their common channels and samples. */
float maxAbsDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);
} // namespace testsignals
