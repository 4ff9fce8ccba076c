#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "analysis/AntiPhaseWarning.h"
#include "analysis/LoudnessMeter.h"
#include "analysis/FrequencyAnalyzer.h"
#include "analysis/TruePeakMeter.h"
#include "analysis/StereoMeter.h"
#include "dsp/EQProcessor.h"
#include "dsp/AlignedOversampler.h"
#include "dsp/PhaseFix.h"
#include "dsp/PhaseProcessor.h"
#include "dsp/PolarityStage.h"
#include "plugin/InstanceBus.h"
#include "plugin/ParameterTables.h"
#include "presets/CurrentPreset.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

/** The plug-in's audio processor: parameters, state, channel layouts and the per-block signal chain.

    The audio thread only ever try-locks `dspLock`; reconfiguration holds it while rebuilding the engine,
    and a block that arrives meanwhile passes through untouched rather than waiting.
*/
class KelvoEQAudioProcessor : public juce::AudioProcessor,
                              public juce::AudioProcessorValueTreeState::Listener,
                              public juce::AsyncUpdater
{
public:
    KelvoEQAudioProcessor();
    ~KelvoEQAudioProcessor() override;

    const juce::String getName() const override { return "KELVO EQ"; }
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    void parameterChanged(const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;

    /** Rebuilds the mode-dependent engine for the current structural parameters under the engine
        lock, designing the phase kernels for the current settings, then reports the latency to the
        host with the lock released. Any thread but the audio thread. */
    void reconfigureDSP();

    /** Called by reconfigureDSP between its rebuild and its latency report, on the thread that rebuilt.
        Empty in use; tests hold a rebuild there to see what other threads find meanwhile. */
    std::function<void()> betweenRebuildAndReport;

    /** Copies the band, trim, auto-gain and bypass parameters into the engine. Runs at the start of
        every block and inside reconfigureDSP, always under the engine lock. */
    void syncParametersToEngine() noexcept;

    /** Copies the same parameters into another engine: the editor's copy of the bands, which it draws
        from whether or not audio runs. Reads atomics only; any thread. */
    void applyParameters(EQProcessor& target) const noexcept;

    /** The rate the engine's bands are designed at (the host rate times the oversampling factor): a copy
        designed at the same rate draws the same curves. Any thread. */
    double getEngineRate() const noexcept { return engineRate.load(); }

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    static juce::String bandID(int band, const char* key);

    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState apvts;
    /** The preset the editor's preset box names; message thread only (see CurrentPreset). */
    CurrentPreset currentPreset{apvts, undoManager};

    /** Publishes this instance's bands to the other instances and collects theirs; driven by the
        editor's timer on the message thread. Declared after the parameters it reads. */
    InstanceBus instanceBus{*this};

    EQProcessor eq;

    SpectrumAnalyzer preAnalyzer;
    SpectrumAnalyzer postAnalyzer;
    LoudnessMeter loudnessMeter;
    TruePeakMeter truePeakMeter;
    StereoMeter outputStereoMeter;
    StereoMeter inputStereoMeter;
    AntiPhaseWarning antiPhase;

    // Configuration as of the last reconfiguration; the editor reads these without locking.
    std::atomic<double> currentRate{44100.0};
    std::atomic<int> maxBlockSize{512};
    std::atomic<int> osFactor{1};
    std::atomic<int> procModeIndex{0};
    std::atomic<int> latencySamples{0};
    std::atomic<double> engineRate{44100.0};

    std::atomic<bool> reconfigurePending{false};
    // Completed reconfigurations, for diagnostics and tests.
    std::atomic<int> reconfigureCount{0};
    // Written only by the editor; while false all analysis is skipped.
    std::atomic<bool> editorOpen{false};

    /** The engine lock; exposed so tests can prove that a block arriving during a reconfiguration passes. */
    juce::CriticalSection& getEngineLock() noexcept { return dspLock; }

    /** The FIR designer and the phase correction, for tests and measurements. */
    const PhaseProcessor& getPhaseProcessor() const noexcept { return phaseProcessor; }
    /** Holds both background designers (see KernelDesignThread::setPaused). */
    void setKernelDesignersPaused(bool paused)
    {
        phaseProcessor.setPaused(paused);
        phaseFix.setPaused(paused);
    }
    const PhaseFix& getPhaseFix() const noexcept { return phaseFix; }

    /** Change hash of the response-shaping parameters (band on, type, frequency, gain, Q, slope and
        solo, then the bypass flag), read from the raw parameter values. */
    std::uint64_t computeResponseHash() const noexcept;

private:
    using BandParamPointers = std::array<std::atomic<float>*, kNumBandKeys>;

    /** The block's work once the engine lock is held. */
    void processLocked(juce::AudioBuffer<float>& buffer);
    void processMainView(juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>* sidechain);
    void processZeroLatency(juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>* sidechain,
                            bool offline);
    void processFir(juce::AudioBuffer<float>& main, bool offline);
    /** Runs stage(buffer, start, n) at the processing rate: on the block itself at 1x, otherwise on
        each prepared-size piece [start, start + n) of it, up-sampled into osScratch and back. */
    template <typename Stage>
    void atProcessingRate(juce::AudioBuffer<float>& main, Stage&& stage);
    /** The sidechain's piece [start, start + n) at the processing rate, viewed through `view`, or
        nullptr when there is none that covers it. */
    const juce::AudioBuffer<float>* upsampleSidechain(const juce::AudioBuffer<float>* sidechain, int start, int n,
                                                      juce::AudioBuffer<float>& view) noexcept;
    /** The rebuild itself; the caller holds the engine lock and reports the latency afterwards. */
    void rebuildEngine();
    /** Tells the host the latency of the last rebuild, if it changed. Never under the engine lock. */
    void reportLatency();
    /** Brings a prepared engine onto the settings a state restore has just written. */
    void applyRestoredState();
    void snapBandsToTargets() noexcept;
    /** Passes the Phase Fix amount and mode to the stage; true when the mode changed. */
    bool updatePhaseFixSettings() noexcept;
    void handOverPhaseFix(bool offline);
    bool anyBandGliding() const noexcept;
    bool responseChanged() noexcept;
    /** Brings the engine onto the parameters if any changed since it last was. */
    void syncChangedParameters() noexcept;
    void applyTrim(juce::AudioBuffer<float>& main, float dB) const noexcept;
    void runOutputTaps(juce::AudioBuffer<float>& main);

    std::array<BandParamPointers, kNumBands> bandParams{};
    std::array<std::atomic<float>*, kNumCachedGlobals> globalParams{};

    PolarityStage polarity;

    PhaseProcessor phaseProcessor;
    PhaseFix phaseFix;
    std::unique_ptr<AlignedOversampler> oversampler;
    // Brings the sidechain to the processing rate alongside the main signal, with the same delay.
    std::unique_ptr<AlignedOversampler> sidechainOversampler;
    juce::AudioBuffer<float> osScratch;

    juce::CriticalSection dspLock;
    // Counts parameter changes from every thread (the listener runs after the new value is stored), so
    // a block reads the ~350 band values only when one of them moved: in steady playback nothing does.
    std::atomic<std::uint32_t> parameterChanges{0};
    std::uint32_t syncedChanges = ~0u; // the count the engine was last synced at
    std::uint32_t hashedChanges = ~0u; // the count responseHash was computed at
    std::uint64_t responseHash = 0;
    std::uint32_t snappedEdits = ~0u; // the engine's edit count when the FIR modes last snapped its bands
    // The two switches every Zero Latency block reads, as of the last sync: read here, they cost no
    // trip to the parameter objects, which a large session no longer holds in cache.
    bool phaseFixOn = false;
    int polarityFlip = 0;
    // Offline blocks install kernels in place and real-time ones take them from the designers; a
    // switch between the two designs afresh so neither path runs on the other's stale kernel.
    bool lastBlockOffline = false;
    // Offline only: the correction is being redesigned every block until the bands stop gliding.
    bool followGlideWithPhaseFix = false;
    // Set by a rebuild: the first block after it starts exactly on the settings it brings.
    bool startOnTargets = false;

    // When the last block began (juce::Time::getMillisecondCounter), to tell whether audio runs, and a
    // setting changed while it did not, which the message thread brings the engine onto.
    std::atomic<juce::uint32> lastBlockMs{0};
    std::atomic<bool> idleChangePending{false};
    /** Prepared, and no block for longer than any host leaves between blocks while it plays. */
    bool audioIdle() const noexcept;
    /** With no audio running, brings the engine onto the parameters now, kernels included, so the first
        block when audio resumes starts on them rather than gliding from what it last played. */
    void followParametersWhileIdle();

    // Held by a running asynchronous update, so destruction can wait for it.
    std::mutex updateGuard;
    bool acceptingUpdates = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KelvoEQAudioProcessor)
};
