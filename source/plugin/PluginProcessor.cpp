#include "plugin/PluginProcessor.h"
#include "plugin/StateCodec.h"
#include "gui/editor/PluginEditor.h"

#include <algorithm>
#include <utility>

namespace
{
const std::array<const char*, 4> kStructuralParameters{"procMode", "osMode", "phaseFix", "pfMode"};

bool isMonoOrStereo(const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}

// Releases a critical section entered by hand.
struct ExitOnScopeEnd
{
    juce::CriticalSection& section;
    ~ExitOnScopeEnd() { section.exit(); }
};

bool isOn(const std::atomic<float>* p)
{
    return p != nullptr && p->load() > 0.5f;
}

// 64-bit FNV-1a over whole values instead of bytes: cheap enough to run on every block.
struct ResponseHasher
{
    std::uint64_t value = 14695981039346656037ull;

    void add(std::int64_t v) noexcept { value = (value ^ (std::uint64_t)v) * 1099511628211ull; }
};

// Kernel lengths: Natural Phase 2^(9 + o), Linear Phase eight times that, o the oversampling order,
// so both keep the same length in host samples at every factor.
constexpr int kNaturalBaseOrder = 9;
constexpr int kLinearExtraOrder = 3;
constexpr int kMaxKernelOrder = 16;
} // namespace

KelvoEQAudioProcessor::KelvoEQAudioProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)
                               .withInput("Sidechain", juce::AudioChannelSet::stereo(), false)),
      apvts(*this, &undoManager, "KELVO_EQ", createParameterLayout())
{
    for (int b = 0; b < kNumBands; ++b)
        for (int k = 0; k < kNumBandKeys; ++k)
            bandParams[(size_t)b][(size_t)k] = apvts.getRawParameterValue(bandID(b, kBandKeys[(size_t)k]));

    for (int g = 0; g < kNumCachedGlobals; ++g)
        globalParams[(size_t)g] = apvts.getRawParameterValue(kCachedGlobalIDs[(size_t)g]);

    phaseProcessor.setEqualiser(&eq);
    phaseFix.setEqualiser(&eq);

    // Every parameter is listened to: a structural one rebuilds the engine, any other matters only
    // while no audio runs (see parameterChanged).
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            apvts.addParameterListener(ranged->paramID, this);

    // A host may read the engine before it prepares the processor (or a standalone run may have no audio
    // device at all): start the engine on the parameters, as a reconfiguration would, rather than on the
    // bands' own defaults. No audio thread exists yet.
    syncParametersToEngine();
    eq.prepare(currentRate, 2, maxBlockSize);
    engineRate.store(currentRate);
    syncParametersToEngine();
    eq.updateAllCoefficients(0);
}

KelvoEQAudioProcessor::~KelvoEQAudioProcessor()
{
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            apvts.removeParameterListener(ranged->paramID, this);
    cancelPendingUpdate();

    // Some hosts destroy the plug-in on a thread other than the framework's message thread (JUCE's LV2
    // wrapper runs a message thread of its own), so an update may be rebuilding the engine right now:
    // wait for it, and let none start afterwards.
    const std::lock_guard<std::mutex> guard(updateGuard);
    acceptingUpdates = false;
}

void KelvoEQAudioProcessor::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    currentRate = sampleRate;
    maxBlockSize = samplesPerBlock;

    preAnalyzer.prepare(sampleRate);
    postAnalyzer.prepare(sampleRate);
    const int meterChannels = juce::jlimit(1, 8, getChannelCountOfBus(true, 0));
    loudnessMeter.prepare(sampleRate, meterChannels, samplesPerBlock);
    truePeakMeter.prepare(sampleRate, meterChannels, samplesPerBlock);
    outputStereoMeter.prepare(sampleRate);
    inputStereoMeter.prepare(sampleRate);

    reconfigureDSP();
}

void KelvoEQAudioProcessor::reconfigureDSP()
{
    {
        const juce::ScopedLock lock(dspLock);
        rebuildEngine();
    }
    if (betweenRebuildAndReport)
        betweenRebuildAndReport();
    // Only now, with the engine lock released: the host may answer a latency change by stopping its
    // process thread, or by re-activating the plug-in from another thread, and either would wait for
    // this lock if it were still held here.
    reportLatency();
}

void KelvoEQAudioProcessor::reportLatency()
{
    // Several threads may report at once (a host restoring or preparing on its own thread while the
    // message thread finishes an update), and one of them may have read the value before another
    // rebuild: no lock may be held while the host hears of the change, so each reporter checks again
    // after telling the host, and the last one leaves the newest engine's latency in place.
    for (int latency = latencySamples.load(); latency != getLatencySamples(); latency = latencySamples.load())
        setLatencySamples(latency);
}

void KelvoEQAudioProcessor::rebuildEngine()
{
    // This reads every structural parameter afresh, so an update still queued for an earlier change
    // has nothing left to do (it would otherwise restart the engine in the middle of playback).
    reconfigurePending = false;

    const int channels = juce::jmax(1, getChannelCountOfBus(true, 0));
    procModeIndex = juce::jlimit(0, 2, (int)globalParams[kProcMode]->load());
    const int osOrder = juce::jlimit(0, 3, (int)globalParams[kOsMode]->load());
    osFactor = 1 << osOrder;
    const int factor = osFactor;
    const int hostBlock = maxBlockSize;

    oversampler.reset();
    sidechainOversampler.reset();
    int osLatency = 0;
    if (factor >= 2)
    {
        oversampler = std::make_unique<AlignedOversampler>();
        oversampler->prepare(channels, osOrder, hostBlock);
        osLatency = oversampler->getLatencySamples();
        // A block's sidechain must cover the oversampled block, or the engine ignores it. It is only
        // ever up-sampled, and arrives as late as the main signal does.
        sidechainOversampler = std::make_unique<AlignedOversampler>();
        sidechainOversampler->prepare(2, osOrder, hostBlock);
    }

    const double fs = factor * currentRate;
    // Targets first, so the prepared bands start exactly on the current settings without a glide.
    syncParametersToEngine();
    eq.prepare(fs, juce::jmin(channels, 2), factor * hostBlock);
    engineRate.store(fs);
    syncParametersToEngine();
    eq.updateAllCoefficients(0);

    if (osScratch.getNumChannels() != channels || osScratch.getNumSamples() != factor * hostBlock)
        osScratch.setSize(channels, factor * hostBlock);

    const int mode = procModeIndex;
    const int firMode = (mode == 1 || mode == 2) ? mode : 0;
    // The kernels below are designed from the bands as they stand, so they must already be exactly
    // on their settings (the FIR modes never glide).
    if (firMode != 0)
        snapBandsToTargets();
    const int order = juce::jmin(kMaxKernelOrder, kNaturalBaseOrder + osOrder + (mode == 2 ? kLinearExtraOrder : 0));
    const juce::dsp::ProcessSpec spec{fs, (juce::uint32)juce::jmax(16, factor * hostBlock), (juce::uint32)channels};
    phaseProcessor.setEqualiser(&eq);
    phaseProcessor.configure(firMode, order, spec);
    const int firLatency = firMode != 0 ? ((1 << order) / 2) / factor : 0;

    int phaseFixLatency = 0;
    if (mode == 0 && isOn(globalParams[kPhaseFix]))
    {
        phaseFix.setEqualiser(&eq);
        updatePhaseFixSettings();
        phaseFix.setUp(osOrder, fs, factor * hostBlock, channels);
        phaseFixLatency = phaseFix.getLatency() / factor;
    }
    else
    {
        phaseFix.tearDown();
    }

    // Reported to the host by the caller once the engine lock is released.
    latencySamples = firLatency + osLatency + phaseFixLatency;
    // The kernels above already carry the settings as they stand, so the first blocks are right even if
    // no designer thread runs before them. The next block still designs once more (in the background
    // in real time, at once offline), in case a setting moved between this rebuild and that block.
    responseHash = 0;
    lastBlockOffline = isNonRealtime();
    startOnTargets = true;
    ++reconfigureCount;
    followGlideWithPhaseFix = false;
}

void KelvoEQAudioProcessor::snapBandsToTargets() noexcept
{
    for (int b = 0; b < kNumBands; ++b)
        eq.getBand(b).snapToTargets();
    eq.updateAllCoefficients(0);
}

bool KelvoEQAudioProcessor::updatePhaseFixSettings() noexcept
{
    const auto* amount = globalParams[kPhaseFixAmt];
    const auto* mode = globalParams[kPfMode];
    phaseFix.setAmount(amount != nullptr ? amount->load() : 0.5f);
    const int newMode = juce::jlimit(0, 2, mode != nullptr ? (int)mode->load() : 1);
    return phaseFix.exchangeMode(newMode) != newMode;
}

void KelvoEQAudioProcessor::syncParametersToEngine() noexcept
{
    applyParameters(eq);
    phaseFixOn = isOn(globalParams[kPhaseFix]);
    polarityFlip = (int)globalParams[kPolFlip]->load();
}

void KelvoEQAudioProcessor::applyParameters(EQProcessor& target) const noexcept
{
    auto flag = [](const std::atomic<float>* p) { return p != nullptr && p->load() > 0.5f; };

    for (int b = 0; b < kNumBands; ++b)
    {
        const auto& p = bandParams[(size_t)b];
        auto& band = target.getBand(b);

        // The band's setters compare with what it holds and mark it dirty only when a
        // response-shaping value really changed, so this runs cheaply every block.
        band.setEnabled(flag(p[kOn]));
        band.setType((int)p[kType]->load());
        band.setTargetFrequency(p[kFreq]->load());
        band.setTargetGain(p[kGain]->load());
        band.setTargetQ(p[kQ]->load());
        band.setChannelMode((int)p[kChan]->load());
        band.setSlope(EQBand::slopeForChoice((int)p[kSlope]->load()));
        band.setDynamicOn(flag(p[kDyn]));
        band.setDynamicThreshold(p[kDThr]->load());
        band.setDynamicRatio(p[kDRat]->load());
        band.setDynamicAttack(p[kDAtk]->load());
        band.setDynamicRelease(p[kDRel]->load());
        target.setSolo(b, flag(p[kSolo]));
        target.setExternalSidechain(b, flag(p[kExtSc]));
    }

    target.setInputGain(globalParams[kInGain]->load());
    target.setOutputGain(globalParams[kOutGain]->load());
    target.setAutoGain(flag(globalParams[kAutoGain]));
    target.setBypass(flag(globalParams[kBypass]));
    target.setMidSideFlag((int)globalParams[kChanMode]->load() == 1 ? 1 : 0);
}

void KelvoEQAudioProcessor::parameterChanged(const juce::String& parameterID, float)
{
    parameterChanges.fetch_add(1, std::memory_order_release);
    if (std::any_of(kStructuralParameters.begin(), kStructuralParameters.end(),
                    [&parameterID](const char* id) { return parameterID == id; }))
    {
        reconfigurePending = true;
        triggerAsyncUpdate();
        return;
    }
    // The engine takes settings at the start of each block. With no audio running (no sound device, a
    // host that stopped its engine or switched the plug-in off) it would take them only when audio
    // resumes, and glide there from what it last played; the message thread brings it onto them now.
    // While audio runs this is one clock read, on whichever thread the host sets parameters from.
    if (audioIdle())
    {
        idleChangePending = true;
        triggerAsyncUpdate();
    }
}

bool KelvoEQAudioProcessor::audioIdle() const noexcept
{
    // Longer than any host waits between blocks while it plays (8192 samples at 22.05 kHz is 372 ms).
    constexpr juce::uint32 kIdleMs = 500;
    return reconfigureCount.load() > 0 && juce::Time::getMillisecondCounter() - lastBlockMs.load() > kIdleMs;
}

void KelvoEQAudioProcessor::followParametersWhileIdle()
{
    {
        const juce::ScopedLock lock(dspLock);
        // The first block when audio resumes lands on the settings too (polarity included), should it
        // come before the engine got here.
        startOnTargets = true;
    }
    applyRestoredState();
    reportLatency();
}

void KelvoEQAudioProcessor::handleAsyncUpdate()
{
    const std::lock_guard<std::mutex> guard(updateGuard);
    if (!acceptingUpdates)
        return;
    if (reconfigurePending.exchange(false))
        reconfigureDSP();
    if (idleChangePending.exchange(false) && audioIdle())
        followParametersWhileIdle();
}

void KelvoEQAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    lastBlockMs.store(juce::Time::getMillisecondCounter(), std::memory_order_relaxed);

    // Real time never waits for a reconfiguration: the block passes untouched instead. Offline there
    // is no deadline, and a block left unprocessed would make the render depend on thread timing.
    const bool offline = isNonRealtime();
    if (offline)
        dspLock.enter();
    else if (!dspLock.tryEnter())
        return;
    bool rebuilt = false;
    {
        const ExitOnScopeEnd release{dspLock};
        // Offline, a structural change is built right here rather than whenever the message thread
        // gets to it, so where it takes effect in a render does not depend on thread timing.
        if (offline && reconfigurePending.load())
        {
            rebuildEngine();
            rebuilt = true;
        }
        processLocked(buffer);
    }
    // The render's host needs the latency of the engine that processed this block before its next one
    // (an LV2 host reads it from the port written straight after this call), and hears of it only now
    // that the engine lock is free: a host may answer by re-preparing the plug-in on another thread.
    // The message thread may have rebuilt the engine and not yet reported, so offline this block
    // reports whatever is outstanding, not only its own rebuild.
    if (offline && (rebuilt || latencySamples.load() != getLatencySamples()))
        reportLatency();
}

void KelvoEQAudioProcessor::processLocked(juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    const int numIn = getTotalNumInputChannels();
    for (int ch = numIn; ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear(ch, 0, n);

    syncChangedParameters();
    // Settings that reach the plug-in after preparation but before its first block (a host restoring
    // state, or sending its stored values with that block) are where the audio starts: no glide.
    if (std::exchange(startOnTargets, false))
    {
        snapBandsToTargets();
        polarity.jumpTo((int)globalParams[kPolFlip]->load());
    }

    // Non-owning views over the host buffer: the sidechain channels follow the main input channels.
    const int mainIn = getChannelCountOfBus(true, 0);
    const int scChannels = getBusCount(true) > 1 ? getChannelCountOfBus(true, 1) : 0;
    juce::AudioBuffer<float> sidechainView;
    const juce::AudioBuffer<float>* sidechain = nullptr;
    if (scChannels > 0 && mainIn + scChannels <= buffer.getNumChannels())
    {
        sidechainView.setDataToReferTo(buffer.getArrayOfWritePointers() + mainIn, scChannels, n);
        sidechain = &sidechainView;
    }

    const int mainChannels = juce::jmin(getChannelCountOfBus(false, 0), buffer.getNumChannels());
    juce::AudioBuffer<float> main(buffer.getArrayOfWritePointers(), mainChannels, n);

    if (editorOpen)
    {
        preAnalyzer.pushSamples(main);
        inputStereoMeter.process(main);
    }

    processMainView(main, sidechain);

    polarity.process(main, polarityFlip, getSampleRate());

    if (editorOpen)
        runOutputTaps(main);
}

void KelvoEQAudioProcessor::processMainView(juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>* sidechain)
{
    const bool offline = isNonRealtime();
    if (offline != lastBlockOffline)
    {
        lastBlockOffline = offline;
        responseHash = 0;
    }

    if (procModeIndex == 0)
        processZeroLatency(main, sidechain, offline);
    else
        processFir(main, offline);
}

std::uint64_t KelvoEQAudioProcessor::computeResponseHash() const noexcept
{
    ResponseHasher hash;
    for (const auto& p : bandParams)
    {
        hash.add(isOn(p[kOn]) ? 1 : 0);
        hash.add((std::int64_t)p[kType]->load());
        hash.add((std::int64_t)(p[kFreq]->load() * 10.0f));
        hash.add((std::int64_t)(p[kGain]->load() * 100.0f));
        hash.add((std::int64_t)(p[kQ]->load() * 100.0f));
        hash.add((std::int64_t)p[kSlope]->load());
        hash.add(isOn(p[kSolo]) ? 1 : 0);
    }
    hash.add(isOn(globalParams[kBypass]) ? 1 : 0);
    return hash.value;
}

void KelvoEQAudioProcessor::syncChangedParameters() noexcept
{
    // The count is taken before the values are read: a change landing in between is synced again
    // at the next block.
    const auto changes = parameterChanges.load(std::memory_order_acquire);
    if (changes == syncedChanges)
        return;
    syncedChanges = changes;
    syncParametersToEngine();
}

bool KelvoEQAudioProcessor::responseChanged() noexcept
{
    // A zero hash is the request to design afresh (see rebuildEngine), whatever the parameters did.
    const auto changes = parameterChanges.load(std::memory_order_acquire);
    if (responseHash != 0 && changes == hashedChanges)
        return false;
    hashedChanges = changes;
    const auto hash = computeResponseHash();
    if (hash == responseHash)
        return false;
    responseHash = hash;
    return true;
}

void KelvoEQAudioProcessor::handOverPhaseFix(bool offline)
{
    bool redesign = updatePhaseFixSettings();
    redesign = responseChanged() || redesign;

    // The bands glide towards a new setting for a few tens of milliseconds, and a correction designed
    // in the middle of that would stay wrong until the next edit; so the correction is designed once
    // more when the glide has arrived.
    const bool gliding = anyBandGliding();

    if (offline)
    {
        // There is time to design on this thread before the block runs, so no block hears a stale
        // correction: redesign every block while the bands travel, and once more on arrival.
        followGlideWithPhaseFix = followGlideWithPhaseFix || redesign;
        if (followGlideWithPhaseFix)
        {
            followGlideWithPhaseFix = gliding;
            phaseFix.rebuildNow();
        }
        return;
    }

    if (redesign)
    {
        phaseFix.requestRebuild();
        followGlideWithPhaseFix = gliding;
    }
    else if (followGlideWithPhaseFix && !gliding)
    {
        phaseFix.requestRebuild();
        followGlideWithPhaseFix = false;
    }
}

bool KelvoEQAudioProcessor::anyBandGliding() const noexcept
{
    if (eq.areBandsAtRest())
        return false;
    for (int b = 0; b < kNumBands; ++b)
    {
        const auto& band = eq.getBand(b);
        if (band.getFrequency() != band.getTargetFrequency() || band.getGain() != band.getTargetGain() ||
            band.getQ() != band.getTargetQ())
            return true;
    }
    return false;
}

void KelvoEQAudioProcessor::processZeroLatency(juce::AudioBuffer<float>& main,
                                               const juce::AudioBuffer<float>* sidechain, bool offline)
{
    const bool correct = phaseFixOn;
    if (correct)
        handOverPhaseFix(offline);

    atProcessingRate(main,
                     [&](juce::AudioBuffer<float>& piece, int start, int n)
                     {
                         juce::AudioBuffer<float> sidechainUp;
                         eq.setSidechain(oversampler == nullptr ? sidechain
                                                                : upsampleSidechain(sidechain, start, n, sidechainUp));
                         eq.process(piece);
                         if (correct)
                             phaseFix.process(piece, offline);
                     });
    eq.setSidechain(nullptr);
}

const juce::AudioBuffer<float>* KelvoEQAudioProcessor::upsampleSidechain(const juce::AudioBuffer<float>* sidechain,
                                                                        int start, int n,
                                                                        juce::AudioBuffer<float>& view) noexcept
{
    // A block's sidechain must cover the oversampled block, or the engine ignores it.
    if (sidechain == nullptr || sidechainOversampler == nullptr || sidechain->getNumChannels() < 1 ||
        sidechain->getNumSamples() < start + n)
        return nullptr;

    const int scChannels = juce::jmin(2, sidechain->getNumChannels());
    const juce::dsp::AudioBlock<const float> scBlock(sidechain->getArrayOfReadPointers(), (size_t)scChannels,
                                                     (size_t)start, (size_t)n);
    auto scUp = sidechainOversampler->processUp(scBlock);
    float* scPointers[2] = {scUp.getChannelPointer(0),
                            scChannels > 1 ? scUp.getChannelPointer(1) : scUp.getChannelPointer(0)};
    view.setDataToReferTo(scPointers, scChannels, (int)scUp.getNumSamples());
    return &view;
}

template <typename Stage>
void KelvoEQAudioProcessor::atProcessingRate(juce::AudioBuffer<float>& main, Stage&& stage)
{
    const int channels = juce::jmin(main.getNumChannels(), osScratch.getNumChannels());
    const int total = main.getNumSamples();
    if (oversampler == nullptr)
    {
        juce::AudioBuffer<float> view(main.getArrayOfWritePointers(), channels, total);
        stage(view, 0, total);
        return;
    }

    // The oversampler is sized for the prepared block; a longer host block goes through in pieces.
    const int hostBlock = juce::jmax(1, osScratch.getNumSamples() / osFactor);
    for (int start = 0; start < total; start += hostBlock)
    {
        const int n = juce::jmin(hostBlock, total - start);
        juce::dsp::AudioBlock<float> block(main.getArrayOfWritePointers(), (size_t)channels, (size_t)start, (size_t)n);
        auto up = oversampler->processUp(block);
        const int upSamples = (int)up.getNumSamples();
        juce::AudioBuffer<float> piece(osScratch.getArrayOfWritePointers(), channels, upSamples);
        for (int ch = 0; ch < channels; ++ch)
            piece.copyFrom(ch, 0, up.getChannelPointer((size_t)ch), upSamples);

        stage(piece, start, n);

        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::copy(up.getChannelPointer((size_t)ch), piece.getReadPointer(ch), upSamples);
        oversampler->processDown(block);
    }
}

void KelvoEQAudioProcessor::applyTrim(juce::AudioBuffer<float>& main, float dB) const noexcept
{
    if (dB == 0.0f)
        return;
    const float gain = dB > -100.0f ? std::pow(10.0f, 0.05f * dB) : 0.0f;
    if (std::abs(gain - 1.0f) > 1.0e-6f)
        main.applyGain(gain);
}

void KelvoEQAudioProcessor::processFir(juce::AudioBuffer<float>& main, bool offline)
{
    // No glide here: the kernel is designed from the exact settings. Bands nobody edited since the
    // last snap are still on them, and a large session is spared reading all 24 every block.
    if (eq.getEditCount() != snappedEdits)
    {
        snapBandsToTargets();
        snappedEdits = eq.getEditCount();
    }

    if (responseChanged() && phaseProcessor.getFirMode() != PhaseProcessor::none)
    {
        if (offline)
            phaseProcessor.rebuildNow();
        else
            phaseProcessor.requestRebuild();
    }

    // The engine holds bypass and trims as of this block's sync.
    if (eq.isBypassed())
        return;

    applyTrim(main, eq.getInputGain());

    atProcessingRate(main, [&](juce::AudioBuffer<float>& piece, int, int) {
        phaseProcessor.process(piece.getArrayOfWritePointers(), piece.getNumChannels(), piece.getNumSamples(), offline);
    });

    applyTrim(main, eq.getOutputGain());
}

void KelvoEQAudioProcessor::runOutputTaps(juce::AudioBuffer<float>& main)
{
    postAnalyzer.pushSamples(main);
    loudnessMeter.process(main);
    truePeakMeter.process(main);
    outputStereoMeter.process(main);
    antiPhase.update(main, outputStereoMeter.correlation.load(), getSampleRate());
}

juce::AudioProcessorEditor* KelvoEQAudioProcessor::createEditor()
{
    return new KelvoEQAudioProcessorEditor(*this);
}

void KelvoEQAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    StateCodec::write(apvts, destData);
}

void KelvoEQAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    if (!StateCodec::restore(apvts, data, sizeInBytes))
        return;
    currentPreset.stateRestored();
    if (reconfigureCount.load() == 0)
        return; // not prepared yet: preparation builds the engine on the restored settings

    applyRestoredState();
    // The message thread may have taken the restore's structural change and rebuilt the engine while
    // this thread waited for it, and may not have reported the new latency yet. A host that restores
    // and then reads the latency (an LV2 host after its next block, a render before it starts) must
    // find the one of the engine it will hear, so the restore reports it itself before returning.
    reportLatency();
}

void KelvoEQAudioProcessor::applyRestoredState()
{
    // A prepared engine is brought onto the restored settings before this returns, so a host that
    // restores and then processes faster than real time hears them from its first block. A new
    // structure is rebuilt here instead of on the message thread later.
    if (reconfigurePending.load())
    {
        reconfigureDSP();
        return;
    }
    const juce::ScopedLock lock(dspLock);
    syncParametersToEngine();
    // The FIR modes never glide, and before its first block the engine starts on what it was given.
    if (procModeIndex != 0 || startOnTargets)
        snapBandsToTargets();
    if (procModeIndex != 0 && phaseProcessor.getFirMode() != PhaseProcessor::none)
    {
        phaseProcessor.rebuildNow();
    }
    else if (phaseFix.isActive())
    {
        updatePhaseFixSettings();
        phaseFix.rebuildNow();
        // Zero Latency glides onto a state restored while audio runs; the correction follows.
        followGlideWithPhaseFix = anyBandGliding();
    }
    responseHash = 0; // and once more from the next block, as after a rebuild
}

bool KelvoEQAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto& out = layouts.getMainOutputChannelSet();
    if (!isMonoOrStereo(out))
        return false;
    if (layouts.getMainInputChannelSet() != out)
        return false;
    if (layouts.inputBuses.size() > 1)
    {
        const auto& sc = layouts.inputBuses.getReference(1);
        if (!sc.isDisabled() && !isMonoOrStereo(sc))
            return false;
    }
    return true;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KelvoEQAudioProcessor();
}
