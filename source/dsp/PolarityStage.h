#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Click-free polarity inversion of the first two channels.

    Each channel's gain ramps linearly between +1 and -1 over 5 ms, passing through silence rather than
    jumping, and a ramp interrupted by a new request continues from wherever it is. Channels beyond the
    second are never touched: the flip is a stereo-pair tool.
*/
class PolarityStage
{
public:
    enum Mode
    {
        off = 0,
        flipLeft = 1,
        flipRight = 2
    };

    static constexpr double rampSeconds = 0.005;

    void process(juce::AudioBuffer<float>& buffer, int mode, double sampleRate) noexcept;

    /** Sets the gains for mode at once, for the start of playback, where there is nothing to ramp from. */
    void jumpTo(int mode) noexcept
    {
        gains = {mode == flipLeft ? -1.0f : 1.0f, mode == flipRight ? -1.0f : 1.0f};
    }

    float getGain(int channel) const noexcept { return gains[(size_t)channel]; }

private:
    std::array<float, 2> gains{1.0f, 1.0f};
};
