#include "analysis/MixProblemReport.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr float kNoLevelDb = -120.0f;

// The analyser's window fills after four hops, and its smoothed levels, rising from the floor, come
// within a few hundredths of a dB of the programme's after six more.
constexpr int kSettlingHops = SpectrumAnalyzer::kFftSize / SpectrumAnalyzer::kHopSize + 6;

/** The output analyser's smoothed spectrum averaged in dB over every hop of the programme that is loud
    enough to judge (the mean over 60 Hz ... 16 kHz at least the detector's silence level), or the
    analyser's floor when no hop is. Averaging dB keeps the spectrum's shape whatever the programme's
    loudness does over time. */
MixProblemDetector::Spectrum longTermSpectrum(const juce::AudioBuffer<float>& audio, int numChannels,
                                              double sampleRate)
{
    SpectrumAnalyzer analyser;
    analyser.prepare(sampleRate);
    const int lo = MixProblemDetector::binFor(60.0, sampleRate);
    const int hi = MixProblemDetector::binFor(16000.0, sampleRate);

    std::vector<double> sum((size_t)MixProblemDetector::kNumBins, 0.0);
    int counted = 0;
    int hops = 0;
    // Hop by hop, so each push ends with exactly one new transform.
    constexpr int hopSize = SpectrumAnalyzer::kHopSize;
    for (int start = 0; start + hopSize <= audio.getNumSamples(); start += hopSize)
    {
        const juce::AudioBuffer<float> hop(const_cast<float* const*>(audio.getArrayOfReadPointers()),
                                           numChannels, start, hopSize);
        analyser.pushSamples(hop);
        if (++hops <= kSettlingHops)
            continue;
        const auto spectrum = analyser.getSmoothedSpectrum();
        if (MixProblemDetector::meanDb(spectrum, lo, hi) < MixProblemDetector::kSilenceDb)
            continue;
        for (size_t k = 0; k < sum.size(); ++k)
            sum[k] += spectrum[k];
        ++counted;
    }

    MixProblemDetector::Spectrum average;
    for (size_t k = 0; k < average.size(); ++k)
        average[k] = counted > 0 ? (float)(sum[k] / counted) : kNoLevelDb;
    return average;
}

float levelDb(double sumOfSquares, int numSamples)
{
    const double power = sumOfSquares / numSamples;
    return power > 1.0e-12 ? (float)(10.0 * std::log10(power)) : kNoLevelDb;
}
} // namespace

MixProblemDetector MixProblemReport::measure(const juce::AudioBuffer<float>& audio, double sampleRate)
{
    const juce::ScopedNoDenormals noDenormals;
    MixProblemDetector detector;
    const int numChannels = std::min(audio.getNumChannels(), 2);
    const int n = audio.getNumSamples();
    if (numChannels <= 0 || n <= 0 || !(sampleRate > 0.0))
    {
        detector.analyseStereo(1.0f, kNoLevelDb, kNoLevelDb);
        return detector;
    }

    detector.analyseSpectrum(longTermSpectrum(audio, numChannels, sampleRate), sampleRate);

    const float* left = audio.getReadPointer(0);
    const float* right = audio.getReadPointer(numChannels - 1);
    double cross = 0.0, leftSquares = 0.0, rightSquares = 0.0;
    for (int i = 0; i < n; ++i)
    {
        cross += (double)left[i] * right[i];
        leftSquares += (double)left[i] * left[i];
        rightSquares += (double)right[i] * right[i];
    }
    const float leftDb = levelDb(leftSquares, n), rightDb = levelDb(rightSquares, n);
    // As the live meter does, silence counts as in phase rather than as a meaningless 0/0.
    const bool silent = leftDb <= kNoLevelDb && rightDb <= kNoLevelDb;
    const double correlation =
        silent ? 1.0 : cross / std::sqrt(std::max(leftSquares * rightSquares, 1.0e-18));
    detector.analyseStereo((float)juce::jlimit(-1.0, 1.0, correlation), leftDb, rightDb);
    return detector;
}
