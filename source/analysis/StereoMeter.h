#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>

/** Phase correlation, stereo width and per-channel RMS of the first two channels, with a 100 ms memory.

    The correlation is the ratio of leaky (unnormalised) sums of L*R, L^2 and R^2, so it shares the
    time constant of the smoothed powers without ever dividing by the sums' weight. Readers on other
    threads use only the published atomics.
*/
class StereoMeter
{
public:
    void prepare(double sampleRate);
    void process(const juce::AudioBuffer<float>& buffer) noexcept;

    std::atomic<float> correlation{1.0f};
    std::atomic<float> width{0.0f};
    std::atomic<float> absCorrelation{1.0f};
    std::atomic<float> leftLevel{-120.0f};
    std::atomic<float> rightLevel{-120.0f};

private:
    double crossSum = 0.0;
    double leftSquareSum = 0.0;
    double rightSquareSum = 0.0;
    float decay = 0.999f;
    double midPower = 0.0;
    double sidePower = 0.0;
    double smoothing = 0.999;
    double leftPower = 0.0;
    double rightPower = 0.0;
};
