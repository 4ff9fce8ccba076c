#pragma once

#include "analysis/MixProblemDetector.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>

namespace mixproblemtest
{
/** The zones' levels in bar order as digits, "002000" for MUD alone flagged as a problem. */
inline std::string levels(const MixProblemDetector& detector)
{
    std::string out;
    for (const auto& zone : detector.getZones())
        out += char('0' + zone.level);
    return out;
}

/** Boosts every channel of `audio` with a +9 dB Bell at `hz` of the given Q: a real excess in a mix. */
inline void addBell(juce::AudioBuffer<float>& audio, double sampleRate, double hz, double q)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        juce::IIRFilter bell;
        bell.setCoefficients(
            juce::IIRCoefficients::makePeakFilter(sampleRate, hz, q, juce::Decibels::decibelsToGain(9.0f)));
        bell.processSamples(audio.getWritePointer(ch), audio.getNumSamples());
    }
}
} // namespace mixproblemtest
