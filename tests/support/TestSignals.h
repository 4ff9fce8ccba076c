#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace testsignals
{
/** A sine of the given peak amplitude on every channel, phase-continuous from sample `start`. */
void fillSine(juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, float amplitude,
              juce::int64 start = 0);

/** Deterministic white noise in [-amplitude, amplitude], independent per channel. */
void fillNoise(juce::AudioBuffer<float>& buffer, float amplitude, juce::int64 seed);

/** Deterministic pink noise (equal power in every octave): white noise in [-amplitude, amplitude] through
    Paul Kellet's refined pink filter, which stays within 0.05 dB of the pink slope above 9 Hz at
    44.1 kHz (and proportionally higher at higher rates), scaled by 0.11 so its peaks stay near the white
    noise's. Successive fills continue one stream. */
class PinkNoise
{
public:
    PinkNoise(float whiteAmplitude, juce::int64 seed) : amplitude(whiteAmplitude), random(seed) {}

    float next() noexcept;
    /** The next samples, the same on every channel. */
    void fill(juce::AudioBuffer<float>& buffer) noexcept;

private:
    double amplitude;
    juce::Random random;
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, b3 = 0.0, b4 = 0.0, b5 = 0.0, b6 = 0.0;
};

/** The true peak (linear, over all channels) read at 32 points per sample by a long Kaiser-windowed sinc
    (128 taps, flat within 0.001 dB to 22 kHz at 48 kHz), in double precision, with silence before
    and after the buffer. A reference for meters, slow by design: it interpolates only between samples
    where either neighbour reaches a quarter of the sample peak, since no signal these tests use
    overshoots its neighbours by 12 dB. */
double referenceTruePeak(const juce::AudioBuffer<float>& buffer);

/** Largest absolute difference between two buffers over their common channels and samples. */
float maxAbsDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);
} // namespace testsignals
