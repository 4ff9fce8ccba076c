#pragma once

#include "analysis/LoudnessMeter.h"
#include "analysis/TruePeakMeter.h"

/** Integrated loudness and true peak of a programme fed to it block by block, in constant memory, so a
    render can be measured while it is written however long it is. Its gating blocks can be merged with
    other programmes' to gate several files as one album. */
class ProgrammeMeter
{
public:
    ProgrammeMeter(double sampleRate, int numChannels);

    void process(const juce::AudioBuffer<float>& block);

    /** Lets the true-peak interpolator's delay run out, so peaks between the last samples count too.
        Call once, after the last block. */
    void finish();

    float integratedLufs() const noexcept { return loudness.integrated.load(); }
    float truePeakDbtp() const noexcept { return truePeak.hold.load(); }
    float truePeakLinear() const noexcept { return truePeak.holdLinear.load(); }
    const LoudnessHistogram& gatingBlocks() const noexcept { return loudness.getGatingBlocks(); }

private:
    int numChannels;
    LoudnessMeter loudness;
    TruePeakMeter truePeak;
};
