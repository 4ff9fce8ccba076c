#pragma once

#include "dsp/EQBand.h"
#include "dsp/StereoCascade.h"
#include "dsp/EngineTables.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <complex>
#include <cstdint>
#include <vector>

/**
    The zero-latency equaliser engine: 24 minimum-phase bands with solo, channel routing
    and dynamics, plus input/output trims, automatic gain matching and a click-free
    bypass crossfade. Filters blocks in place at the processing rate.

    Threads: prepare() runs off the audio thread while process() cannot run (the owner
    serialises them). Setters are for the thread that calls process(). getMagnitudeAt()
    and getResponseAt() may be called from any thread at any time.
*/
class EQProcessor
{
public:
    static constexpr int numBands = kNumBands;

    EQProcessor();

    /** Sets the processing rate and channel count (1 or 2), re-prepares every band, resets
        auto gain, sizes the scratch storage for maxBlockSamples and jumps the bypass mix to
        the current bypass state. Allocates; call it off the audio thread. */
    void prepare(double newSampleRate, int newNumChannels, int maxBlockSamples);

    /** Filters the block in place. At most the first two channels are filtered; trims and
        make-up gain apply to every channel. Never allocates: a block longer than the
        prepared size is processed in prepared-size pieces. */
    void process(juce::AudioBuffer<float>& buffer) noexcept;

    /** Glides every band by numSamples (when at least 1) and rebuilds the dirty ones. Returns true
        when any band was rebuilt. */
    bool updateAllCoefficients(int numSamples) noexcept;

    /** Composite linear magnitude of the audible bands (the soloed ones while any solo is
        set); 1 while bypassed. Channel modes are ignored. Safe from any thread. */
    double getMagnitudeAt(double frequency) const noexcept;

    /** The composite magnitude's inputs read once: evaluating it at many frequencies gives what
        getMagnitudeAt() gives, without re-reading every band's coefficients for each frequency. */
    struct CompositeResponse
    {
        std::array<SharedCascade::Snapshot, kNumBands> bands{};
        int numIncluded = 0; // bands[0 .. numIncluded) take part; none when bypassed
        double magnitudeAt(double frequency) const noexcept;
    };
    CompositeResponse getCompositeResponse() const noexcept;

    /** Composite complex response, same selection as getMagnitudeAt(). Safe from any thread. */
    std::complex<double> getResponseAt(double frequency) const noexcept;

    //==============================================================================
    EQBand& getBand(int index) noexcept { return bands[index]; }
    const EQBand& getBand(int index) const noexcept { return bands[index]; }

    void setSolo(int band, bool shouldBeSoloed) noexcept
    {
        if (shouldBeSoloed == soloFlags[band].load(std::memory_order_relaxed))
            return;
        soloFlags[band].store(shouldBeSoloed, std::memory_order_relaxed);
        bandEdits.fetch_add(1, std::memory_order_relaxed);
    }
    bool isSolo(int band) const noexcept { return soloFlags[band].load(std::memory_order_relaxed); }

    /** Moves whenever a band or solo setting changes (see EQBand::countEditsIn): a caller that saw the
        same count before knows the bands are as it left them. */
    std::uint32_t getEditCount() const noexcept { return bandEdits.load(std::memory_order_relaxed); }

    /** True when the last block found every band on its targets, none dynamic, and nothing was edited
        since: no band is gliding, which a caller then knows without reading the 24 bands. False says
        nothing either way. For the thread that calls process(). */
    bool areBandsAtRest() const noexcept
    {
        return bandsAtRest && seenEdits == bandEdits.load(std::memory_order_relaxed);
    }

    void setExternalSidechain(int band, bool useSidechain) noexcept { extScFlags[band] = useSidechain; }
    bool isExternalSidechain(int band) const noexcept { return extScFlags[band]; }

    /** The sidechain input of the coming block, or nullptr; not owned. A buffer with no
        channels or fewer samples than the block counts as absent. */
    void setSidechain(const juce::AudioBuffer<float>* newSidechain) noexcept { sidechain = newSidechain; }

    void setInputGain(float dB) noexcept { inputGain = dB; }
    void setOutputGain(float dB) noexcept { outputGain = dB; }
    void setAutoGain(bool shouldBeOn) noexcept { autoGain = shouldBeOn; }
    void setBypass(bool shouldBeBypassed) noexcept
    {
        bypass.store(shouldBeBypassed, std::memory_order_relaxed);
    }

    /** Runs the bands with the plain one-section-at-a-time loop instead of the vector cascade: the
        reference the fast path is checked against. Not for the audio thread's steady state. */
    void setReferenceCascade(bool shouldUseReference) noexcept;

    /** 1 for the global "Mid/Side" channel mode, else 0. Kept for the owner; no stage reads it. */
    void setMidSideFlag(int flag) noexcept { midSideFlag = flag; }

    float getInputGain() const noexcept { return inputGain; }
    float getOutputGain() const noexcept { return outputGain; }
    bool isAutoGainOn() const noexcept { return autoGain; }
    bool isBypassed() const noexcept { return bypass.load(std::memory_order_relaxed); }
    int getMidSideFlag() const noexcept { return midSideFlag; }

    double getSampleRate() const noexcept { return sampleRate; }
    int getNumChannels() const noexcept { return numChannels; }
    double getAutoGainFactor() const noexcept { return autoGainFactor; }
    float getBypassMix() const noexcept { return bypassMix; }

private:
    struct Block
    {
        float* const* channels;
        int numChannels; // every channel of the buffer (trims and make-up gain)
        int filtered;    // the first one or two that are filtered and measured
        int start;
        int numSamples;
    };

    void processPiece(const Block& b, bool sidechainAvailable) noexcept;
    void runDynamics(const Block& b, bool sidechainAvailable) noexcept;
    void refreshBands(int numSamples) noexcept;
    void runBands(const Block& b, bool soloActive) noexcept;
    void rebuildChain(const Block& b, bool soloActive) noexcept;
    void runBandsReference(const Block& b, bool soloActive) noexcept;
    void runMidSideBand(EQBand& band, int state, const Block& b) noexcept;
    bool isAudible(int band, bool soloActive) const noexcept;
    void crossfadeToTarget(const Block& b, float targetMix) noexcept;
    bool anySolo() const noexcept;
    bool anyDynamicBand() const noexcept;

    static void applyTrim(float dB, const Block& b) noexcept;
    static void applyGain(float gain, const Block& b) noexcept;
    static double meanSquare(const Block& b) noexcept;

    double sampleRate = 44100.0;
    int numChannels = 2;
    std::atomic<bool> soloFlags[numBands]{};
    bool extScFlags[numBands]{};
    const juce::AudioBuffer<float>* sidechain = nullptr;
    float inputGain = 0.0f;
    float outputGain = 0.0f;
    bool autoGain = false;
    std::atomic<bool> bypass{false};
    int midSideFlag = 0;
    double inputPower = 0.0;
    double outputPower = 0.0;
    double autoGainFactor = 1.0;
    double autoGainCoeff = 0.999; // per sample; raised to the block length when used
    std::vector<float> detectorSignal, midSignal, sideSignal, sidechainSignal;
    juce::AudioBuffer<float> soloDry, bypassDry;
    float bypassMix = 0.0f;
    int capacity = 0;
    StereoCascade cascade;
    bool referenceCascade = false;

    // What lets a block leave the bands alone: every band edit bumps the count (EQBand::countEditsIn).
    // While it stands still and the last refresh found no band moving and none dynamic, the bands are
    // exactly as that refresh left them, and the chain built from them still holds.
    std::atomic<std::uint32_t> bandEdits{0};
    std::uint32_t seenEdits = 0;
    bool bandsAtRest = false;
    bool chainStale = true; // the chain no longer matches the bands' sections
    int chainFiltered = 0;  // the channel count the chain was built for
    bool dynamicActive = false;
    bool soloing = false;

    // Last: a block at rest reads the fields above and not the 32 KB of bands, so those fields share
    // a few cache lines instead of sitting on either side of the bands.
    EQBand bands[numBands];

    JUCE_DECLARE_NON_COPYABLE(EQProcessor)
};
