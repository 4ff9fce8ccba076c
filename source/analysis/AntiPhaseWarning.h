#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>

/** Raises a warning after 0.7 s of accumulated, audible anti-phase output.

    Time with a correlation below -0.4 accumulates; any other time drains the accumulator four times
    faster, so brief phasey moments in otherwise healthy material do not trip it. Signals below
    -80 dBFS never count: the correlation of near-silence is noise.
*/
class AntiPhaseWarning
{
public:
    static constexpr float correlationLimit = -0.4f;
    static constexpr float presenceThreshold = 0.0001f;
    static constexpr double triggerSeconds = 0.7;
    static constexpr double drainRate = 4.0;

    void update(const juce::AudioBuffer<float>& block, float correlation, double sampleRate) noexcept;

    double getAccumulatedSeconds() const noexcept { return phaseWarnSeconds; }

    std::atomic<bool> phaseWarning{false};

private:
    double phaseWarnSeconds = 0.0;
};
