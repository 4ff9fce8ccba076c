#include "analysis/LoudnessReport.h"

#include "analysis/KWeighting.h"
#include "analysis/LoudnessHistogram.h"
#include "analysis/LoudnessMeter.h"
#include "analysis/TruePeakMeter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int kMaxChannels = LoudnessMeter::kMaxChannels;
constexpr int kTruePeakChunk = 4096;

/** Highest momentary and short-term loudness over windows that start every 10 ms.

    The live meter's 100 ms step can miss the loudest window of a short burst by up to 50 ms (0.6 LU
    on a 400 ms burst); offline there is time to look ten times as often.
*/
struct WindowMaxima
{
    float momentary = LoudnessReport::kNoLevel;
    float shortTerm = LoudnessReport::kNoLevel;

    WindowMaxima(const juce::AudioBuffer<float>& audio, int numChannels, double sampleRate)
    {
        const int step = std::max(1, (int)std::lround(sampleRate / 100.0));
        const int numSteps = audio.getNumSamples() / step;

        std::vector<KWeightingFilter> filters((size_t)numChannels);
        const auto coefficients = KWeightingCoefficients::design(sampleRate);
        for (auto& f : filters)
            f.setCoefficients(coefficients);

        std::vector<double> stepMeanSquares((size_t)numSteps);
        for (int s = 0; s < numSteps; ++s)
        {
            double sum = 0.0;
            for (int ch = 0; ch < numChannels; ++ch)
                sum += filters[(size_t)ch].processAndSumSquares(audio.getReadPointer(ch, s * step), step);
            stepMeanSquares[(size_t)s] = sum / step;
        }

        momentary = highestWindow(stepMeanSquares, 40);
        shortTerm = highestWindow(stepMeanSquares, 300);
    }

    static float highestWindow(const std::vector<double>& steps, int windowSteps)
    {
        double best = 0.0;
        for (size_t end = (size_t)windowSteps; end <= steps.size(); ++end)
        {
            double sum = 0.0;
            for (size_t i = end - (size_t)windowSteps; i < end; ++i)
                sum += steps[i];
            best = std::max(best, sum / windowSteps);
        }
        return best > 1.0e-12 ? (float)LoudnessHistogram::toLufs(best) : LoudnessReport::kNoLevel;
    }
};

float toDecibels(float linear)
{
    return linear > 0.0f ? 20.0f * std::log10(linear) : LoudnessReport::kNoLevel;
}
} // namespace

LoudnessReport LoudnessReport::measure(const juce::AudioBuffer<float>& audio, double sampleRate)
{
    const juce::ScopedNoDenormals noDenormals;
    LoudnessReport report;
    const int numChannels = std::min(audio.getNumChannels(), kMaxChannels);
    if (numChannels <= 0 || audio.getNumSamples() <= 0 || !(sampleRate > 0.0))
        return report;

    LoudnessMeter loudness;
    loudness.prepare(sampleRate, numChannels, kTruePeakChunk);
    loudness.process(audio);
    report.integratedLufs = loudness.integrated.load();
    report.loudnessRangeLu = loudness.loudnessRange.load();

    const WindowMaxima maxima(audio, numChannels, sampleRate);
    report.maxMomentaryLufs = maxima.momentary;
    report.maxShortTermLufs = maxima.shortTerm;

    TruePeakMeter truePeak;
    truePeak.prepare(sampleRate, numChannels, kTruePeakChunk);
    truePeak.process(audio);
    // Let the interpolator's delay line run out, so peaks between the last samples count too.
    juce::AudioBuffer<float> tail(numChannels, 2 * truePeak.getLatencySamples() + 8);
    tail.clear();
    truePeak.process(tail);
    report.truePeakDbtp = truePeak.hold.load();

    float samplePeak = 0.0f;
    for (int ch = 0; ch < numChannels; ++ch)
        samplePeak = std::max(samplePeak, audio.getMagnitude(ch, 0, audio.getNumSamples()));
    report.samplePeakDbfs = toDecibels(samplePeak);

    return report;
}
