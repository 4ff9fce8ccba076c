#pragma once

#include "dsp/EQProcessor.h"

#include <cmath>
#include <complex>
#include <vector>

// Small measuring tools shared by the engine tests: they look at the engine only from the
// outside (audio in, audio out, responses).
namespace eqtest
{
constexpr double kPi = 3.14159265358979323846;

inline double toDb(double linear)
{
    return 20.0 * std::log10(linear);
}
inline double toDb(std::complex<double> h)
{
    return toDb(std::abs(h));
}

/** Discrete-time Fourier transform of a finite signal at one frequency. */
inline std::complex<double> dtftAt(const std::vector<float>& x, double frequency, double sampleRate)
{
    const double w = 2.0 * kPi * frequency / sampleRate;
    std::complex<double> sum;
    for (size_t n = 0; n < x.size(); ++n)
        sum += (double)x[n] * std::polar(1.0, -w * (double)n);
    return sum;
}

/** Runs a buffer through the engine in blocks of blockSize samples. */
inline void processInBlocks(EQProcessor& eq, juce::AudioBuffer<float>& buffer, int blockSize)
{
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = std::min(blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        eq.process(view);
    }
}

/** Impulse responses of both channels for the given per-channel impulse heights. */
inline std::vector<std::vector<float>> impulseResponses(EQProcessor& eq, int length, float left, float right,
                                                        int blockSize = 512)
{
    juce::AudioBuffer<float> buffer(2, length);
    buffer.clear();
    buffer.setSample(0, 0, left);
    buffer.setSample(1, 0, right);
    processInBlocks(eq, buffer, blockSize);

    std::vector<std::vector<float>> out(2);
    for (int ch = 0; ch < 2; ++ch)
        out[(size_t)ch].assign(buffer.getReadPointer(ch), buffer.getReadPointer(ch) + length);
    return out;
}

inline double rms(const juce::AudioBuffer<float>& buffer, int channel, int start, int numSamples)
{
    double sum = 0.0;
    for (int i = start; i < start + numSamples; ++i)
        sum += (double)buffer.getSample(channel, i) * buffer.getSample(channel, i);
    return std::sqrt(sum / numSamples);
}

/** Configures a band completely; the engine must be prepared afterwards (or glide there). */
inline void setBand(EQBand& band, int type, float freq, float gainDb, float q, int slopeDbPerOct = 12,
                    int channelMode = EQBand::stereo)
{
    band.setEnabled(true);
    band.setType(type);
    band.setTargetFrequency(freq);
    band.setTargetGain(gainDb);
    band.setTargetQ(q);
    band.setSlope(slopeDbPerOct);
    band.setChannelMode(channelMode);
}

/** An engine whose bands are all switched off, so each test switches on only what it needs. */
inline void disableAllBands(EQProcessor& eq)
{
    for (int i = 0; i < EQProcessor::numBands; ++i)
        eq.getBand(i).setEnabled(false);
}
} // namespace eqtest
