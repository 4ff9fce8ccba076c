#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Loudness and peak figures of a whole programme, measured offline (for command-line tools).

    A level that does not exist (silence, or a programme shorter than the window it needs) is -120;
    a loudness range that cannot be formed (fewer than six short-term values above the gates) is 0.
*/
struct LoudnessReport
{
    static constexpr float kNoLevel = -120.0f;

    float integratedLufs = kNoLevel;
    float loudnessRangeLu = 0.0f;
    float maxMomentaryLufs = kNoLevel; // highest 400 ms loudness, windows at 10 ms steps
    float maxShortTermLufs = kNoLevel; // highest 3 s loudness, windows at 10 ms steps
    float truePeakDbtp = kNoLevel;
    float samplePeakDbfs = kNoLevel;

    /** Measures the first eight channels of `audio`, taken to be silent before and after. */
    static LoudnessReport measure(const juce::AudioBuffer<float>& audio, double sampleRate);
};
