#pragma once

#include "dsp/SharedCascade.h"

#include <atomic>
#include <complex>
#include <cstdint>

/**
    One second-order section in transposed direct form II, with filter memory for two
    channels (0 = left/mid/mono, 1 = right/side). Coefficients are stored divided by a0.
    A first-order section uses the same record with b2 = a2 = 0.
*/
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0;
    double a1 = 0.0, a2 = 0.0;
    double s1[2]{};
    double s2[2]{};

    /** Coefficients only: rebuilding a cascade must not disturb the running filter memory. */
    void setIdentity() noexcept;

    /** Takes unnormalised coefficients and stores them divided by a0. */
    void setCoefficients(double b0u, double b1u, double b2u, double a0u, double a1u, double a2u) noexcept;

    void resetState() noexcept;

    double processSample(double x, int state) noexcept
    {
        const double y = b0 * x + s1[state];
        s1[state] = b1 * x - a1 * y + s2[state];
        s2[state] = b2 * x - a2 * y;
        return y;
    }

    /** Filters in place; the state keeps double precision, the samples go back as float. */
    void process(float* samples, int numSamples, int state) noexcept;
};

/**
    One equaliser band: the settings written by the parameter synchronisation (targets),
    the working values that glide towards them, the minimum-phase cascade designed from
    the working values, and the state of the band's dynamic mode.

    Threads: everything that changes the band runs on the audio thread, or inside the
    reconfiguration that the audio thread cannot overlap. The graph and the kernel
    designers read the settings getters, getPublishedDynamicGain() and getResponseAt()
    concurrently; those read atomics or the SharedCascade copy and never block.
*/
class alignas(64) EQBand
{
public:
    static constexpr int maxSections = SharedCascade::maxSections;

    enum Type
    {
        bell = 0,
        lowShelf,
        highShelf,
        lowCut,
        highCut,
        notch,
        bandPass,
        tiltShelf
    };

    enum ChannelMode
    {
        stereo = 0,
        left,
        right,
        mid,
        side
    };

    /** dB per octave for the slope choice index (clamped to 0 ... 6). */
    static int slopeForChoice(int choice) noexcept;

    EQBand() noexcept;

    //==============================================================================
    /** Prepares the band for a new processing rate: no glide and no dynamic history
        carry over, the filter memory is cleared and the cascade is rebuilt. */
    void prepare(double newSampleRate, int newNumChannels) noexcept;

    /** The owner's count of edits: every change that can alter the band's sections, their filter
        memory or its place in the chain bumps it, so an owner whose count has not moved knows the band
        is as it left it without reading it. Null (the default) counts nothing. */
    void countEditsIn(std::atomic<std::uint32_t>* counter) noexcept { edits = counter; }

    //==============================================================================
    // Settings. Each setter marks the band dirty exactly when the cascade depends on the
    // value and it changed (floats compared exactly, so a NaN always counts as changed).
    void setEnabled(bool shouldBeEnabled) noexcept;
    void setType(int newType) noexcept;
    void setTargetFrequency(float hz) noexcept;
    void setTargetGain(float dB) noexcept;
    void setTargetQ(float newQ) noexcept;
    void setSlope(int dbPerOctave) noexcept;
    void setChannelMode(int newMode) noexcept; ///< clamped to 0 ... 4
    void setDynamicOn(bool shouldBeOn) noexcept;
    void setDynamicThreshold(float dB) noexcept;
    void setDynamicRatio(float ratio) noexcept; ///< never below 1
    void setDynamicAttack(float ms) noexcept;   ///< recomputes both envelope coefficients when changed
    void setDynamicRelease(float ms) noexcept;  ///< recomputes both envelope coefficients when changed

    /** Both envelope coefficients from the current attack and release times (floors 0.1 ms and 1 ms). */
    void updateEnvelopeCoefficients() noexcept;

    void markDirty() noexcept
    {
        dirty = true;
        noteEdit();
    }
    void clearDirty() noexcept { dirty = false; }
    bool isDirty() const noexcept { return dirty; }

    /** Jumps the working values to the targets (the FIR modes have no glide). Marks the
        band dirty and returns true when any value changed. */
    bool snapToTargets() noexcept;

    //==============================================================================
    /** Redesigns every section from the working values, type, slope and dynamic gain,
        and publishes the result to reader threads. Never touches the filter memory. */
    void buildCascade() noexcept;

    /** Glides the working values towards the targets by numSamples samples (12 ms time
        constant) and marks the band dirty when anything moved. Does not rebuild. */
    void tickSmoothing(int numSamples) noexcept;

    /** Complex response at a frequency in Hz. Safe from any thread. */
    std::complex<double> getResponseAt(double frequency) const noexcept;

    /** The coefficients getResponseAt() evaluates, read once (a pass-through set for a disabled band),
        for callers that evaluate many frequencies: the graph draws a curve from one read, not one per
        pixel column. Safe from any thread. */
    SharedCascade::Snapshot getResponseCoefficients() const noexcept;

    /** Complex response of a coefficient set at a frequency in Hz: what getResponseAt() computes. */
    static std::complex<double> responseOf(const SharedCascade::Snapshot& coefficients,
                                           double frequency) noexcept;

    //==============================================================================
    /** For a band that is only drawn, never run: takes the dynamic gain another band (the one the audio
        runs through) published, so the drawn curve moves as the heard one does. Marks the band dirty
        when the gain changed. */
    void showDynamicGain(float dB) noexcept;

    /** Runs the audio through the active sections, using the given state slot (0 or 1). */
    void processChannel(float* samples, int numSamples, int state) noexcept;

    /** Updates the dynamic gain from a block of detector input: band-pass around the target
        frequency, mean-square envelope, gain computer and per-block smoothing. Publishes the
        new gain and marks the band dirty. */
    void processDynamics(const float* source, int numSamples) noexcept;

    //==============================================================================
    // Reads safe from any thread.
    bool isEnabled() const noexcept { return enabled.load(std::memory_order_relaxed); }
    int getType() const noexcept { return type.load(std::memory_order_relaxed); }
    float getTargetFrequency() const noexcept { return targetFreq.load(std::memory_order_relaxed); }
    float getTargetGain() const noexcept { return targetGain.load(std::memory_order_relaxed); }
    float getTargetQ() const noexcept { return targetQ.load(std::memory_order_relaxed); }
    int getChannelMode() const noexcept { return channelMode.load(std::memory_order_relaxed); }
    bool isDynamicOn() const noexcept { return dynOn.load(std::memory_order_relaxed); }
    float getDynamicThreshold() const noexcept { return dynThreshold.load(std::memory_order_relaxed); }
    float getPublishedDynamicGain() const noexcept { return publishedDynGain.load(); }

    // Reads for the audio thread (or while it is stopped).
    double getSampleRate() const noexcept { return sampleRate; }
    int getNumChannels() const noexcept { return numChannels; }
    int getSlope() const noexcept { return slope; }
    float getFrequency() const noexcept { return freq; }
    float getGain() const noexcept { return gain; }
    float getQ() const noexcept { return q; }
    float getDynamicRatio() const noexcept { return dynRatio; }
    float getDynamicAttack() const noexcept { return dynAttack; }
    float getDynamicRelease() const noexcept { return dynRelease; }
    double getAttackCoefficient() const noexcept { return attackCoeff; }
    double getReleaseCoefficient() const noexcept { return releaseCoeff; }
    double getEnvelope() const noexcept { return envelope; }
    double getDynamicGain() const noexcept { return dynGain; }
    int getNumSections() const noexcept { return numSections; }
    const Biquad& getSection(int index) const noexcept { return sections[index]; }
    /** For the band stage, which runs the sections' filter memory (the audio thread only). */
    Biquad& getSection(int index) noexcept { return sections[index]; }

private:
    void designSingleSection(int designType, double w0, double effectiveGain) noexcept;
    void designTilt(double w0, double effectiveGain) noexcept;
    void designCut(bool isLowCut, double w0) noexcept;
    void designDetector() noexcept;
    double designFrequency(double hz) const noexcept;
    void publishCascade() noexcept;
    void noteEdit() noexcept
    {
        if (edits != nullptr)
            edits->fetch_add(1, std::memory_order_relaxed);
    }

    // What every block reads of a band comes first, in one cache line, followed by the first section: a
    // session runs many instances, and each one's bands have left the cache by its next block.
    double sampleRate = 44100.0;
    int numChannels = 2;
    std::atomic<int> type{bell};
    std::atomic<float> targetFreq{1000.0f};
    std::atomic<float> targetGain{0.0f};
    std::atomic<float> targetQ{0.707f};
    int slope = 12;
    float freq = 1000.0f;
    float gain = 0.0f;
    float q = 0.707f;
    std::atomic<int> channelMode{stereo};
    int numSections = 1;
    std::atomic<bool> enabled{true};
    std::atomic<bool> dynOn{false};
    bool dirty = true;
    Biquad sections[maxSections];
    std::atomic<float> dynThreshold{-24.0f};
    float dynRatio = 2.0f;
    float dynAttack = 15.0f;
    float dynRelease = 150.0f;
    Biquad detector;
    double attackCoeff = 0.0;
    double releaseCoeff = 0.0;
    double envelope = 0.0;
    double dynGain = 0.0;
    std::atomic<float> publishedDynGain{0.0f};

    SharedCascade shared;
    std::atomic<std::uint32_t>* edits = nullptr;
};
