#include "plugin/PluginProcessor.h"
#include "plugin/StateCodec.h"
#include "gui/PluginEditor.h"

namespace
{
const std::array<const char*, 4> kStructuralParameters{"procMode", "osMode", "phaseFix", "pfMode"};

bool isMonoOrStereo(const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}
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

    for (auto* id : kStructuralParameters)
        apvts.addParameterListener(id, this);
}

KelvoEQAudioProcessor::~KelvoEQAudioProcessor()
{
    for (auto* id : kStructuralParameters)
        apvts.removeParameterListener(id, this);
    cancelPendingUpdate();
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
    const juce::ScopedLock lock(dspLock);

    const int channels = juce::jmax(1, getChannelCountOfBus(true, 0));
    procModeIndex = juce::jlimit(0, 2, (int)globalParams[kProcMode]->load());
    osFactor = 1;

    const double fs = osFactor * currentRate;
    // Targets first, so the prepared bands start exactly on the current settings without a glide.
    syncParametersToEngine();
    eq.prepare(fs, juce::jmin(channels, 2), osFactor * maxBlockSize);
    syncParametersToEngine();
    eq.updateAllCoefficients(0);

    latencySamples = 0;
    if (latencySamples != getLatencySamples())
        setLatencySamples(latencySamples);
    responseHash = 0;
    ++reconfigureCount;
}

void KelvoEQAudioProcessor::syncParametersToEngine() noexcept
{
    auto flag = [](const std::atomic<float>* p) { return p != nullptr && p->load() > 0.5f; };

    for (int b = 0; b < kNumBands; ++b)
    {
        const auto& p = bandParams[(size_t)b];
        auto& band = eq.getBand(b);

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
        eq.setSolo(b, flag(p[kSolo]));
        eq.setExternalSidechain(b, flag(p[kExtSc]));
    }

    eq.setInputGain(globalParams[kInGain]->load());
    eq.setOutputGain(globalParams[kOutGain]->load());
    eq.setAutoGain(flag(globalParams[kAutoGain]));
    eq.setBypass(flag(globalParams[kBypass]));
    eq.setMidSideFlag((int)globalParams[kChanMode]->load() == 1 ? 1 : 0);
}

void KelvoEQAudioProcessor::parameterChanged(const juce::String&, float)
{
    reconfigurePending = true;
    triggerAsyncUpdate();
}

void KelvoEQAudioProcessor::handleAsyncUpdate()
{
    if (reconfigurePending.exchange(false))
        reconfigureDSP();
}

void KelvoEQAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const juce::ScopedTryLock lock(dspLock);
    if (!lock.isLocked())
        return;

    const int n = buffer.getNumSamples();
    const int numIn = getTotalNumInputChannels();
    for (int ch = numIn; ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear(ch, 0, n);

    syncParametersToEngine();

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

    polarity.process(main, (int)globalParams[kPolFlip]->load(), getSampleRate());

    if (editorOpen)
        runOutputTaps(main);
}

void KelvoEQAudioProcessor::processMainView(juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>* sidechain)
{
    eq.setSidechain(sidechain);
    eq.process(main);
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
    StateCodec::restore(apvts, data, sizeInBytes);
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
